#include "normaliser/swap_suffix.h"

// Placeholder until the swap and suffix rules land.
void ApplySwapAndSuffixRules(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle) {
  (void)NewName;
  (void)CategoryCode;
  (void)SwapArtistTitle;
}
