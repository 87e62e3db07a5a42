// What the command-line program needs from the system beyond the window
// program's file calls: the identity of a file for its journal, removing a
// copy it made, walking a tree of folders, the user's state folder, and the
// console. Names of files are bare Windows-1252 names in the current
// directory; paths are as the system spells them (bytes on Linux, UTF-8 on
// Windows).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Who a plain file is: its identity on its volume, size and time of last
// change. Found is false for a missing name or anything but a plain file
// (links are not followed).
struct FileStamp {
  bool Found = false;
  std::string Identity;  // device and file number
  std::int64_t Size = 0;
  std::int64_t Modified = 0;  // the system's finest unit
};
FileStamp StampOfFile(const std::string& name);

// Removes a plain file of the current directory.
bool RemovePlainFile(const std::string& name);

// The current directory as an absolute path; "" when it cannot be found.
std::string CurrentFolderPath();

// The path of name inside folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether a path names its place without the current directory.
bool IsAbsolutePath(const std::string& path);

// The volume a folder lies on, and whether it is a folder at all (links
// not followed).
bool FolderVolume(const std::string& path, std::uint64_t* volume);

// The folder for the program's journals ($XDG_STATE_HOME/mp3tidy,
// ~/.local/state/mp3tidy, %LOCALAPPDATA%\mp3tidy), created when missing;
// "" when there is none.
std::string StateFolder();

// The plain files of a folder, names only.
std::vector<std::string> ListFileNames(const std::string& path);

// A file that records are appended to: each write reaches the system at
// once, so that a crash of the program loses none; Sync() puts it on the
// disk, and may be called from another thread while records are written.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  // create_new: the file must not exist yet.
  bool Open(const std::string& path, bool create_new);
  bool Write(std::string_view bytes);
  bool Sync();
  void Close();
  bool IsOpen() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;
};

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* content);

// The standard streams: 1 output, 2 error.
bool IsTerminal(int stream);
// Columns of the terminal on the stream, 0 when unknown.
int TerminalColumns(int stream);
// Writes UTF-8 text to the stream; a console on Windows gets it as UTF-16.
void WriteText(int stream, std::string_view utf8);

// The seconds since some fixed moment, for the progress estimate.
double MonotonicSeconds();

// Gives the calling thread a current directory of its own, so that it can
// enter folders while other threads work in theirs; false where the system
// keeps one current directory for the whole process (Windows).
bool TakeOwnCurrentFolder();

}  // namespace platform
