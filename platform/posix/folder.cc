// SPDX-License-Identifier: MIT
// Folders are held by descriptors opened for reading, which every *at call
// takes as the folder its names are relative to and which also serve its
// listing; a folder that can be entered but not listed is held by an
// O_PATH descriptor instead, so that it still opens and its listing then
// fails, as it should, with a reason.
#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/fingerprint.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/stat_stamp.h"
#include "text/cp1252.h"

namespace platform {
namespace {

using posix::SystemCalls;

// File systems whose file numbers are made up while mounted, so that a
// file's number may change with a remount, a rename or the spelling it is
// looked up by: FAT, exFAT, FUSE (exfat-fuse numbers every spelling of a
// name anew; ntfs-3g keeps numbers, but a FUSE mount does not say which
// daemon serves it) and SMB shares.
bool KeepsFileNumbers(const struct statfs& info) {
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x65735546:  // FUSE
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return false;
    default:
      return true;
  }
}

std::string PathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::string IdentityText(const struct stat& st) {
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

constexpr std::int64_t kSampleBytes = 64 * 1024;

// Feeds [offset, end) of the file to the fingerprint; false on a read error.
bool AddRange(int fd, std::int64_t offset, std::int64_t end, Fingerprinter* fingerprint) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(end - offset, 1 << 20)) + 1);
  while (offset < end) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - offset, 1 << 20));
    const ssize_t got = SystemCalls().pread(fd, buffer.data(), want, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    fingerprint->Add(buffer.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return true;
}

// Opens a folder for reading, or where it may not be read, as a place
// only; -1 with errno on failure.
int OpenFolderAt(int dir, const char* path, int flags) {
  const int fd = openat(dir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return openat(dir, path, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
}

}  // namespace

void Folder::Close() {
  if (handle_ != kNone) close(static_cast<int>(handle_));
  handle_ = kNone;
  path_.clear();
  identity_.clear();
}

Status Folder::Finish(const char* call, const Folder* parent, const std::string& name) {
  const int fd = static_cast<int>(handle_);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const Status status = LastSystemFailure("fstat");
    Close();
    return status;
  }
  if (!S_ISDIR(st.st_mode)) {
    Close();
    return Failure(ErrorKind::NotFound, call, ENOTDIR);
  }
  identity_ = IdentityText(st);
  volume_ = static_cast<std::uint64_t>(st.st_dev);
  if (parent != nullptr) {
    // A child that is no link lies where its parent's path and its name say.
    path_ = parent->path_ + (parent->path_.size() > 1 ? "/" : "") + name;
  } else {
    path_ = PathOfDescriptor(fd);
  }
  if (parent != nullptr && parent->volume_ == volume_) {
    // The same file system as the parent's.
    stable_numbers_ = parent->stable_numbers_;
    longest_name_ = parent->longest_name_;
  } else {
    struct statfs info;
    const bool known = fstatfs(fd, &info) == 0;
    stable_numbers_ = known && KeepsFileNumbers(info);
    longest_name_ = known && info.f_namelen > 0 ? static_cast<long>(info.f_namelen) : 255;
  }
  return Success();
}

Status Folder::Open(const std::string& path) {
  Close();
  const int fd = OpenFolderAt(AT_FDCWD, path.c_str(), 0);
  if (fd < 0) return LastSystemFailure("open");
  handle_ = fd;
  return Finish("open", nullptr, {});
}

Status Folder::OpenNoLink(const std::string& path) {
  Close();
  const int fd = OpenFolderAt(AT_FDCWD, path.c_str(), O_NOFOLLOW);
  if (fd < 0) return LastSystemFailure("open");
  handle_ = fd;
  return Finish("open", nullptr, {});
}

Status Folder::OpenChild(const Folder& parent, const std::string& native_name) {
  Close();
  if (native_name.empty() || native_name.find('/') != std::string::npos || native_name == "." || native_name == "..")
    return Failure(ErrorKind::NotFound, "openat", ENOENT);
  const int fd = OpenFolderAt(static_cast<int>(parent.Handle()), native_name.c_str(), O_NOFOLLOW);
  if (fd < 0) return LastSystemFailure("openat");
  handle_ = fd;
  return Finish("openat", &parent, native_name);
}

Status Folder::OpenCurrent() { return Open("."); }

Status Folder::Duplicate(const Folder& other) {
  Close();
  // Opened anew rather than duplicated: a listing moves a descriptor's
  // position, which a duplicate would share.
  const int fd = OpenFolderAt(static_cast<int>(other.handle_), ".", 0);
  if (fd < 0) return LastSystemFailure("openat");
  handle_ = fd;
  path_ = other.path_;
  identity_ = other.identity_;
  volume_ = other.volume_;
  longest_name_ = other.longest_name_;
  stable_numbers_ = other.stable_numbers_;
  return Success();
}

Status Folder::CheckStillAtPath() const {
  struct stat now, own;
  if (fstat(static_cast<int>(handle_), &own) != 0) return LastSystemFailure("fstat");
  if (lstat(path_.c_str(), &now) != 0) {
    const int error = errno;
    return Failure(
        error == ENOENT || error == ENOTDIR ? ErrorKind::Changed : SystemFailure("lstat", error).Kind, "lstat", error);
  }
  if (!S_ISDIR(now.st_mode) || now.st_dev != own.st_dev || now.st_ino != own.st_ino)
    return Failure(ErrorKind::Changed, "lstat");
  return Success();
}

Status Folder::CheckWritable() const {
  if (faccessat(static_cast<int>(handle_), ".", W_OK | X_OK, AT_EACCESS) == 0) return Success();
  return LastSystemFailure("faccessat");
}

bool Folder::NameFits(const std::string& name) const {
  // A character takes at most 3 bytes of UTF-8: most names are known to
  // fit without counting. Otherwise they are counted as NativeName spells
  // them, without spelling them.
  if (static_cast<long>(name.size()) * 3 <= longest_name_) return true;
  long bytes = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    bytes += byte < 0x80 ? 1 : mp3tidy::Cp1252ToCodePoint(byte) < 0x800 ? 2 : 3;
  }
  return bytes <= longest_name_;
}

