// SPDX-License-Identifier: MIT
// Carries out one planned change in its folder: the rename or the tag-free
// copy that the plan decided on, and nothing else. Both programs make every
// change through here, so that what the command line shows is what the
// window does.
#pragma once

#include <cstdint>

#include "plan/plan.h"
#include "platform/folder.h"
#include "platform/status.h"
#include "tags/tag_free_copy.h"

namespace mp3tidy {

struct ChangeResult {
  bool Made = false;              // the change is on the disk
  platform::Status Failure;       // why a change to be made was not
  std::uint64_t Fingerprint = 0;  // a copy's content, as written
};

// Makes a Rename, Copy or CopyUnchanged change; nothing for the others. A
// copy needs its source as the plan opened it. With expected, a rename is
// made only while the file is still the one stamped.
ChangeResult ExecuteChange(const platform::Folder& folder,
                           const PlannedChange& change,
                           const TaggedSource* source,
                           const platform::FileStamp* expected = nullptr);

}  // namespace mp3tidy
