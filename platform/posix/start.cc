// SPDX-License-Identifier: MIT
// The command line on Linux: arguments and paths are bytes, used as given.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/start.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // argv[0], the program's name, is skipped; each argument is copied as raw bytes, without
  // conversion.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  // stat follows links, so a dangling link, like any other failure of stat, gives Missing, and a
  // link to a folder gives Folder.
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  return PathKind::Other;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Slashes just before the last one are dropped too: "a//b" gives "a", while "/b" and "//b" give
  // "/" since only slashes precede the name.
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string CurrentFolderPath() {
  std::string buffer(4096, '\0');
  for (;;) {
    // getcwd fails with ERANGE while the buffer is too small, so it doubles from 4096 until the
    // path fits; c_str() cuts the copy at the terminating zero.
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields the bare name, which stays relative.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool EnterFolder(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminating zero and truncates without an error, so a length that fills the
  // buffer may be a cut path and gives "".
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  return FolderOfPath(std::string(buffer, static_cast<size_t>(length)));
}

bool IsSameFolder(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (a.empty() || b.empty() || stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  // Equal device and inode mean one folder however it is spelled; only a directory counts.
  return S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void ShowCommandLineText(const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushed at once so the text shows before the program goes on or exits.
  std::fflush(stream);
}

}  // namespace platform
