// The journal of an applied run: a text file, one record a line, written
// before each change and completed after it, so that a run that is killed
// or loses power leaves a record of every change that can have happened.
//
//   mp3tidy-journal 1
//   F <folder>                                 the folder of the records below
//   R <n> <old> <new> <identity> <size> <time> rename about to be made
//   C <n> <old> <new>                          copy about to be written
//   D <n> <identity> <size> <time>             copy <n> written: its result
//   W <n> <old>                                <old> about to be rewritten in place
//   X <n>                                      change <n> failed: nothing changed
//   U <n>                                      change <n> undone
//
// Fields are separated by tabs; in names and paths "%", tabs, line breaks
// and other control bytes are written as %XX. Names are Windows-1252,
// paths the system's spelling. A rename keeps the file's identity, size and
// time, so its record can carry them before it is made.
//
// A change is made only once its record is on the disk (WaitOnDisk), not
// merely handed to the system: after a power cut the disk may hold a
// change whose record was still in memory, and the journal would miss it.
// Syncing before each change would make a run of renames several times
// slower, so the records of many changes are synced at once, by a thread
// of their own, while the changes recorded before them are made.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cli_files.h"
#include "text/text.h"

namespace mp3tidy {

enum class JournalKind { Rename, Copy, Rewrite };

struct JournalEntry {
  std::int64_t Number = 0;
  JournalKind Kind = JournalKind::Rename;
  std::string Folder;
  Text OldName;
  Text NewName;
  platform::FileStamp Result;  // the file under NewName after the change
  bool Completed = false;      // renames: made or not known to have failed; copies: written
  bool Failed = false;
  bool Undone = false;
};

// Appends records; every record reaches the system before the change it
// announces is made, and the disk when WaitOnDisk() says so.
class JournalWriter {
 public:
  JournalWriter() = default;
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Creates the journal; false when it exists or cannot be created.
  bool Create(const std::string& path);
  // Continues an existing journal (for undo marks).
  bool Continue(const std::string& path);
  const std::string& Path() const { return path_; }

  // The folder of the records that follow; written only when it is not
  // the folder of the records before.
  bool BeginFolder(const std::string& folder);
  // Each returns the change's number.
  std::int64_t WillRename(const Text& old_name, const Text& new_name, const platform::FileStamp& stamp);
  std::int64_t WillCopy(const Text& old_name, const Text& new_name);
  std::int64_t WillRewrite(const Text& old_name);
  void Copied(std::int64_t number, const platform::FileStamp& stamp);
  void ChangeFailed(std::int64_t number);
  void Undone(std::int64_t number);
  // Between Hold() and Release() records are gathered and then handed to
  // the system in one write, before any change they announce is made.
  void Hold() { held_ = true; }
  void Release();
  // How much of the journal was handed to the system so far: a mark for
  // WaitOnDisk().
  std::int64_t Mark() const { return written_; }
  // From now on a thread of the journal's own puts the records on the
  // disk, a few kilobytes at a time or when WaitOnDisk() asks, without
  // holding up the writer; WaitOnDisk() may then be called from any thread.
  void SyncInBackground();
  // Waits until the journal is on the disk up to mark, syncing it here when
  // no thread does; false when the disk refused it.
  bool WaitOnDisk(std::int64_t mark);
  // Puts everything written on the disk.
  void Sync() { WaitOnDisk(Mark()); }
  bool Ok();

 private:
  void Record(const std::string& line);
  void Write(const std::string& bytes);
  void SyncLoop();

  platform::AppendFile file_;
  std::string path_;
  std::string folder_;
  std::int64_t next_ = 1;
  bool ok_ = true;
  bool held_ = false;
  std::string pending_;
  // Shared with the syncing thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t written_ = 0;
  std::int64_t synced_ = 0;
  bool sync_failed_ = false;
  int waiting_ = 0;  // threads in WaitOnDisk()
  bool stopping_ = false;
  std::thread syncer_;
};

// Reads a journal; a last line cut off (a crash while writing it) is
// ignored. False when the file cannot be read or is no journal.
bool ReadJournal(const std::string& path, std::vector<JournalEntry>* entries);

// A new journal's path in the state folder, and the last one written there
// ("" when none).
std::string NewJournalPath(const std::string& state_folder);
std::string LastJournalPath(const std::string& state_folder);

// %XX escaping of tabs, line breaks, "%" and control bytes.
std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);

}  // namespace mp3tidy
