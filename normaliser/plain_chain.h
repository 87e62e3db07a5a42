// SPDX-License-Identifier: MIT
// The name chain written with the plain text operations, one rule row and
// one step at a time, exactly as the rules read. It is slow and obviously
// right: the fast chain (normaliser.h) and the fuzz targets are checked
// against it, and a rule is changed here and in the fast chain together.
#pragma once

#include <cstdint>

#include "normaliser/name_options.h"
#include "text/text.h"

namespace mp3tidy {

// NewName the plain way; the same result as ComputeNewName.
Text ComputeNewNamePlain(const Text& OldName, const NameOptions& options);

// The links of the chain after the option edits (ApplyOptionEdits is plain
// already), the plain way.
void ApplyFixedCleanupPlain(Text& WorkName);
Text ApplySeparatorAndCaseRulesPlain(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
void ApplySwapAndSuffixRulesPlain(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle);

}  // namespace mp3tidy
