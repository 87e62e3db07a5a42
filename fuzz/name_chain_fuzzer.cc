// SPDX-License-Identifier: MIT
// The fast name chain against the plain one, byte for byte, for any
// name and any options: stage by stage, then the whole chain through the
// reused working space (so nothing may carry over from the input before).
//
// Input: one byte of switches (category code, ".MP", swap), then the artist,
// the suffix text, the text to delete and the delete count, each ended by a
// NUL, then the name (any bytes, NULs too).
#include <string>

#include "fuzz/fuzz_input.h"
#include "normaliser/fixed_cleanup.h"
#include "normaliser/normaliser.h"
#include "normaliser/plain_chain.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"

using namespace mp3tidy;

namespace {

[[noreturn]] void Mismatch(const char* stage, const Text& name, const Text& fast, const Text& slow) {
  std::fprintf(stderr,
               "name '%s'\nfast '%s'\nplain '%s'\n",
               fuzz::Escaped(name).c_str(),
               fuzz::Escaped(fast).c_str(),
               fuzz::Escaped(slow).c_str());
  fuzz::Fail(stage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t switches = in.Byte();
  NameOptions options;
  const unsigned code = switches % 16;  // 0 and 13 to 15: no category
  if (code >= 1 && code <= CategoryCodes.size()) options.CategoryCode = CategoryCodes[code - 1];
  options.TypeMP = (switches >> 4) & 1;
  options.SwapArtistTitle = (switches >> 5) & 1;
  options.ArtistPrefix = in.Field();
  options.Suffix = in.Field();
  options.DeleteText = in.Field();
  options.DeleteCount = in.Field();
  const Text name(in.Rest());

  Text fast = name;
  ApplyFixedCleanup(fast);
  Text slow = name;
  ApplyFixedCleanupPlain(slow);
  if (fast != slow) Mismatch("clean-up", name, fast, slow);

  const Text prefix = options.CategoryCode + options.ArtistPrefix + (options.ArtistPrefix.empty() ? "" : " -- ");
  fast = ApplySeparatorAndCaseRules(name, prefix, options.CategoryCode);
  slow = ApplySeparatorAndCaseRulesPlain(name, prefix, options.CategoryCode);
  if (fast != slow) Mismatch("separators and case", name, fast, slow);

  fast = options.CategoryCode + name;
  ApplySwapAndSuffixRules(fast, options.CategoryCode, options.SwapArtistTitle);
  slow = options.CategoryCode + name;
  ApplySwapAndSuffixRulesPlain(slow, options.CategoryCode, options.SwapArtistTitle);
  if (fast != slow) Mismatch("swap and suffixes", name, fast, slow);

  static NamePass pass;
  const Text expected = ComputeNewNamePlain(name, options);
  pass.Restart(options);
  const Text view(pass.ComputeNewNameView(name));
  if (view != expected) Mismatch("whole chain", name, view, expected);
  return 0;
}
