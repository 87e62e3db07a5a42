// SPDX-License-Identifier: MIT
// The directory operations of the batch run, in a folder held open (see
// folder.h). Names are bare names, Windows-1252 on this side of the
// interface; a name the file system holds with characters outside
// Windows-1252 comes back with "?" in their place.
#pragma once

#include <functional>
#include <string>

#include "platform/folder.h"
#include "platform/status.h"

namespace platform {

// Calls visit for every plain, visible file of the folder whose name
// matches "*.mp3" case-insensitively, in the file system's order.
// Directories, hidden and system entries are skipped. Unreadable when the
// folder cannot be listed.
Status ScanMp3Names(const Folder& folder, const std::function<void(const std::string& name)>& visit);

// The entries of the folder but "." and "..", of any kind: its name
// (Windows-1252), its kind and the name as the system spells it (bytes on
// Linux, UTF-8 on Windows): for folders and leftovers always, so that they
// can be opened, for listed files where the Windows-1252 name is not that
// name (characters outside Windows-1252 shown as "?"), else empty. The
// texts handed to visit last only for the call. Unreadable when the folder
// cannot be listed.
enum class EntryKind {
  Listed,    // a file that ScanMp3Names lists
  Folder,    // a folder that is no link and not hidden
  Leftover,  // a temporary file of this program's (see file_io.h)
  Other,
};
Status ScanFolderEntries(
    const Folder& folder,
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit);

// Whether an entry of the folder answers to the name, as the file system
// looks names up (links not followed).
bool NameExists(const Folder& folder, const std::string& name);

// Whether the system stores a file under exactly this bare name (Windows
// refuses more than Linux: see IsExactWindowsName). The length the file
// system allows is the folder's (Folder::NameFits).
bool IsStorableName(const std::string& name);

// Renames a plain file of the folder; never replaces an existing file.
// With expected, only while the file under old_name is still that one
// (the same number, or where the file system keeps no numbers, the same
// size and time): Changed otherwise.
Status RenameNoReplace(const Folder& folder,
                       const std::string& old_name,
                       const std::string& new_name,
                       const FileStamp* expected = nullptr);

// Removes a plain file of the folder, only while it is still the expected
// one (as RenameNoReplace checks it).
Status RemovePlainFile(const Folder& folder, const std::string& name, const FileStamp& expected);

// Whether name answers only as another spelling of the entry of_entry (a
// case-insensitive folder holds no entry spelled name, and of_entry is the
// one entry name stands for), rather than being an entry of its own.
bool IsOtherSpelling(const Folder& folder, const std::string& name, const std::string& of_entry);

// Whether a stamp taken now is still the file of an earlier one: the same
// number where the folder's file system keeps numbers, and the same size
// and time always.
bool SameFile(const Folder& folder, const FileStamp& earlier, const FileStamp& now);

}  // namespace platform
