// Folders are held by O_PATH descriptors: they need no right to read the
// folder, so a folder that can be entered but not listed still opens (and
// its listing then fails, as it should, with a reason), and every *at call
// takes them as the folder its names are relative to.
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

namespace platform {
namespace {

using posix::SystemCalls;

// File systems whose file numbers are made up while mounted, so that a
// file's number may change with a remount, a rename or the spelling it is
// looked up by: FAT, exFAT, FUSE (exfat-fuse numbers every spelling of a
// name anew; ntfs-3g keeps numbers, but a FUSE mount does not say which
// daemon serves it) and SMB shares.
bool KeepsFileNumbers(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0) return false;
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
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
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

}  // namespace

Folder::~Folder() { Close(); }

Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    identity_ = std::move(other.identity_);
    volume_ = other.volume_;
    longest_name_ = other.longest_name_;
    stable_numbers_ = other.stable_numbers_;
    other.handle_ = kNone;
  }
  return *this;
}

void Folder::Close() {
  if (handle_ != kNone) close(static_cast<int>(handle_));
  handle_ = kNone;
  path_.clear();
  identity_.clear();
}

Status Folder::Finish(const char* call) {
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
  path_ = PathOfDescriptor(fd);
  identity_ = IdentityText(st);
  volume_ = static_cast<std::uint64_t>(st.st_dev);
  stable_numbers_ = KeepsFileNumbers(fd);
  const long longest = fpathconf(fd, _PC_NAME_MAX);
  longest_name_ = longest > 0 ? longest : 255;
  return Success();
}

Status Folder::Open(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastSystemFailure("open");
  handle_ = fd;
  return Finish("open");
}

Status Folder::OpenNoLink(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastSystemFailure("open");
  handle_ = fd;
  return Finish("open");
}

Status Folder::OpenChild(const Folder& parent, const std::string& native_name) {
  Close();
  if (native_name.empty() || native_name.find('/') != std::string::npos || native_name == "." || native_name == "..")
    return Failure(ErrorKind::NotFound, "openat", ENOENT);
  const int fd = openat(static_cast<int>(parent.Handle()), native_name.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastSystemFailure("openat");
  handle_ = fd;
  return Finish("openat");
}

Status Folder::OpenCurrent() { return Open("."); }

Status Folder::Duplicate(const Folder& other) {
  Close();
  const int fd = fcntl(static_cast<int>(other.handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return LastSystemFailure("fcntl");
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
    return Failure(error == ENOENT || error == ENOTDIR ? ErrorKind::Changed : SystemFailure("lstat", error).Kind,
                   "lstat", error);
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
  return static_cast<long>(NativeName(name).size()) <= longest_name_;
}

FileStamp StampOfFile(const Folder& folder, const std::string& name, StampDepth depth) {
  FileStamp stamp;
  if (!IsPlainEntryName(name)) return stamp;
  const int dir = static_cast<int>(folder.Handle());
  const std::string native = NativeName(name);
  struct stat st;
  if (SystemCalls().fstatat(dir, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.Identity = IdentityText(st);
  stamp.Size = st.st_size;
  stamp.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
