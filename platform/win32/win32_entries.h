// Directory entries of the current directory looked at and moved through
// handles, so that the file checked is the file moved.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

struct FileIdentity {
  DWORD Volume = 0;
  DWORD IndexHigh = 0;
  DWORD IndexLow = 0;
  DWORD Attributes = 0;
};

bool IdentityOf(HANDLE handle, FileIdentity* identity);
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);

// A directory, or a symbolic link or junction (a reparse point): never
// read, renamed or replaced as if it were a listed file.
bool IsPlainFile(const FileIdentity& identity);

// Opens the entry itself (a link, not what it points to), asking for access
// and allowing others share; INVALID_HANDLE_VALUE on failure.
HANDLE OpenEntry(const std::wstring& name, DWORD access, DWORD share);

// Renames the entry that handle holds to name, never replacing an existing
// one (the handle needs DELETE access).
bool RenameEntry(HANDLE handle, const std::wstring& name);

// Marks the file that handle holds to be removed when its last handle
// closes (also when the process is killed), or takes the mark back.
bool MarkForRemoval(HANDLE handle, bool remove);

// Whether no entry at all stands under name. Creating it exclusively is the
// one test that also sees a dangling symbolic link, which Wine hides from
// every other call.
bool NameIsFree(const std::wstring& name);

// Whether another entry of the directory has name in another case (possible
// in case-sensitive directories, on network shares and under Wine), so
// that a file moved away from name could not come back to it.
bool HasCaseTwin(const std::wstring& name);

// A random hidden name for a temporary file, of a file no scan lists.
std::wstring RandomTemporaryName();

}  // namespace platform::win32
