#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/encoding.h"
#include "platform/posix/move_no_replace.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"

namespace platform {
namespace {

bool EndsWithMp3(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'm' && lower(tail[2]) == 'p' && tail[3] == '3';
}

}  // namespace

void ScanMp3Names(const std::function<void(const std::string& name)>& visit) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string native = entry->d_name;
    if (native.empty() || native[0] == '.' || !EndsWithMp3(native)) continue;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    visit(Utf8ToCp1252(native));
  }
  closedir(dir);
}

void ScanFolderEntries(
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  const std::string no_native;
  std::string converted;
  while (const dirent* entry = readdir(dir)) {
    const char* native = entry->d_name;
    if (native[0] == '.' && (native[1] == 0 || (native[1] == '.' && native[2] == 0))) continue;
    // The entry's type, where the file system gives it, is that of the
    // entry itself (a link is DT_LNK), so it spares the stat.
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      type = fstatat(dir_fd, native, &st, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
             : S_ISREG(st.st_mode)                                  ? DT_REG
             : S_ISDIR(st.st_mode)                                  ? DT_DIR
                                                                    : DT_UNKNOWN;
    }
    const std::string_view name = native;
    // Every name is converted into the same buffer: a folder of many files
    // costs no allocation per entry.
    converted.clear();
    AppendUtf8AsCp1252(name, &converted);
    // Listed exactly as ScanMp3Names lists: visible plain files named *.mp3.
    if (type == DT_REG && name[0] != '.' && EndsWithMp3(name)) {
      visit(converted, EntryKind::Listed, no_native);
    } else if (type == DT_DIR && name[0] != '.') {
      visit(converted, EntryKind::Folder, std::string(name));
    } else {
      visit(converted, EntryKind::Other, no_native);
    }
  }
  closedir(dir);
}

bool NameExists(const std::string& name) {
  if (!IsPlainEntryName(name)) return false;
  struct stat st;
  return lstat(NativeName(name).c_str(), &st) == 0;
}

bool IsStorableName(const std::string& name) { return IsPlainEntryName(name); }

bool RenameNoReplace(const std::string& old_name, const std::string& new_name) {
  if (!IsPlainEntryName(old_name) || !IsPlainEntryName(new_name)) return false;
  const std::string from = NativeName(old_name);
  const std::string to = NativeName(new_name);
  // Only a plain file is renamed: a directory, pipe or link that took the
  // listed name since the scan stays where it is.
  struct stat st;
  if (posix::SystemCalls().lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return posix::MoveNoReplace(from.c_str(), to.c_str());
}

}  // namespace platform
