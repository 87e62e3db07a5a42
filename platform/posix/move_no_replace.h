// SPDX-License-Identifier: MIT
// Moving a name within a folder without ever replacing another
// file, on every file system Linux mounts, including those (exFAT and FAT
// through FUSE, sshfs, phones over MTP) that offer neither a no-replace
// rename nor hard links.
#pragma once

#include <sys/stat.h>

namespace platform::posix {

// Whether two stat records describe the same file (device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// Whether a and b are two spellings of one entry of a case-insensitive
// directory: they differ only in case, no entry is spelled exactly b, and
// a is the only entry that b could stand for. FUSE file systems (exFAT,
// FAT) number a file anew for each spelling of its name, so there device
// and inode cannot tell.
bool SpellingsOfOneEntry(int folder, const char* a, const char* b);

// Removes a name; a removal that fails is tried once more, since whatever
// it leaves behind stays in the user's folder.
bool RemoveName(int dir, const char* name);

// Moves the entry from to the name to (UTF-8 names of the folder dir). Never replaces another file: true only when to
// names the moved entry afterwards. When to already names the very file from is (a case-insensitive file system asked
// for a change of case, or two hard links), the entry is renamed in place.
bool MoveNoReplace(int dir, const char* from, const char* to);

}  // namespace platform::posix
