// The directory operations of the batch run. Names are bare names in the
// current directory, Windows-1252 on this side of the interface; a name the
// file system holds with characters outside Windows-1252 comes back with "?"
// in their place.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Calls visit for every plain, visible file of the current directory whose
// name matches "*.mp3" case-insensitively, in the file system's order.
// Directories, hidden and system entries are skipped. A directory that cannot
// be listed yields no name.
void ScanMp3Names(const std::function<void(const std::string& name)>& visit);

// The entries of the current directory but "." and "..", of any kind: its
// name (Windows-1252), its kind and, for folders, the name as the system
// spells it (bytes on Linux, UTF-8 on Windows), so that it can be entered.
// The texts handed to visit last only for the call.
enum class EntryKind {
  Listed,  // a file that ScanMp3Names lists
  Folder,  // a folder that is no link and not hidden
  Other,
};
void ScanFolderEntries(
    const std::function<void(const std::string& name, EntryKind kind, const std::string& native)>& visit);

// Whether an entry of the current directory answers to the name, as the
// file system looks names up (links not followed).
bool NameExists(const std::string& name);

// Whether the system stores a file under exactly this bare name (Windows
// refuses more than Linux: see IsExactWindowsName).
bool IsStorableName(const std::string& name);

// Renames a file of the current directory; never replaces an existing file.
// Returns false when the platform refuses.
bool RenameNoReplace(const std::string& old_name, const std::string& new_name);

}  // namespace platform
