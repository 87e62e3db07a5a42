// SPDX-License-Identifier: MIT
#include "platform/posix/posix_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_faults.h"

namespace platform {
namespace {

// Whether the hook wants this call to fail; if so errno is set to the
// fault's code.
bool Faulted(const char* call) {
  // Each wrapper asks the hook first, under the call's own name; a fault maps onto the errno its
  // callers already test (ENOSPC, EACCES, EIO, ENOENT), and the real call is then not made at all.
  switch (AskFileFaultHook(call)) {
    case FileFault::None:
      return false;
    case FileFault::DiskFull:
      errno = ENOSPC;
      return true;
    case FileFault::AccessDenied:
      errno = EACCES;
      return true;
    case FileFault::IoError:
      errno = EIO;
      return true;
    case FileFault::Vanished:
      errno = ENOENT;
      return true;
  }
  // A value outside the listed enumerators counts as no fault.
  return false;
}

int Openat(int dir, const char* path, int flags, mode_t mode) {
  // A faulted call returns the failure value of the call it stands for, here -1, so callers see an
  // ordinary system failure with errno set.
  return Faulted("openat") ? -1 : ::openat(dir, path, flags, mode);
}

int Close(int fd) {
  // The descriptor is gone whatever close() reports.
  const int result = ::close(fd);
  // The real close runs before the hook is asked, so a faulted close still releases the descriptor
  // and only the reported result changes; a caller must not close it again after -1.
  return Faulted("close") ? -1 : result;
}

ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
  return Faulted("pread") ? -1 : ::pread(fd, buffer, count, offset);
}

ssize_t Write(int fd, const void* buffer, size_t count) { return Faulted("write") ? -1 : ::write(fd, buffer, count); }

ssize_t CopyFileRange(int in, off_t* in_offset, int out, off_t* out_offset, size_t count, unsigned flags) {
  return Faulted("copy_file_range") ? -1 : ::copy_file_range(in, in_offset, out, out_offset, count, flags);
}

void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  // mmap reports failure as MAP_FAILED rather than null, so the faulted path returns the same
  // value callers compare against.
  return Faulted("mmap") ? MAP_FAILED : ::mmap(address, length, protection, flags, fd, offset);
}

int Fsync(int fd) { return Faulted("fsync") ? -1 : ::fsync(fd); }
int Fdatasync(int fd) { return Faulted("fdatasync") ? -1 : ::fdatasync(fd); }
ssize_t Getdents64(int fd, void* buffer, size_t size) {
  return Faulted("getdents64") ? -1 : ::getdents64(fd, buffer, size);
}
int Fstat(int fd, struct stat* st) { return Faulted("fstat") ? -1 : ::fstat(fd, st); }
int Fstatat(int dir, const char* path, struct stat* st, int flags) {
  return Faulted("fstatat") ? -1 : ::fstatat(dir, path, st, flags);
}
int Fchmod(int fd, mode_t mode) { return Faulted("fchmod") ? -1 : ::fchmod(fd, mode); }
int Fchown(int fd, uid_t owner, gid_t group) { return Faulted("fchown") ? -1 : ::fchown(fd, owner, group); }

ssize_t Flistxattr(int fd, char* list, size_t size) {
  return Faulted("flistxattr") ? -1 : ::flistxattr(fd, list, size);
}

ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return Faulted("fgetxattr") ? -1 : ::fgetxattr(fd, name, value, size);
}

int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return Faulted("fsetxattr") ? -1 : ::fsetxattr(fd, name, value, size, flags);
}

int Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return Faulted("linkat") ? -1 : ::linkat(from_dir, from, to_dir, to, flags);
}

int Renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  return Faulted("renameat2") ? -1 : ::renameat2(from_dir, from, to_dir, to, flags);
}

int Renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return Faulted("renameat") ? -1 : ::renameat(from_dir, from, to_dir, to);
}
int Unlinkat(int dir, const char* path, int flags) { return Faulted("unlinkat") ? -1 : ::unlinkat(dir, path, flags); }

// Aggregate initialization is positional: the wrappers must follow the field order of
// posix::Calls, which is why Fdatasync and Getdents64 come last instead of next to Fsync and
// Fstat.
constexpr posix::Calls kReal = {Openat, Close,     Pread,    Write,    CopyFileRange, Mmap,      Fsync,
                                Fstat,  Fstatat,   Fchmod,   Fchown,   Flistxattr,    Fgetxattr, Fsetxattr,
                                Linkat, Renameat2, Renameat, Unlinkat, Fdatasync,     Getdents64};

}  // namespace

namespace posix {

Calls& SystemCalls() {
  // A function-local static copied from kReal on first use; it is the one writable table, so a
  // test's replacement of an entry reaches every caller until it assigns RealCalls() back.
  static Calls calls = kReal;
  return calls;
}

// The constant itself, which replacements made through SystemCalls() never alter.
const Calls& RealCalls() { return kReal; }

}  // namespace posix
}  // namespace platform
