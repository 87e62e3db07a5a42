// SPDX-License-Identifier: MIT
// The system calls behind the file operations of a commit, routed through
// one table so that tests can replace an entry (to play a file system that
// refuses O_TMPFILE, no-replace renames or hard links) or fail any call
// through the hook of platform/file_faults.h. Only the code that writes,
// renames and checks files uses the table; the scan and the status panel
// call the system directly. Every call that names a file names it relative
// to a folder's descriptor (the *at calls).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::posix {

struct Calls {
  int (*openat)(int dir, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*copy_file_range)(int in, off_t* in_offset, int out, off_t* out_offset, size_t count, unsigned flags);
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*fsync)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dir, const char* path, struct stat* st, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  ssize_t (*flistxattr)(int fd, char* list, size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
  int (*unlinkat)(int dir, const char* path, int flags);
  int (*fdatasync)(int fd);
  ssize_t (*getdents64)(int fd, void* buffer, size_t size);  // the listing of a folder
};

// The table in use. Its entries start as the real calls (each asking the
// fault hook first); a test may replace any of them and must put back
// RealCalls() when done.
Calls& SystemCalls();
const Calls& RealCalls();

}  // namespace platform::posix
