// The options that shape a new name, read from the window at a pass's start.
#pragma once

#include <cstdint>

#include "text/text.h"

struct NameOptions {
  Text CategoryCode;     // "" or two capital letters and two blanks
  Text ArtistPrefix;     // texts exactly as typed
  Text Suffix;
  Text DeleteText;
  Text DeleteCount;
  std::int32_t TypeMP = 0;  // check states, 1 = on
  std::int32_t SwapArtistTitle = 0;
};
