// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/posix/move_no_replace.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_names.h"
#include "platform/posix/stat_stamp.h"
#include "text/cp1252.h"

namespace platform {
namespace {

using posix::SystemCalls;

bool EndsWithMp3(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'm' && lower(tail[2]) == 'p' && tail[3] == '3';
}

int Dir(const Folder& folder) { return static_cast<int>(folder.Handle()); }

// Lists the folder: visit(entry, its type as far as known without a stat,
// or from one where the file system does not say). The folder's own
// descriptor is read where it was opened for reading (from its start: a
// folder is listed by one thread at a time); one that was not is opened
// for reading now, which fails with the reason it could not be before.
template <typename Visit>
Status ListFolder(const Folder& folder, const Visit& visit) {
  int fd = Dir(folder);
  int own = -1;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    own = fd = openat(Dir(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      Status status = LastSystemFailure("openat");
      if (status.Kind == ErrorKind::AccessDenied) status.Kind = ErrorKind::Unreadable;
      return status;
    }
  }
  // Read whole blocks of entries at a time, as a directory stream would,
  // without its allocation and descriptor checks.
  alignas(8) char buffer[32 * 1024];
  Status status = Success();
  for (;;) {
    const ssize_t got = SystemCalls().getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      status = LastSystemFailure("getdents64");
      if (status.Kind == ErrorKind::AccessDenied) status.Kind = ErrorKind::Unreadable;
      break;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* native = entry->d_name;
      if (native[0] == '.' && (native[1] == 0 || (native[1] == '.' && native[2] == 0))) continue;
      // The entry's type, where the file system gives it, is that of the
      // entry itself (a link is DT_LNK), so it spares the stat.
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        type = fstatat(Dir(folder), native, &st, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
               : S_ISREG(st.st_mode)                                       ? DT_REG
               : S_ISDIR(st.st_mode)                                       ? DT_DIR
                                                                           : DT_UNKNOWN;
      }
      visit(native, type);
    }
  }
  if (own >= 0) close(own);
  return status;
}

bool IsLeftoverName(std::string_view name) {
  return name.size() > 13 && name.substr(0, 9) == ".mp3tidy-" && name.substr(name.size() - 4) == ".tmp";
}

}  // namespace

Status ScanMp3Names(const Folder& folder, const std::function<void(const std::string& name)>& visit) {
  return ListFolder(folder, [&](const char* native, unsigned char type) {
    if (type == DT_REG && native[0] != '.' && EndsWithMp3(native)) visit(mp3tidy::Utf8ToCp1252(native));
  });
}

Status ScanFolderEntries(
    const Folder& folder,
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit) {
  const std::string no_native;
  std::string converted;
  return ListFolder(folder, [&](const char* native, unsigned char type) {
    const std::string_view name = native;
    // Every name is converted into the same buffer: a folder of many files
    // costs no allocation per entry.
    converted.clear();
    mp3tidy::AppendUtf8AsCp1252(name, &converted);
    // Listed exactly as ScanMp3Names lists: visible plain files named *.mp3.
    if (type == DT_REG && name[0] != '.' && EndsWithMp3(name)) {
      // A "?" the conversion put in place of a character outside
      // Windows-1252 (or of bytes that are no UTF-8) loses the name.
      const bool lossy =
          converted.find('?') != std::string::npos &&
          std::count(converted.begin(), converted.end(), '?') > std::count(name.begin(), name.end(), '?');
      visit(converted, EntryKind::Listed, lossy ? std::string(name) : no_native);
    } else if (type == DT_DIR && name[0] != '.') {
      visit(converted, EntryKind::Folder, std::string(name));
    } else if (type == DT_REG && IsLeftoverName(name)) {
      visit(converted, EntryKind::Leftover, std::string(name));
    } else {
      visit(converted, EntryKind::Other, no_native);
    }
  });
}

bool NameExists(const Folder& folder, const std::string& name) {
  if (!IsPlainEntryName(name)) return false;
  struct stat st;
  return fstatat(Dir(folder), NativeName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsStorableName(const std::string& name) { return IsPlainEntryName(name); }

bool IsOtherSpelling(const Folder& folder, const std::string& name, const std::string& of_entry) {
  if (!IsPlainEntryName(name) || !IsPlainEntryName(of_entry)) return false;
  return posix::SpellingsOfOneEntry(Dir(folder), NativeName(of_entry).c_str(), NativeName(name).c_str());
}

namespace {

// Checks that name holds a plain file, and the expected one if given.
Status CheckEntry(const Folder& folder, const std::string& native, const FileStamp* expected) {
  struct stat st;
  if (SystemCalls().fstatat(Dir(folder), native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return LastSystemFailure("fstatat");
  // Only a plain file is renamed or removed: a directory, pipe or link
  // that took the listed name since the scan stays where it is.
  if (!S_ISREG(st.st_mode)) return Failure(ErrorKind::Changed, "fstatat");
  if (expected != nullptr) {
    FileStamp now = StatStamp(st);
    now.Found = true;
    FileStamp earlier = *expected;
    earlier.Fingerprint = 0;  // the content is compared by whoever took it
    if (!SameFile(folder, earlier, now)) return Failure(ErrorKind::Changed, "fstatat");
  }
  return Success();
}

}  // namespace

Status RenameNoReplace(const Folder& folder,
                       const std::string& old_name,
                       const std::string& new_name,
                       const FileStamp* expected) {
  if (!IsPlainEntryName(old_name) || !IsPlainEntryName(new_name)) return Failure(ErrorKind::Other, "", EINVAL);
  const std::string from = NativeName(old_name);
  const std::string to = NativeName(new_name);
  if (const Status checked = CheckEntry(folder, from, expected); !checked.Ok()) return checked;
  if (!posix::MoveNoReplace(Dir(folder), from.c_str(), to.c_str())) return LastSystemFailure("renameat2");
  return Success();
}

Status RemovePlainFile(const Folder& folder, const std::string& name, const FileStamp& expected) {
  if (!IsPlainEntryName(name)) return Failure(ErrorKind::Other, "", EINVAL);
  const std::string native = NativeName(name);
  if (const Status checked = CheckEntry(folder, native, &expected); !checked.Ok()) return checked;
  if (SystemCalls().unlinkat(Dir(folder), native.c_str(), 0) != 0) return LastSystemFailure("unlinkat");
  return Success();
}

}  // namespace platform
