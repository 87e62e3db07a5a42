#pragma once

#include <cstdint>

#include "text/text.h"

// The optional artist-title exchange, then the suffix table.
void ApplySwapAndSuffixRules(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle);
