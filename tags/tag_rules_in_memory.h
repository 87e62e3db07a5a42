// SPDX-License-Identifier: MIT
// For tests and the fuzz target: the tag rules on content held in memory,
// written as plainly as possible, which the streaming scan of tag_rules.h
// is compared against.
#pragma once

#include <string>
#include <string_view>

namespace mp3tidy {

struct CutContent {
  std::string Content;
  bool TagFound = false;
};
CutContent CutTagsInMemory(std::string_view content);

}  // namespace mp3tidy
