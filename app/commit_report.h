// SPDX-License-Identifier: MIT
// What a commit pass could not do, said once it is over: the window then
// shows one message box instead of closing as if every file went through.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "plan/plan.h"
#include "platform/status.h"
#include "text/text.h"

namespace mp3tidy {

class CommitReport {
 public:
  // A file the pass planned and handled: refused (for any reason but that
  // its name is already right), or failed with the system's reason.
  void Add(const PlannedChange& change, const platform::Status& failure);
  // Temporary files of killed runs, removed before the pass.
  void LeftoverRemoved(const std::string& native_name);
  bool Empty() const { return count_ == 0 && leftovers_ == 0; }
  bool AnyFailed() const { return count_ > 0; }
  // "3 von 120 Dateien nicht umbenannt:" and the first files with their
  // reasons (Windows-1252).
  Text Message(std::int32_t files, bool copies) const;

 private:
  std::int32_t count_ = 0;
  std::vector<std::pair<Text, Text>> first_;  // name and reason
  std::int32_t leftovers_ = 0;
};

}  // namespace mp3tidy
