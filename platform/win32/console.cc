// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/utf8_wide.h"

namespace platform {
namespace {

HANDLE StandardHandle(int stream) { return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool IsTerminal(int stream) { return IsConsole(StandardHandle(stream)); }

int TerminalColumns(int stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(StandardHandle(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// Returns false only when the handle is missing or a write fails; empty text succeeds without
// touching the handle.
bool WriteText(int stream, std::string_view utf8) {
  HANDLE handle = StandardHandle(stream);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  if (utf8.empty()) return true;
  if (IsConsole(handle)) {
    // The console shows UTF-16 whatever its code page is.
    const std::wstring wide = Utf8ToWide(std::string(utf8));
    for (std::size_t at = 0; at < wide.size();) {
      DWORD put = 0;
      // Console text goes out in pieces of at most 8192 UTF-16 units, so 20000 units take three
      // calls. at advances by what each call put, and a call that puts nothing returns false.
      const auto want = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
      if (!WriteConsoleW(handle, wide.data() + at, want, &put, nullptr) || put == 0) return false;
      at += put;
    }
    return true;
  }
  // Redirected: UTF-8 bytes, as on Linux.
  while (!utf8.empty()) {
    DWORD put = 0;
    // Redirected bytes go out in pieces of at most 1 MiB, and whatever a partial write left
    // follows in the next call.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1 << 20));
    if (!WriteFile(handle, utf8.data(), want, &put, nullptr) || put == 0) return false;
    utf8.remove_prefix(put);
  }
  return true;
}

double MonotonicSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace platform
