// SPDX-License-Identifier: MIT
// For tests: the system-call table put back after a test, and the file
// systems that the fallbacks exist for, played by replacing its entries.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/file_faults.h"
#include "platform/posix/posix_calls.h"

namespace platform {

// Puts the real system calls back when the test ends.
struct ScopedCalls {
  ~ScopedCalls() {
    posix::SystemCalls() = posix::RealCalls();
    SetFileFaultHook(nullptr);
  }
};

// The file systems the fallbacks exist for, as far as this process can
// tell: exFAT through FUSE refuses all three.
inline int OpenWithoutTmpfile(int dir, const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return posix::RealCalls().openat(dir, path, flags, mode);
}
inline int RenameWithoutFlags(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return posix::RealCalls().renameat2(from_dir, from, to_dir, to, flags);
}
inline int NoLinks(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}
inline void PlayFileSystemWithoutLinksOrFlags() {
  posix::SystemCalls().openat = OpenWithoutTmpfile;
  posix::SystemCalls().renameat2 = RenameWithoutFlags;
  posix::SystemCalls().linkat = NoLinks;
}

}  // namespace platform
