// SPDX-License-Identifier: MIT
// The command line on Windows: the UTF-16 command line split as the C
// runtime splits it, paths handed to the wide calls; UTF-8 in between.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "platform/start.h"
#include "platform/win32/utf8_wide.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(words[i]));
  LocalFree(words);
  return arguments;
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
  return PathKind::File;
}

std::string FolderOfPath(const std::string& path) {
  // The root of "C:x.mp3" is "C:" (that drive's current folder), of
  // "C:\x.mp3" it is "C:\", of "\x.mp3" it is "\".
  const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  std::size_t last = std::string::npos;
  for (std::size_t i = drive; i < path.size(); ++i)
    if (IsSeparator(path[i])) last = i;
  if (last == std::string::npos) return drive != 0 ? path.substr(0, drive) : ".";
  std::size_t end = last;
  while (end > drive && IsSeparator(path[end - 1])) --end;
  if (end == drive) return path.substr(0, drive + 1);
  return path.substr(0, end);
}

std::string CurrentFolderPath() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  return WideToUtf8(buffer.data());
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

bool IsAbsolutePath(const std::string& path) {
  // "\\server\share", "\\?\...", "C:\..."; not "C:x", which is relative to
  // that drive's current folder.
  if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) return true;
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool EnterFolder(const std::string& path) { return SetCurrentDirectoryW(Utf8ToWide(path).c_str()) != 0; }

std::string ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return FolderOfPath(WideToUtf8(buffer.c_str()));
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// The volume and the file index of a folder: what names it, whatever path
// leads there. False for what is no folder or cannot be opened.
bool FolderIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  if (path.empty()) return false;
  HANDLE folder = CreateFileW(Utf8ToWide(path).c_str(),
                              FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const bool found = GetFileInformationByHandle(folder, info) != 0;
  CloseHandle(folder);
  return found && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool IsSameFolder(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FolderIdentity(a, &first) || !FolderIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string WideToUtf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(length - 1));
  return utf8;
}

}  // namespace platform