FileStamp StampOfFile(const Folder& folder, const std::string& name, StampDepth depth) {
  FileStamp stamp;
  if (!IsPlainEntryName(name)) return stamp;
  const int dir = static_cast<int>(folder.Handle());
  const std::string native = NativeName(name);
  struct stat st;
  if (SystemCalls().fstatat(dir, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp = StatStamp(st);
  if (depth != StampDepth::Identity) {
    // Not blocking: a pipe that took the name must not hang the run.
    const int fd = SystemCalls().openat(dir, native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return stamp;
    struct stat opened;
    Fingerprinter fingerprint;
    bool ok = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == st.st_ino &&
              opened.st_size == st.st_size;
    if (ok && (depth == StampDepth::WholeContent || st.st_size <= 2 * kSampleBytes)) {
      ok = AddRange(fd, 0, st.st_size, &fingerprint);
    } else if (ok) {
      ok = AddRange(fd, 0, kSampleBytes, &fingerprint) &&
           AddRange(fd, st.st_size - kSampleBytes, st.st_size, &fingerprint);
    }
    SystemCalls().close(fd);
    if (!ok) return stamp;
    stamp.Fingerprint = fingerprint.Finish();
  }
  stamp.Found = true;
  return stamp;
}

FileStamp StatStamp(const struct stat& st) {
  FileStamp stamp;
  stamp.Identity = IdentityText(st);
  stamp.Size = st.st_size;
  stamp.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

Status SystemFailure(const char* call, long code) {
  ErrorKind kind = ErrorKind::Other;
  switch (code) {
    case 0:
      kind = ErrorKind::Other;
      break;
    case ENOENT:
    case ENOTDIR:
      kind = ErrorKind::NotFound;
      break;
    case EEXIST:
    case ENOTEMPTY:
      kind = ErrorKind::Exists;
      break;
    case EACCES:
    case EPERM:
      kind = ErrorKind::AccessDenied;
      break;
    case EROFS:
      kind = ErrorKind::ReadOnly;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      kind = ErrorKind::NoSpace;
      break;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      kind = ErrorKind::InUse;
      break;
    case ENAMETOOLONG:
      kind = ErrorKind::NameTooLong;
      break;
    case EOPNOTSUPP:
    case ENOSYS:
    case EXDEV:
      kind = ErrorKind::NotSupported;
      break;
    case EIO:
      kind = ErrorKind::IoError;
      break;
    default:
      break;
  }
  return Failure(kind, call, code);
}

Status LastSystemFailure(const char* call) { return SystemFailure(call, errno); }

}  // namespace platform
