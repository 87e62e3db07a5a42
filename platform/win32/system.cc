// SPDX-License-Identifier: MIT
#include "platform/system.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_names.h"

namespace platform {
namespace {

std::wstring WideCurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  return std::wstring(buffer.data(), length);
}

}  // namespace

std::string CurrentDirectory() { return NarrowText(WideCurrentDirectory()); }

std::string CurrentDriveRoot() {
  const std::wstring directory = WideCurrentDirectory();
  if (directory.empty()) return {};
  // The volume's mount point: "C:\" for a drive, "\\server\share\" for a
  // network share, or the folder a volume is mounted on.
  std::vector<wchar_t> root(directory.size() + 2);
  if (GetVolumePathNameW(directory.c_str(), root.data(), static_cast<DWORD>(root.size())))
    return NarrowText(root.data());
  return NarrowText(directory.substr(0, 3));
}

std::string LongDateText() {
  // The long date of the user's locale, today, with no picture of our own;
  // a date longer than 63 characters counts as not formattable.
  wchar_t buffer[64];
  const int length = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, buffer, 64);
  if (length <= 1) return {};
  return NarrowText(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
}

bool FreeBytesOfVolume(const std::string& root, unsigned long long* bytes) {
  if (root.empty()) return false;
  ULARGE_INTEGER available, total, total_free;
  if (!GetDiskFreeSpaceExW(WideText(root).c_str(), &available, &total, &total_free)) return false;
  *bytes = total_free.QuadPart;
  return true;
}

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return NarrowText(std::wstring_view(buffer.data(), length));
    if (buffer.size() >= 32768) return NarrowText(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

void SleepMilliseconds(int milliseconds) { Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)); }

}  // namespace platform
