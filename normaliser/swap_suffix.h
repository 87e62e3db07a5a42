// SPDX-License-Identifier: MIT
// The last link of the name chain: the optional exchange of artist and
// title, then the suffix table (contractions, "ABBA", "DJ", version remarks
// as small-letter suffixes after " - ").
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "normaliser/replace_rules.h"
#include "text/text.h"

namespace mp3tidy {

extern const std::array<ReplaceRule, 32> SuffixRules;

void ApplySwapAndSuffixRules(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle);
// The same with caller-owned scratch space.
void ApplySwapAndSuffixRules(Text& NewName, std::string_view CategoryCode, std::int32_t SwapArtistTitle, Text& spare);
// The same for a name with room; the spare must have the same capacity.
// With a head (PrepareSuffixHead) the name begins with its bytes, and
// without a swap the scan starts behind them.
void ApplySwapAndSuffixRules(RoomyText& NewName,
                             std::string_view CategoryCode,
                             std::int32_t SwapArtistTitle,
                             RoomyText& spare,
                             const ScanHead* head = nullptr);
ScanHead PrepareSuffixHead(std::string_view head);

}  // namespace mp3tidy
