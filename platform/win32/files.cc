#include "platform/files.h"

#include <windows.h>

#include <string>

#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_entries.h"
#include "platform/win32/win32_names.h"

namespace platform {
namespace {

bool EndsWithMp3(const std::wstring& name) {
  if (name.size() < 4) return false;
  const wchar_t* tail = name.c_str() + name.size() - 4;
  return tail[0] == L'.' && (tail[1] == L'm' || tail[1] == L'M') && (tail[2] == L'p' || tail[2] == L'P') &&
         tail[3] == L'3';
}

bool IsListed(const WIN32_FIND_DATAW& entry) {
  // Symbolic links and junctions are reparse points: skipped as the Linux
  // program skips symbolic links.
  constexpr DWORD kSkipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((entry.dwFileAttributes & kSkipped) != 0) return false;
  // The pattern also matches the short 8.3 names, so "x.mp3x" (short name
  // "X~1.MP3") would come back too; only the long name counts.
  return EndsWithMp3(entry.cFileName);
}

}  // namespace

void ScanMp3Names(const std::function<void(const std::string& name)>& visit) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"*.mp3", &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsListed(entry)) visit(NarrowText(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

void ScanFolderEntries(
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit) {
  // Listing is decided by the long name and the attributes alone, so one
  // search for every entry tells what the "*.mp3" search lists.
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string no_native;
  constexpr DWORD kNoFolder = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (IsListed(entry)) {
      visit(NarrowText(name), EntryKind::Listed, no_native);
    } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (entry.dwFileAttributes & kNoFolder) == 0 &&
               name[0] != L'.') {
      visit(NarrowText(name), EntryKind::Folder, WideToUtf8(name.c_str()));
    } else {
      visit(NarrowText(name), EntryKind::Other, no_native);
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

bool NameExists(const std::string& name) { return IsExactWindowsName(name) && !win32::NameIsFree(WideText(name)); }

bool IsStorableName(const std::string& name) { return IsExactWindowsName(name); }

bool RenameNoReplace(const std::string& old_name, const std::string& new_name) {
  if (!IsExactWindowsName(old_name) || !IsExactWindowsName(new_name)) return false;
  // The entry is renamed through the handle it was checked with: only a
  // plain file, never a directory or link that took the name since the
  // scan, and never what a link points to.
  HANDLE entry = win32::OpenEntry(WideText(old_name),
                                  DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (entry == INVALID_HANDLE_VALUE) return false;
  win32::FileIdentity identity;
  bool ok = win32::IdentityOf(entry, &identity) && win32::IsPlainFile(identity);
  const std::wstring target = WideText(new_name);
  if (ok && !win32::NameIsFree(target)) {
    // Taken, unless by the file itself: a change of case only.
    HANDLE existing = win32::OpenEntry(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    win32::FileIdentity other;
    ok =
        existing != INVALID_HANDLE_VALUE && win32::IdentityOf(existing, &other) && win32::SameIdentity(identity, other);
    if (existing != INVALID_HANDLE_VALUE) win32::SystemCalls().CloseHandle(existing);
  }
  if (!ok) {
    win32::SystemCalls().CloseHandle(entry);
    return false;
  }
  ok = win32::RenameEntry(entry, target);
  const DWORD error = GetLastError();
  win32::SystemCalls().CloseHandle(entry);
  // File systems that cannot rename through a handle: MoveFileW never
  // replaces an existing file either.
  if (!ok && (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION))
    ok = win32::SystemCalls().MoveFileW(WideText(old_name).c_str(), target.c_str()) != 0;
  return ok;
}

}  // namespace platform
