// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

bool EndsWithMp3(std::wstring_view name) {
  if (name.size() < 4) return false;
  const std::wstring_view tail = name.substr(name.size() - 4);
  return tail[0] == L'.' && (tail[1] == L'm' || tail[1] == L'M') && (tail[2] == L'p' || tail[2] == L'P') &&
         tail[3] == L'3';
}

// Symbolic links and junctions are reparse points: skipped as the Linux
// program skips symbolic links.
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

bool IsListed(std::wstring_view name, DWORD attributes) {
  return (attributes & (kNotPlain | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 && EndsWithMp3(name);
}

// Our temporary files (see file_io.cc), hidden as they are.
bool IsLeftoverName(std::wstring_view name) {
  return name.size() > 13 && name.substr(0, 9) == L".mp3tidy-" && name.substr(name.size() - 4) == L".tmp";
}

}  // namespace

Status ScanMp3Names(const Folder& folder, const std::function<void(const std::string& name)>& visit) {
  return win32::ListEntries(folder, [&](std::wstring_view name, DWORD attributes) {
    if (IsListed(name, attributes)) visit(NarrowText(name));
  });
}

Status ScanFolderEntries(
    const Folder& folder,
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit) {
  const std::string no_native;
  constexpr DWORD kNoFolder = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT;
  return win32::ListEntries(folder, [&](std::wstring_view name, DWORD attributes) {
    const std::string narrow = NarrowText(name);
    if (IsListed(name, attributes)) {
      // A "?" put in place of a character outside Windows-1252 loses the
      // name: the system's spelling goes with it.
      const bool lossy = std::count(narrow.begin(), narrow.end(), '?') > std::count(name.begin(), name.end(), L'?');
      visit(narrow, EntryKind::Listed, lossy ? WideToUtf8(std::wstring(name).c_str()) : no_native);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & kNoFolder) == 0 && name[0] != L'.') {
      visit(narrow, EntryKind::Folder, WideToUtf8(std::wstring(name).c_str()));
    } else if ((attributes & kNotPlain) == 0 && IsLeftoverName(name)) {
      visit(narrow, EntryKind::Leftover, WideToUtf8(std::wstring(name).c_str()));
    } else {
      visit(narrow, EntryKind::Other, no_native);
    }
  });
}

bool NameExists(const Folder& folder, const std::string& name) {
  return IsExactWindowsName(name) && !win32::NameIsFree(win32::EntryPath(folder, WideText(name)));
}

bool IsStorableName(const std::string& name) { return IsExactWindowsName(name); }

bool IsOtherSpelling(const Folder& folder, const std::string& name, const std::string& of_entry) {
  if (!IsExactWindowsName(name) || !IsExactWindowsName(of_entry)) return false;
  const std::wstring wide = WideText(name), entry = WideText(of_entry);
  if (wide == entry || !win32::EqualIgnoringCase(wide, entry)) return false;
  int matches = 0;
  bool entry_listed = false, name_listed = false;
  const Status listed = win32::ListEntries(folder, [&](std::wstring_view listed_name, DWORD) {
    if (!win32::EqualIgnoringCase(listed_name, wide)) return;
    ++matches;
    entry_listed = entry_listed || listed_name == entry;
    name_listed = name_listed || listed_name == wide;
  });
  return listed.Ok() && matches == 1 && entry_listed && !name_listed;
}

namespace {

// The plain file under name, opened with DELETE access so that it can be
// renamed or removed through the handle that was checked: a directory or
// link that took the listed name since the scan stays where it is, and
// with expected, only the expected file is handed back (Changed otherwise).
Status OpenCheckedEntry(const Folder& folder, const std::wstring& name, const FileStamp* expected, HANDLE* entry) {
  HANDLE handle = win32::OpenEntry(win32::EntryPath(folder, name),
                                   DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemFailure("CreateFileW");
  FileStamp now = win32::StampOfHandle(handle);
  Status status = Success();
  if (!now.Found || !win32::IsEntryOf(handle, folder, name)) {
    status = Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  } else if (expected != nullptr) {
    FileStamp earlier = *expected;
    earlier.Fingerprint = 0;  // the content is compared by whoever took it
    if (!SameFile(folder, earlier, now)) status = Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  }
  if (!status.Ok()) {
    win32::SystemCalls().CloseHandle(handle);
    return status;
  }
  *entry = handle;
  return Success();
}

}  // namespace

Status RenameNoReplace(const Folder& folder,
                       const std::string& old_name,
                       const std::string& new_name,
                       const FileStamp* expected) {
  if (!IsExactWindowsName(old_name) || !IsExactWindowsName(new_name))
    return Failure(ErrorKind::Other, "", ERROR_INVALID_NAME);
  HANDLE entry = INVALID_HANDLE_VALUE;
  if (const Status opened = OpenCheckedEntry(folder, WideText(old_name), expected, &entry); !opened.Ok()) return opened;
  const std::wstring target = win32::EntryPath(folder, WideText(new_name));
  Status status = Success();
  if (!win32::NameIsFree(target)) {
    // Taken, unless by the file itself: a change of case only.
    HANDLE existing = win32::OpenEntry(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    win32::FileIdentity own, other;
    const bool same = existing != INVALID_HANDLE_VALUE && win32::IdentityOf(entry, &own) &&
                      win32::IdentityOf(existing, &other) && win32::SameIdentity(own, other);
    if (existing != INVALID_HANDLE_VALUE) win32::SystemCalls().CloseHandle(existing);
    if (!same) status = Failure(ErrorKind::Exists, "CreateFileW", ERROR_ALREADY_EXISTS);
  }
  if (status.Ok() && !win32::RenameEntry(entry, target)) {
    status = LastSystemFailure("SetFileInformationByHandle");
    // File systems that cannot rename through a handle: MoveFileW never
    // replaces an existing file either.
    const auto error = static_cast<DWORD>(status.Code);
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
      status = win32::SystemCalls().MoveFileW(win32::EntryPath(folder, WideText(old_name)).c_str(), target.c_str())
                   ? Success()
                   : LastSystemFailure("MoveFileW");
    }
  }
  win32::SystemCalls().CloseHandle(entry);
  return status;
}

Status RemovePlainFile(const Folder& folder, const std::string& name, const FileStamp& expected) {
  if (!IsExactWindowsName(name)) return Failure(ErrorKind::Other, "", ERROR_INVALID_NAME);
  HANDLE entry = INVALID_HANDLE_VALUE;
  if (const Status opened = OpenCheckedEntry(folder, WideText(name), &expected, &entry); !opened.Ok()) return opened;
  // The file goes with the last handle to it; the name is free once no
  // other program holds it open.
  const Status status =
      win32::MarkForRemoval(entry, true) ? Success() : LastSystemFailure("SetFileInformationByHandle");
  win32::SystemCalls().CloseHandle(entry);
  return status;
}

}  // namespace platform
