// SPDX-License-Identifier: MIT
// The entries of a folder held open (platform/folder.h), looked at and moved
// through handles, so that the file checked is the file moved.
//
// Files are named by full "\\?\" paths built from the folder's path: the
// folder's handle shares neither deletion nor renaming, and Windows (as
// Wine) refuses to rename a folder while something below it is held open,
// so while the folder is held its path names it. Renames name their target
// by its full path too: a bare name there is taken relative to the
// process's current directory (as the system documents it, and as Wine
// does), and a rename relative to a folder's handle is refused.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/folder.h"
#include "platform/status.h"

namespace platform::win32 {

// System error codes the SDK headers at hand leave out.
constexpr DWORD kErrorStoppedOnSymlink = 681;    // ERROR_STOPPED_ON_SYMLINK: a link where none may be
constexpr DWORD kErrorDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

struct FileIdentity {
  DWORD Volume = 0;
  DWORD IndexHigh = 0;
  DWORD IndexLow = 0;
  DWORD Attributes = 0;
};

bool IdentityOf(HANDLE handle, FileIdentity* identity);
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);
// "volume:index", as FileStamp.Identity and Folder::Identity() spell it.
std::string IdentityText(const BY_HANDLE_FILE_INFORMATION& info);

// A directory, or a symbolic link or junction (a reparse point): never
// read, renamed or replaced as if it were a listed file.
bool IsPlainFile(const FileIdentity& identity);

// The stamp of the plain file a handle holds (no fingerprint); Found is
// false for anything else.
FileStamp StampOfHandle(HANDLE handle);

// The "\\?\" form of an absolute path ("C:\x" or "\\server\share\x", UTF-8),
// which Windows takes as it is spelled, without a length limit.
std::wstring LongPath(const std::string& path);
// The same form of the entry name (UTF-16) of the folder.
std::wstring EntryPath(const Folder& folder, std::wstring_view name);
// The path a handle's file is reached by, links resolved, "\\?\" form; ""
// when the system cannot say.
std::wstring FinalPath(HANDLE handle);

// Reads up to count bytes at offset through the call table; a read at an
// explicit offset, so the handle's own position never matters. At the end
// of the file *got is 0 and the read counts as done.
bool ReadAt(HANDLE handle, std::int64_t offset, unsigned char* buffer, DWORD count, DWORD* got);

// Opens the entry itself (a link, not what it points to), asking for access
// and allowing others share; INVALID_HANDLE_VALUE on failure.
HANDLE OpenEntry(const std::wstring& path, DWORD access, DWORD share);

// Whether the handle holds the entry name of the folder itself. Wine shows
// a symbolic link to a file as that file, opens the file even when asked
// for the link, and renames the file through it: the path the handle
// resolves to tells. Where the system cannot say, a handle opened with
// OpenEntry is the entry (Windows opens a link as itself).
bool IsEntryOf(HANDLE handle, const Folder& folder, std::wstring_view name);

// Renames the entry that handle holds to path (a full path in the same
// folder), never replacing an existing one (the handle needs DELETE access).
bool RenameEntry(HANDLE handle, const std::wstring& path);

// Marks the file that handle holds to be removed when its last handle
// closes (also when the process is killed), or takes the mark back.
bool MarkForRemoval(HANDLE handle, bool remove);

// Whether no entry at all stands under path. Under Wine a dangling symbolic
// link is hidden from every call but an exclusive create, so there a name
// that looks free is also created, exclusively and for a moment, to be sure.
bool NameIsFree(const std::wstring& path);

// Lists the folder: every entry but "." and "..", with its attributes.
// Through a handle of its own, opened by the folder's path and checked to
// be the very folder held (Changed otherwise); Unreadable when the folder
// may not be listed.
Status ListEntries(const Folder& folder, const std::function<void(std::wstring_view name, DWORD attributes)>& visit);

// Whether another entry of the folder has name in another case (possible in
// case-sensitive directories, on network shares and under Wine), so that a
// file moved away from name could not come back to it.
bool HasCaseTwin(const Folder& folder, const std::wstring& name);

// Whether two names are equal but for case, as Windows compares them.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);

bool RunningUnderWine();

}  // namespace platform::win32
