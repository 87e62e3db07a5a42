// SPDX-License-Identifier: MIT
// What a file's stamp takes from its status: one place for the stamps
// taken for the journal and the checks made right before a change.
#pragma once

#include <sys/stat.h>

#include "platform/folder.h"

namespace platform {

// The identity (device and file number), size and modification time of a
// status; not Found, and without a fingerprint.
FileStamp StatStamp(const struct stat& st);

}  // namespace platform
