// SPDX-License-Identifier: MIT
// A test hook into the file calls that a commit makes (open, read, write,
// sync, link, rename or move, close, remove, identity checks): every such
// call asks the hook first, so that a test can count them, fail any one of
// them with the errors that matter, or stop the process in the middle of
// one. Each platform routes these calls through a table of its own
// (posix/posix_calls.h, win32/win32_calls.h); this is the part of it that
// does not depend on the platform.
#pragma once

namespace platform {

enum class FileFault {
  None,          // the call is made
  DiskFull,      // ENOSPC, ERROR_DISK_FULL
  AccessDenied,  // EACCES, ERROR_ACCESS_DENIED
  IoError,       // EIO, ERROR_IO_DEVICE
  Vanished,      // ENOENT, ERROR_FILE_NOT_FOUND
};

// call: the name of the system call about to be made ("write",
// "WriteFile"). Returns the fault that the call is to report instead of
// being made; a call that releases something (close) is still made, and
// then reports the fault.
using FileFaultHook = FileFault (*)(const char* call);

// nullptr: no hook (the default).
void SetFileFaultHook(FileFaultHook hook);

// For the platforms' call tables: what the hook says of the call about to be
// made (None without a hook).
FileFault AskFileFaultHook(const char* call);

}  // namespace platform
