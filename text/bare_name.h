// SPDX-License-Identifier: MIT
#pragma once

#include "text/text.h"

namespace mp3tidy {

// The longest name the program renames or writes.
constexpr long long kLongestName = 127;

// A name the program may create or rename in the current directory: not
// empty, not "." or "..", at most 127 characters, and free of "*", "?", path
// separators and zero bytes.
bool IsBareName(const Text& name);

}  // namespace mp3tidy
