#include "platform/win32/win32_entries.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/win32/win32_calls.h"

namespace platform::win32 {

bool IdentityOf(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!SystemCalls().GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.dwFileAttributes};
  return true;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.Volume == b.Volume && a.IndexHigh == b.IndexHigh && a.IndexLow == b.IndexLow;
}

bool IsPlainFile(const FileIdentity& identity) {
  return (identity.Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

HANDLE OpenEntry(const std::wstring& name, DWORD access, DWORD share) {
  return SystemCalls().CreateFileW(name.c_str(),
                                   access,
                                   share,
                                   nullptr,
                                   OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                   nullptr);
}

bool RenameEntry(HANDLE handle, const std::wstring& name) {
  const DWORD name_bytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = name_bytes;
  std::memcpy(info->FileName, name.data(), name_bytes);
  return SystemCalls().SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool MarkForRemoval(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SystemCalls().SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool NameIsFree(const std::wstring& name) {
  HANDLE probe = SystemCalls().CreateFileW(
      name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  SystemCalls().CloseHandle(probe);
  return true;
}

bool HasCaseTwin(const std::wstring& name) {
  if (name.empty()) return false;
  // The last character as a wildcard makes the search compare every entry
  // (case-insensitively) instead of stopping at an exact match.
  std::wstring pattern = name;
  pattern.back() = L'?';
  WIN32_FIND_DATAW entry;
  HANDLE search = SystemCalls().FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
  int matches = 0;
  do {
    if (CompareStringOrdinal(entry.cFileName, -1, name.c_str(), static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      ++matches;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return matches != 1;
}

std::wstring RandomTemporaryName() {
  static std::mt19937 random{std::random_device{}()};
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L".mp3tidy-%08x.tmp", static_cast<unsigned>(random()));
  return name;
}

}  // namespace platform::win32
