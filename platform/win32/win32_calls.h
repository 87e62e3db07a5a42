// SPDX-License-Identifier: MIT
// The system calls behind the file operations of a commit, routed through
// one table so that tests can replace an entry or fail any call through the
// hook of platform/file_faults.h. Only the code that writes, renames and
// checks files uses the table; the scan and the status panel call the
// system directly.
#pragma once

#include <windows.h>

namespace platform::win32 {

struct Calls {
  HANDLE(WINAPI* CreateFileW)
  (LPCWSTR name,
   DWORD access,
   DWORD share,
   LPSECURITY_ATTRIBUTES security,
   DWORD disposition,
   DWORD flags,
   HANDLE template_file);
  BOOL(WINAPI* CloseHandle)(HANDLE handle);
  BOOL(WINAPI* ReadFile)(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at);
  BOOL(WINAPI* WriteFile)(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD put, LPOVERLAPPED at);
  BOOL(WINAPI* FlushFileBuffers)(HANDLE handle);
  BOOL(WINAPI* GetFileInformationByHandle)(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info);
  BOOL(WINAPI* SetFileInformationByHandle)(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size);
  HANDLE(WINAPI* FindFirstFileW)(LPCWSTR pattern, LPWIN32_FIND_DATAW entry);
  BOOL(WINAPI* MoveFileW)(LPCWSTR from, LPCWSTR to);
};

// The table in use. Its entries start as the real calls (each asking the
// fault hook first); a test may replace any of them and must put back
// RealCalls() when done.
Calls& SystemCalls();
const Calls& RealCalls();

}  // namespace platform::win32
