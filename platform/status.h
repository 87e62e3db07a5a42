// SPDX-License-Identifier: MIT
// What became of a call into the system: success, or what kind of failure,
// with the system's own code and the call that failed, so that whoever
// reports it can say why in the user's words. The kinds are the few a user
// can act on; the code keeps the detail.
#pragma once

namespace platform {

enum class ErrorKind {
  None,
  NotFound,      // the file or folder is gone
  Exists,        // the name is taken
  AccessDenied,  // no right to it (also: the folder forbids it)
  ReadOnly,      // the file system or the file is write-protected
  NoSpace,       // the disk or the user's quota is full
  InUse,         // another program holds it
  NameTooLong,   // longer than the file system allows
  NotSupported,  // the file system cannot do it
  IoError,       // the device failed
  Changed,       // not a system error: the file or folder is no longer the one expected
  Unreadable,    // the folder cannot be listed
  NotOwn,        // not the user's own, or others may change it: not trusted
  Damaged,       // the content is not what it must be
  Other,
};

struct Status {
  ErrorKind Kind = ErrorKind::None;
  long Code = 0;          // errno, or GetLastError() on Windows; 0 for Changed
  const char* Call = "";  // the system call that failed, for the log of a test or a bug report
  bool Ok() const { return Kind == ErrorKind::None; }
};

inline Status Success() { return {}; }
inline Status Failure(ErrorKind kind, const char* call = "", long code = 0) { return {kind, code, call}; }

// The kind of a system error code of this platform (errno on Linux,
// GetLastError() on Windows), with the call that reported it.
Status SystemFailure(const char* call, long code);
// The same for the error the calling thread's last failed call left.
Status LastSystemFailure(const char* call);

}  // namespace platform
