// SPDX-License-Identifier: MIT
// The status fields: date, free space, program path and the progress bar.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace mp3tidy {

Text DateText();
Text FreeSpaceText(const Text& root);
// The program's path as the error text shows it: the first 254 bytes of the
// executable's full path.
Text ProgramPath();

// Decimal digits grouped in threes with ".", no blanks: 12.345.678.901.
Text GroupedNumberText(unsigned long long number);

// The progress bar and percentage last shown; both only grow.
struct ProgressIndicator {
  std::int32_t LastBarLength = 0;
  std::int32_t LastPercent = 0;
};

void UpdateProgress(ProgressIndicator& progress, std::int32_t processed, std::int32_t total, std::int32_t bar_length);

}  // namespace mp3tidy
