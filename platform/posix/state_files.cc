// SPDX-License-Identifier: MIT
#include "platform/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"
#include "platform/start.h"

namespace platform {
namespace {

// Whether what a descriptor holds may be trusted as the user's own: it
// belongs to the user, and nobody else may write it.
Status CheckOwn(int fd, bool folder) {
  struct stat st;
  if (fstat(fd, &st) != 0) return LastSystemFailure("fstat");
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return Failure(ErrorKind::NotOwn, "fstat");
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Failure(ErrorKind::NotOwn, "fstat");
  return Success();
}

Status OwnFile(int fd, InputFile* file, const std::string& name) {
  if (const Status own = CheckOwn(fd, false); !own.Ok()) {
    close(fd);
    return own;
  }
  struct stat st;
  fstat(fd, &st);
  file->Handle = fd;
  file->Size = st.st_size;
  file->Name = name;
  file->In = nullptr;
  return Success();
}

// A link at the end of a path opened with O_NOFOLLOW answers ELOOP: it is
// not the user's own file.
Status OpenFailure(const char* call) {
  return errno == ELOOP ? Failure(ErrorKind::NotOwn, call, ELOOP) : LastSystemFailure(call);
}

}  // namespace

Status OpenStateFolder(bool create, Folder* folder, std::string* shown) {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0) {
    base = JoinPath(home, ".local/state");
  } else {
    return Failure(ErrorKind::NotFound, "getenv");
  }
  const std::string path = JoinPath(base, "mp3tidy");
  if (shown != nullptr) *shown = path;
  if (create) {
    // Every missing folder on the way is the user's alone (0700), as
    // XDG_STATE_HOME's folders are meant to be.
    for (std::size_t at = 1; at <= path.size(); ++at) {
      if (at != path.size() && path[at] != '/') continue;
      if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return LastSystemFailure("mkdir");
    }
  }
  if (const Status opened = folder->OpenNoLink(path); !opened.Ok()) {
    // A link in the last place: someone else's way into another folder.
    if (opened.Code == ELOOP || opened.Code == ENOTDIR) {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Failure(ErrorKind::NotOwn, "open", ELOOP);
    }
    return opened;
  }
  // The descriptor cannot read the folder: its owner and mode are those of
  // what it holds, whatever the path names by now.
  return CheckOwn(static_cast<int>(folder->Handle()), true);
}

Status ListPlainFiles(const Folder& folder, std::vector<std::string>* names) {
  names->clear();
  const int fd = openat(static_cast<int>(folder.Handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastSystemFailure("openat");
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return LastSystemFailure("fdopendir");
  }
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names->emplace_back(entry->d_name);
  }
  closedir(dir);
  return Success();
}

Status OpenOwnFile(const std::string& path, InputFile* file) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure("open");
  return OwnFile(fd, file, path);
}

Status OpenOwnFileIn(const Folder& folder, const std::string& native_name, InputFile* file) {
  const int fd =
      openat(static_cast<int>(folder.Handle()), native_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure("openat");
  return OwnFile(fd, file, native_name);
}

AppendFile::~AppendFile() { Close(); }

Status AppendFile::Create(const Folder& folder, const std::string& native_name) {
  Close();
  const int dir = static_cast<int>(folder.Handle());
  const int fd =
      openat(dir, native_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LastSystemFailure("openat");
  handle_ = fd;
  // The new entry reaches the disk with the folder's own data: syncing the
  // file alone would leave a journal that a power cut can take back.
  const int sync_fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sync_fd < 0 || posix::SystemCalls().fsync(sync_fd) != 0) {
    const Status status = LastSystemFailure("fsync");
    if (sync_fd >= 0) close(sync_fd);
    // A folder that cannot be synced (some file systems refuse it) still
    // holds the file; only a real failure of the disk counts.
    if (status.Kind != ErrorKind::NotSupported && status.Code != EINVAL) return status;
    return Success();
  }
  close(sync_fd);
  return Success();
}

Status AppendFile::Create(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  Folder folder;
  const Status opened = folder.Open(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  if (!opened.Ok()) return opened;
  return Create(folder, slash == std::string::npos ? path : path.substr(slash + 1));
}

Status AppendFile::Continue(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return OpenFailure("open");
  if (const Status own = CheckOwn(fd, false); !own.Ok()) {
    close(fd);
    return own;
  }
  handle_ = fd;
  return Success();
}

Status AppendFile::Lock() {
  if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return Success();
  return LastSystemFailure("flock");
}

Status AppendFile::Truncate(std::int64_t size) {
  if (ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0) return Success();
  return LastSystemFailure("ftruncate");
}

Status AppendFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = posix::SystemCalls().write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return LastSystemFailure("write");
    if (put == 0) return Failure(ErrorKind::NoSpace, "write", ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return Success();
}

// Through the call table, so that tests can make the disk refuse it.
Status AppendFile::Sync() {
  if (posix::SystemCalls().fdatasync(static_cast<int>(handle_)) == 0) return Success();
  return LastSystemFailure("fdatasync");
}

void AppendFile::Close() {
  if (handle_ == -1) return;
  close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace platform
