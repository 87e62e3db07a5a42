// SPDX-License-Identifier: MIT
// The run's shared records and the flags the window's callbacks set.
#pragma once

#include <cstdint>

namespace mp3tidy {

struct RunCounters {
  std::int32_t FilesTotal = 0;
  std::int32_t FilesProcessed = 0;  // files of the commit pass with "ID3-Tag löschen" on
  std::int32_t TagsDeleted = 0;
};

// Program-wide, 0 at start, set to 1 only by the window's callbacks.
extern std::int16_t QuitFlag;
extern std::int32_t CommitFlag;

}  // namespace mp3tidy
