// SPDX-License-Identifier: MIT
// The command-line program's own files: its state folder and the journals
// in it, which it trusts only when they are the user's own (a journal
// someone else could write could turn an undo against its user), and the
// file that records are appended to. Paths are as the system spells them
// (bytes on Linux, UTF-8 on Windows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/folder.h"
#include "platform/status.h"

namespace platform {

// The folder for the program's journals ($XDG_STATE_HOME/mp3tidy,
// ~/.local/state/mp3tidy, %LOCALAPPDATA%\mp3tidy), opened. With create it
// is made when missing (readable by the user only); without, a missing one
// is NotFound. NotOwn when it is a link, belongs to another user or others
// may write into it: journals found there could have been planted. Its
// path goes to *shown when given, also when it cannot be opened, for the
// message that names it.
Status OpenStateFolder(bool create, Folder* folder, std::string* shown = nullptr);

// The names of the plain files of a folder, as the system spells them.
Status ListPlainFiles(const Folder& folder, std::vector<std::string>* names);

// Opens a file of the user's own for reading: never through a link at its
// end, and NotOwn when it belongs to another user or others may write it.
Status OpenOwnFile(const std::string& path, InputFile* file);
Status OpenOwnFileIn(const Folder& folder, const std::string& native_name, InputFile* file);

// A file that records are appended to: each write reaches the system at
// once, so that a crash of the program loses none; Sync() puts it on the
// disk, and may be called from another thread while records are written.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  // A new file, readable and writable by the user only; Exists when the
  // name is taken (a link included). The folder's entry is put on the disk
  // with it, so that after a power cut the file is there.
  Status Create(const Folder& folder, const std::string& native_name);
  Status Create(const std::string& path);
  // An existing file of the user's own (see OpenOwnFile), for more records.
  Status Continue(const std::string& path);
  // Keeps other runs of the program from writing the file at the same time;
  // InUse when one does.
  Status Lock();
  // Cuts the file to its first size bytes (a record cut off by a crash).
  Status Truncate(std::int64_t size);
  Status Write(std::string_view bytes);
  Status Sync();
  void Close();
  bool IsOpen() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace platform
