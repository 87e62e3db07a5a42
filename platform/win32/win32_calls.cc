// SPDX-License-Identifier: MIT
#include "platform/win32/win32_calls.h"

#include "platform/file_faults.h"

namespace platform {
namespace {

// Whether the hook wants this call to fail; if so the thread's last error
// is the fault's code.
bool Faulted(const char* call) {
  // The hook is asked by the name of the system call. A fault sets a real Windows error code, so
  // callers map it exactly as they would map a true failure.
  switch (AskFileFaultHook(call)) {
    case FileFault::None:
      return false;
    case FileFault::DiskFull:
      SetLastError(ERROR_DISK_FULL);
      return true;
    case FileFault::AccessDenied:
      SetLastError(ERROR_ACCESS_DENIED);
      return true;
    case FileFault::IoError:
      SetLastError(ERROR_IO_DEVICE);
      return true;
    case FileFault::Vanished:
      SetLastError(ERROR_FILE_NOT_FOUND);
      return true;
  }
  // A hook answer outside the listed cases lands here, and the call then goes through as if there
  // were no fault.
  return false;
}

HANDLE WINAPI CheckedCreateFileW(LPCWSTR name,
                                 DWORD access,
                                 DWORD share,
                                 LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition,
                                 DWORD flags,
                                 HANDLE template_file) {
  if (Faulted("CreateFileW")) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(name, access, share, security, disposition, flags, template_file);
}

BOOL WINAPI CheckedCloseHandle(HANDLE handle) {
  // The handle is gone whatever the close reports.
  const BOOL closed = ::CloseHandle(handle);
  return Faulted("CloseHandle") ? FALSE : closed;
}

BOOL WINAPI CheckedReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED at) {
  if (Faulted("ReadFile")) return FALSE;
  return ::ReadFile(handle, buffer, count, got, at);
}

BOOL WINAPI CheckedWriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD put, LPOVERLAPPED at) {
  if (Faulted("WriteFile")) return FALSE;
  return ::WriteFile(handle, buffer, count, put, at);
}

BOOL WINAPI CheckedFlushFileBuffers(HANDLE handle) {
  return Faulted("FlushFileBuffers") ? FALSE : ::FlushFileBuffers(handle);
}

BOOL WINAPI CheckedGetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
  return Faulted("GetFileInformationByHandle") ? FALSE : ::GetFileInformationByHandle(handle, info);
}

BOOL WINAPI CheckedSetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
  return Faulted("SetFileInformationByHandle") ? FALSE : ::SetFileInformationByHandle(handle, kind, info, size);
}

HANDLE WINAPI CheckedFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW entry) {
  return Faulted("FindFirstFileW") ? INVALID_HANDLE_VALUE : ::FindFirstFileW(pattern, entry);
}

BOOL WINAPI CheckedMoveFileW(LPCWSTR from, LPCWSTR to) { return Faulted("MoveFileW") ? FALSE : ::MoveFileW(from, to); }

// Aggregate initialization fills Calls' members in their declared order, so this list has to
// follow that same order.
constexpr win32::Calls kReal = {CheckedCreateFileW,
                                CheckedCloseHandle,
                                CheckedReadFile,
                                CheckedWriteFile,
                                CheckedFlushFileBuffers,
                                CheckedGetFileInformationByHandle,
                                CheckedSetFileInformationByHandle,
                                CheckedFindFirstFileW,
                                CheckedMoveFileW};

}  // namespace

namespace win32 {

Calls& SystemCalls() {
  // The table is a copy of kReal made on first use. Changing it redirects every later caller, and
  // RealCalls gives back the wrappers to restore it.
  static Calls calls = kReal;
  return calls;
}

// kReal is constexpr and never changed, so it always holds the checked wrappers, even after the
// table from SystemCalls has been modified.
const Calls& RealCalls() { return kReal; }

}  // namespace win32
}  // namespace platform
