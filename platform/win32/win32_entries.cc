// SPDX-License-Identifier: MIT
#include "platform/win32/win32_entries.h"

#include <cstring>
#include <vector>

#include "platform/win32/utf8_wide.h"
#include "platform/win32/win32_calls.h"

namespace platform::win32 {

// Fills identity from the handle's volume serial, file index and attributes; when the query fails,
// identity is left untouched and false comes back.
bool IdentityOf(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!SystemCalls().GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.dwFileAttributes};
  return true;
}

// Attributes are left out, so two queries of one file compare equal even if its attributes changed
// in between.
bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.Volume == b.Volume && a.IndexHigh == b.IndexHigh && a.IndexLow == b.IndexLow;
}

// The 64-bit file index is joined from its halves and written in decimal: volume 5, high 1, low 2
// gives "5:4294967298".
std::string IdentityText(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::to_string(info.dwVolumeSerialNumber) + ":" +
         std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

bool IsPlainFile(const FileIdentity& identity) {
  return (identity.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

FileStamp StampOfHandle(HANDLE handle) {
  FileStamp stamp;
  BY_HANDLE_FILE_INFORMATION info;
  if (!SystemCalls().GetFileInformationByHandle(handle, &info)) return stamp;
  // IsPlainFile looks only at the attributes, so the other identity fields are zero.
  if (!IsPlainFile({0, 0, 0, info.dwFileAttributes})) return stamp;
  stamp.Found = true;
  stamp.Identity = IdentityText(info);
  stamp.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  stamp.Modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

// Forward slashes become backslashes first, since Windows does not normalize "\\?\" paths.
// "C:/x/y" gives "\\?\C:\x\y", "\\server\share\x" gives "\\?\UNC\server\share\x", and a path
// already in "\\?\" or "\\.\" form only has its slashes turned.
std::wstring LongPath(const std::string& path) {
  std::wstring wide = Utf8ToWide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

std::wstring EntryPath(const Folder& folder, std::wstring_view name) {
  std::wstring path = LongPath(folder.Path());
  // A separator is added only when the folder path lacks one, so a root such as "\\?\C:\" gets no
  // doubled backslash.
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

// When the path does not fit, the call returns the size it needs, terminator included; the buffer
// grows to that and the call runs again. A 300-character path first returns 301, then 300.
std::wstring FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

bool ReadAt(HANDLE handle, std::int64_t offset, unsigned char* buffer, DWORD count, DWORD* got) {
  OVERLAPPED at = {};
  // The offset is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  if (SystemCalls().ReadFile(handle, buffer, count, got, &at)) return true;
  *got = 0;
  // A read that starts at or past the end fails with ERROR_HANDLE_EOF, which counts as a finished
  // read of nothing; any other error is a failure.
  return GetLastError() == ERROR_HANDLE_EOF;
}

// Backup semantics let folders be opened as well, the reparse flag opens a link as itself, and
// OPEN_EXISTING never creates an entry.
HANDLE OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
  return SystemCalls().CreateFileW(path.c_str(),
                                   access,
                                   share,
                                   nullptr,
                                   OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr);
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsEntryOf(HANDLE handle, const Folder& folder, std::wstring_view name) {
  const std::wstring final_path = FinalPath(handle);
  // A handle whose final path is unknown counts as the entry; otherwise its resolved path must
  // equal the entry's path but for case.
  return final_path.empty() || EqualIgnoringCase(final_path, EntryPath(folder, name));
}

bool RenameEntry(HANDLE handle, const std::wstring& path) {
  const DWORD name_bytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  // The vector is zero-filled and FILE_RENAME_INFO already holds one FileName character, so the
  // copied name is followed by a zero terminator.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // With FALSE the rename fails when the target name is taken, instead of replacing what stands
  // there.
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = name_bytes;
  std::memcpy(info->FileName, path.data(), name_bytes);
  return SystemCalls().SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool MarkForRemoval(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SystemCalls().SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool NameIsFree(const std::wstring& path) {
  // No access is asked and every sharing mode is allowed, so an existing entry opens even while
  // others hold it; any successful open means the name is taken.
  HANDLE entry = OpenEntry(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (entry != INVALID_HANDLE_VALUE) {
    SystemCalls().CloseHandle(entry);
    return false;
  }
  // Anything but a missing name (a name in use, one being deleted, one we
  // may not look at) counts as taken.
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  // Outside Wine a name that is not found is free. Under Wine the exclusive create also fails on a
  // dangling link, and the hidden probe is deleted when its handle closes.
  if (!RunningUnderWine()) return true;
  HANDLE probe = SystemCalls().CreateFileW(
      path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  SystemCalls().CloseHandle(probe);
  return true;
}

Status ListEntries(const Folder& folder, const std::function<void(std::wstring_view name, DWORD attributes)>& visit) {
  // A handle of the listing's own: a listing keeps its place in the handle
  // it reads, which the held folder's duplicates share.
  HANDLE list = CreateFileW(LongPath(folder.Path()).c_str(),
                            FILE_LIST_DIRECTORY | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
  // A folder that may not be opened is reported as Unreadable; one no longer found at its path is
  // reported as Changed.
  if (list == INVALID_HANDLE_VALUE) {
    Status status = LastSystemFailure("CreateFileW");
    if (status.Kind == ErrorKind::AccessDenied) status.Kind = ErrorKind::Unreadable;
    if (status.Kind == ErrorKind::NotFound) status.Kind = ErrorKind::Changed;
    return status;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // The path may now lead to another folder, so the identity, in IdentityText's spelling, must
  // match the held folder's.
  if (!GetFileInformationByHandle(list, &info) || IdentityText(info) != folder.Identity()) {
    CloseHandle(list);
    return Failure(ErrorKind::Changed, "GetFileInformationByHandle");
  }
  // 64 KiB of entries a call, aligned as the records are.
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
  Status status = Success();
  for (;;) {
    if (!GetFileInformationByHandleEx(
            list, FileFullDirectoryInfo, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
      // ERROR_NO_MORE_FILES is the normal end of the listing; any other error ends it with a
      // failure, after the entries already visited.
      if (GetLastError() != ERROR_NO_MORE_FILES) status = LastSystemFailure("GetFileInformationByHandleEx");
      break;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes);
      // FileNameLength counts bytes, and the name is not terminated.
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") visit(name, entry->FileAttributes);
      // A zero offset marks the last record in the buffer; the next call goes on from the handle's
      // place in the listing.
      if (entry->NextEntryOffset == 0) break;
      bytes += entry->NextEntryOffset;
    }
  }
  CloseHandle(list);
  return status;
}

bool HasCaseTwin(const Folder& folder, const std::wstring& name) {
  if (name.empty()) return false;
  // The last character as a wildcard makes the search compare every entry
  // (case-insensitively) instead of stopping at an exact match; the file
  // system does the comparing, not a listing of the whole folder.
  std::wstring pattern = EntryPath(folder, name);
  // "song.mp3" becomes "...\song.mp?", which also finds "Song.mp3" and "song.mp4"; only entries
  // equal to name but for case are counted.
  pattern.back() = L'?';
  WIN32_FIND_DATAW entry;
  HANDLE search = SystemCalls().FindFirstFileW(pattern.c_str(), &entry);
  // Any failure of the search other than finding nothing answers true.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
  int matches = 0;
  do {
    if (EqualIgnoringCase(entry.cFileName, name)) ++matches;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // Exactly one match, the name itself, means no twin; no match (the name itself missing) or two
  // and more answer true.
  return matches != 1;
}

bool RunningUnderWine() {
  // Decided once per process: Wine's ntdll exports wine_get_version, and Windows' does not.
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace platform::win32
