// SPDX-License-Identifier: MIT
// The options that shape a new name, read from the window at a pass's start.
#pragma once

#include <array>
#include <cstdint>

#include "text/text.h"

namespace mp3tidy {

struct NameOptions {
  Text CategoryCode;  // "" or two capital letters and two blanks
  Text ArtistPrefix;  // texts exactly as typed
  Text Suffix;
  Text DeleteText;
  Text DeleteCount;
  std::int32_t TypeMP = 0;  // check states, 1 = on
  std::int32_t SwapArtistTitle = 0;
};

// The twelve category codes the window offers, in the order of its boxes.
extern const std::array<const char*, 12> CategoryCodes;

}  // namespace mp3tidy
