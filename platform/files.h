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

// Renames a file of the current directory; never replaces an existing file.
// Returns false when the platform refuses.
bool RenameNoReplace(const std::string& old_name, const std::string& new_name);

}  // namespace platform
