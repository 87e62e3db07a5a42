#include "platform/files.h"

#include <windows.h>

#include <string>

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
  constexpr DWORD kSkipped =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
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

bool RenameNoReplace(const std::string& old_name, const std::string& new_name) {
  if (!IsExactWindowsName(old_name) || !IsExactWindowsName(new_name)) return false;
  // MoveFileW never replaces an existing file.
  return MoveFileW(WideText(old_name).c_str(), WideText(new_name).c_str()) != 0;
}

}  // namespace platform
