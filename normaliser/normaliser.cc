#include "normaliser/normaliser.h"

#include "normaliser/fixed_cleanup.h"
#include "normaliser/option_edits.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"

Text ComputeNewName(const Text& OldName, const RenameOptions& options) {
  Text WorkName = OldName;
  const Text CategoryPrefix = ApplyOptionEdits(WorkName, options);
  ApplyFixedCleanup(WorkName);
  Text NewName = ApplySeparatorAndCaseRules(WorkName, CategoryPrefix, options.CategoryCode);
  ApplySwapAndSuffixRules(NewName, options.CategoryCode, options.SwapArtistTitle);
  return NewName;
}
