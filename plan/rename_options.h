// SPDX-License-Identifier: MIT
// All options of one pass: those that shape the names, and whether the
// commit pass renames the files or writes tag-free copies.
#pragma once

#include <cstdint>

#include "normaliser/name_options.h"

namespace mp3tidy {

struct RenameOptions : NameOptions {
  std::int32_t DeleteTag = 0;  // check state, 1 = on
};

}  // namespace mp3tidy
