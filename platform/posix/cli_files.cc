/*
 * Thin wrappers over POSIX calls for the command-line side: files looked up by entry name, path
 * helpers, the per-user state folder, folder listings, an append-only file, whole-file reads,
 * terminal queries and output, a monotonic clock and a private current directory. Entry names are
 * checked by IsPlainEntryName and mapped by NativeName before lstat or unlink. RemovePlainFile
 * unlinks only what StampOfFile reports as found. AppendFile keeps one descriptor in handle_,
 * which is -1 while no file is open; Open closes any earlier one first.
 */
#include "platform/cli_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"

namespace platform {

FileStamp StampOfFile(const std::string& name) {
  FileStamp stamp;
  struct stat st;
  // Links are not followed, so a rejected name, a missing entry, a link or any other non-regular
  // entry all return a stamp with Found false.
  if (!IsPlainEntryName(name) || lstat(NativeName(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.Found = true;
  // Device and inode number joined by a colon, for example "2049:131074", so two names of one file
  // give the same Identity.
  stamp.Identity = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                   std::to_string(static_cast<unsigned long long>(st.st_ino));
  stamp.Size = st.st_size;
  // Nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2000000005.
  stamp.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

bool RemovePlainFile(const std::string& name) {
  const FileStamp stamp = StampOfFile(name);
  // A missing name or a non-regular entry returns false without calling unlink.
  return stamp.Found && unlink(NativeName(name).c_str()) == 0;
}

std::string CurrentFolderPath() {
  std::string buffer(4096, '\0');
  for (;;) {
    // ERANGE means the buffer was too short, so it doubles from 4096 to 8192 and onward; c_str()
    // cuts the string at the first null, leaving only the path. Any other error gives an empty
    // string.
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields the name alone, and a trailing slash is not doubled: "a/" and "b" give
  // "a/b".
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool FolderVolume(const std::string& path, std::uint64_t* volume) {
  struct stat st;
  // A link to a folder is refused, and *volume is written only on success.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *volume = static_cast<std::uint64_t>(st.st_dev);
  return true;
}

namespace {

bool MakeFolders(const std::string& path) {
  // Each prefix that ends before a slash is made, then the whole path: "/x/y" makes "/x", then
  // "/x/y". Starting at 1 skips the empty prefix of an absolute path.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // New folders get mode 0700, private to the user.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // mkdir also reports EEXIST for an existing file that is not a folder; this final check rejects
  // that case.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string StateFolder() {
  std::string base;
  // A relative XDG_STATE_HOME is ignored in favour of HOME; with neither, the result is empty.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0) {
    base = JoinPath(home, ".local/state");
  } else {
    return {};
  }
  const std::string folder = JoinPath(base, "mp3tidy");
  return MakeFolders(folder) ? folder : std::string();
}

std::vector<std::string> ListFileNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    // Checked relative to the open folder without following links, so "." and ".." and links are
    // skipped; the order is readdir's.
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

AppendFile::~AppendFile() { Close(); }

// With create_new, O_EXCL fails on an existing path; without it, the path must already exist.
bool AppendFile::Open(const std::string& path, bool create_new) {
  Close();
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create_new ? O_CREAT | O_EXCL : 0);
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool AppendFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Partial writes resume with the rest and EINTR is retried; a write of zero bytes counts as
    // failure.
    const ssize_t put = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Through the call table, so that tests can make the disk refuse it.
bool AppendFile::Sync() { return posix::SystemCalls().fdatasync(static_cast<int>(handle_)) == 0; }

void AppendFile::Close() {
  if (handle_ == -1) return;
  close(static_cast<int>(handle_));
  handle_ = -1;
}

bool ReadWholeFile(const std::string& path, std::string* content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Content is cleared only once open succeeds; after a read error it holds what was read so far.
  content->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

bool IsTerminal(int stream) { return isatty(stream) == 1; }

int TerminalColumns(int stream) {
  struct winsize size {};
  // Returns 0 when the stream is not a terminal or its size cannot be read.
  if (ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void WriteText(int stream, std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t put = write(stream, utf8.data(), utf8.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    utf8.remove_prefix(static_cast<std::size_t>(put));
  }
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds from a fixed but unspecified start; only differences between two calls mean anything.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Linux keeps the current directory in a structure that threads share
// unless one asks for a copy of its own.
bool TakeOwnCurrentFolder() { return unshare(CLONE_FS) == 0; }

}  // namespace platform
