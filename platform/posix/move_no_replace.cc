// SPDX-License-Identifier: MIT
// The order of attempts, each taken only when the one before is not
// supported by the file system:
//   1. renameat2(RENAME_NOREPLACE): atomic, never replaces;
//   2. link() then unlink(): a new link fails on an existing name, so nothing
//      is replaced; it leaves two names for a moment, never none;
//   3. lstat() to see that the name is free, then a plain rename().
// Step 3 has a window: another program creating the new name between the
// check and the rename would lose that file to ours. The check is made
// right before the rename to keep the window as short as the system allows;
// file systems that get this far (exFAT, FAT, most FUSE mounts) give no
// better primitive.
#include "platform/posix/move_no_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/posix_calls.h"
#include "text/cp1252.h"

namespace platform::posix {
namespace {

// What a file system says when it does not have a kind of call at all.
bool IsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A name in Windows-1252 with its letters in one case, as the file systems
// that fold case fold them; "" for a name with characters outside
// Windows-1252, which is then never taken for another's spelling.
std::string FoldedName(const char* utf8) {
  const std::string name = mp3tidy::Utf8ToCp1252(utf8);
  return mp3tidy::Cp1252ToUtf8(name) == utf8 ? mp3tidy::FoldedCp1252(name) : std::string();
}

// Whether to is another spelling of from itself (see MoveNoReplace); a
// plain rename then changes the spelling and can lose nothing.
bool RenameIfSameFile(int dir, const char* from, const char* to) {
  struct stat source, target;
  if (SystemCalls().fstatat(dir, from, &source, AT_SYMLINK_NOFOLLOW) != 0 ||
      SystemCalls().fstatat(dir, to, &target, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  if (!SameFile(source, target) && !SpellingsOfOneEntry(dir, from, to)) {
    errno = EEXIST;
    return false;
  }
  return SystemCalls().renameat(dir, from, dir, to) == 0;
}

}  // namespace

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SpellingsOfOneEntry(int folder, const char* a, const char* b) {
  const std::string folded = FoldedName(b);
  if (std::strcmp(a, b) == 0 || folded.empty() || FoldedName(a) != folded) return false;
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  int matches = 0;
  bool a_listed = false, b_listed = false;
  while (const dirent* entry = readdir(dir)) {
    if (FoldedName(entry->d_name) != folded) continue;
    ++matches;
    a_listed = a_listed || std::strcmp(entry->d_name, a) == 0;
    b_listed = b_listed || std::strcmp(entry->d_name, b) == 0;
  }
  closedir(dir);
  return matches == 1 && a_listed && !b_listed;
}

bool RemoveName(int dir, const char* name) {
  if (SystemCalls().unlinkat(dir, name, 0) == 0) return true;
  return SystemCalls().unlinkat(dir, name, 0) == 0 || errno == ENOENT;
}

bool MoveNoReplace(int dir, const char* from, const char* to) {
  const Calls& sys = SystemCalls();
  if (sys.renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return RenameIfSameFile(dir, from, to);
  if (!IsUnsupported(errno)) return false;

  if (sys.linkat(dir, from, dir, to, 0) == 0) {
    if (RemoveName(dir, from)) return true;
    const int error = errno;
    RemoveName(dir, to);  // the new link goes again, the file stays under its old name
    errno = error;
    return false;
  }
  if (errno == EEXIST) return RenameIfSameFile(dir, from, to);
  // exFAT through FUSE answers EPERM: it has no hard links.
  if (!IsUnsupported(errno) && errno != EPERM) return false;

  struct stat target;
  if (sys.fstatat(dir, to, &target, AT_SYMLINK_NOFOLLOW) == 0) return RenameIfSameFile(dir, from, to);
  if (errno != ENOENT) return false;
  return sys.renameat(dir, from, dir, to) == 0;
}

}  // namespace platform::posix
