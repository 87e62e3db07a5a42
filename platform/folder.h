// SPDX-License-Identifier: MIT
// A folder held open while the program works in it: every scan, check,
// rename, copy and removal of a run names its files relative to the folder
// it opened, not through a path, so that a folder moved, replaced or
// swapped for a link meanwhile can never redirect a change into another
// folder. Paths are as the system spells them (bytes on Linux, UTF-8 on
// Windows); names of files are bare Windows-1252 names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace platform {

// Who a plain file is: its identity on its volume, size, time of last
// change and, where asked for, a fingerprint of its content. Found is false
// for a missing name or anything but a plain file (links are not followed).
struct FileStamp {
  bool Found = false;
  std::string Identity;  // volume and file number
  std::int64_t Size = 0;
  std::int64_t Modified = 0;      // the system's finest unit
  std::uint64_t Fingerprint = 0;  // 0: not taken
};

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder a path names, as the user gave it (links on the way and at
  // its end are followed).
  Status Open(const std::string& path);
  // A folder a path names, never through a link at its end (the state
  // folder, a folder of a journal).
  Status OpenNoLink(const std::string& path);
  // A subfolder by its name as the system spells it, never through a link.
  Status OpenChild(const Folder& parent, const std::string& native_name);
  // The current directory.
  Status OpenCurrent();
  // The same folder once more, to be held and closed on its own.
  Status Duplicate(const Folder& other);
  void Close();

  bool IsOpen() const { return handle_ != kNone; }
  // The folder's absolute path when it was opened, without links.
  const std::string& Path() const { return path_; }
  // The descriptor (Linux) or handle (Windows).
  std::intptr_t Handle() const { return handle_; }
  // The volume and the folder's number on it.
  std::uint64_t Volume() const { return volume_; }
  const std::string& Identity() const { return identity_; }

  // Whether the file system keeps a file's number through renames and
  // remounts, and gives every spelling of a name the same one. Where it
  // does not (FAT, exFAT, FUSE and network file systems), a file is known
  // by its name, size, time and fingerprint instead.
  bool StableFileNumbers() const { return stable_numbers_; }
  // A name answered with another number under another spelling.
  void NoteUnstableFileNumbers() { stable_numbers_ = false; }

  // Success while the path still names this very folder; Changed when it
  // was moved, replaced or swapped for a link since it was opened.
  Status CheckStillAtPath() const;
  // Whether the user may create, rename and remove entries in it.
  Status CheckWritable() const;
  // Whether a Windows-1252 name is short enough for the file system (255
  // bytes of UTF-8 on Linux file systems, 255 UTF-16 units on Windows).
  bool NameFits(const std::string& name) const;

 private:
  Status Finish(const char* call, const Folder* parent, const std::string& name);

  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  std::string path_;
  std::string identity_;
  std::uint64_t volume_ = 0;
  long longest_name_ = 255;
  bool stable_numbers_ = true;
};

// The stamp of a plain file of the folder. With fingerprint, a fingerprint
// of its first and last 64 KiB as well (a file is then known without its
// number), or of its whole content with whole_content.
enum class StampDepth { Identity, Sample, WholeContent };
FileStamp StampOfFile(const Folder& folder, const std::string& name, StampDepth depth = StampDepth::Identity);

}  // namespace platform
