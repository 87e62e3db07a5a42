// SPDX-License-Identifier: MIT
// The journal of an applied run: a text file, one record a line, written
// before each change and completed after it, so that a run that is killed
// or loses power leaves a record of every change that can have happened.
//
//   mp3tidy-journal 2
//   <n> T <time>                                 the run's start (UTC)
//   <n> F <folder> <path> <identity> <numbers>   folder <folder>, and whether its file system keeps file numbers
//   <n> R <folder> <old> <new> <stamp>           rename about to be made
//   <n> C <folder> <old> <new> <stamp>           copy of <old> (as stamped) about to be written
//   <n> W <folder> <old>                         <old> about to be rewritten in place
//   <n> D <change> <stamp>                       copy <change> written: its result
//   <n> X <change>                               change <change> failed: nothing changed
//   <n> U <change>                               change <change> undone
//   <n> E <changes> <folders>                    the run ended, having made <changes>
//   <n> Z <undone> <kept>                        an undo of the journal ended without a failure
//   <stamp> = <identity> <size> <time> <fingerprint>
//
// Every record starts with its number, one more than the record before,
// and ends with a CRC-32C of the line before it (8 hexadecimal digits): a
// record changed or lost in between is found and named, and the records
// around it still count. A change is known by the number of the record
// that announced it. Fields are separated by tabs; in names and paths "%",
// tabs, line breaks and other control bytes are written as %XX. Names are
// Windows-1252, paths the system's spelling. A rename keeps the file's
// identity, size and time, so its record can carry them before it is made.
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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/folder.h"
#include "platform/state_files.h"
#include "text/text.h"

namespace mp3tidy {

// CRC-32C (Castagnoli) of bytes, as the journal's records carry it.
std::uint32_t Crc32c(std::string_view bytes);

// Appends records; every record reaches the system before the change it
// announces is made, and the disk when WaitOnDisk() says so.
class JournalWriter {
 public:
  JournalWriter() = default;
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Creates a journal (in the state folder, or at a path the user gave);
  // it must not exist yet.
  platform::Status Create(const platform::Folder& folder, const std::string& native_name, const std::string& path);
  platform::Status Create(const std::string& path);
  // Continues an existing journal of the user's own for undo marks:
  // next_record is the number of the record to write next, and a record
  // cut off at its end (at length) is cut away first.
  platform::Status Continue(const std::string& path, std::int64_t next_record, std::int64_t length);
  const std::string& Path() const { return path_; }

  // The number of a folder's records, written the first time it is used.
  std::int64_t FolderNumber(const platform::Folder& folder);
  // Each returns the change's number.
  std::int64_t WillRename(std::int64_t folder,
                          const Text& old_name,
                          const Text& new_name,
                          const platform::FileStamp& stamp);
  std::int64_t WillCopy(std::int64_t folder,
                        const Text& old_name,
                        const Text& new_name,
                        const platform::FileStamp& source);
  std::int64_t WillRewrite(std::int64_t folder, const Text& old_name);
  void Copied(std::int64_t change, const platform::FileStamp& stamp);
  void ChangeFailed(std::int64_t change);
  void Undone(std::int64_t change);
  void RunEnded(std::int64_t changes, std::int64_t folders);
  void UndoEnded(std::int64_t undone, std::int64_t kept);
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
  // The first failure of writing or syncing, for the report.
  platform::Status Failure();

 private:
  std::int64_t Record(char kind, const std::string& fields);
  void Write(const std::string& bytes);
  void SyncLoop();
  platform::Status Start(const platform::Status& created, const std::string& path);

  platform::AppendFile file_;
  std::string path_;
  std::vector<std::string> folders_;  // identities of the folders numbered so far
  std::int64_t next_ = 1;
  bool held_ = false;
  std::string pending_;
  // Shared with the syncing thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  platform::Status failure_;
  std::int64_t written_ = 0;
  std::int64_t synced_ = 0;
  int waiting_ = 0;  // threads in WaitOnDisk()
  bool stopping_ = false;
  std::thread syncer_;
};

enum class JournalKind { Rename, Copy, Rewrite };

struct JournalFolder {
  std::string Path;
  std::string Identity;
  bool StableNumbers = true;
  bool Known = false;  // false: its record is damaged or missing
};

// One announced change, with what later records say of it.
struct JournalEntry {
  std::int64_t Number = 0;
  JournalKind Kind = JournalKind::Rename;
  std::int64_t Folder = 0;
  Text OldName;
  Text NewName;
  platform::FileStamp Result;  // the file under NewName after the change
  platform::FileStamp Source;  // copies: the file copied, under OldName
  bool Completed = false;      // renames: made or not known to have failed; copies: written
  bool Failed = false;
  bool Undone = false;
};

// A record that could not be read: changed (its checksum fails) or missing
// (the numbers jump). For a changed one, its text as found.
struct JournalDamage {
  std::int64_t First = 0, Last = 0;  // record numbers
  bool Missing = false;
  std::string Text;
};

// Reads a journal as a stream: a first pass forward checks every record
// and learns the folders and the marks, a second pass gives the changes
// last first, so that memory stays small however long the journal is.
class JournalReader {
 public:
  JournalReader() = default;
  ~JournalReader() { platform::CloseInputFile(&file_); }
  JournalReader(const JournalReader&) = delete;
  JournalReader& operator=(const JournalReader&) = delete;
  // NotOwn for a file that is not the user's own; Damaged for a file that
  // is no journal; NotSupported for a journal of the first form.
  platform::Status Open(const std::string& path);
  // The first pass; false when the file cannot be read.
  bool Check();
  // The changes, last first; stop by returning false.
  bool ForEachChangeBackwards(const std::function<bool(const JournalEntry&)>& visit);

  const std::vector<JournalDamage>& Damage() const { return damage_; }
  std::int64_t DamagedRecords() const { return damaged_records_; }
  // Whether the last record was cut off by a crash while it was written.
  bool CutOff() const { return cut_off_; }
  const JournalFolder& FolderOf(std::int64_t folder) const;
  std::int64_t Changes() const { return changes_; }
  std::int64_t Folders() const { return static_cast<std::int64_t>(folders_.size()) - 1; }
  std::int64_t NextRecord() const { return last_record_ + 1; }
  // The length of the whole records (where marks may follow).
  std::int64_t WholeLength() const { return whole_length_; }
  const std::string& StartTime() const { return start_time_; }
  bool RunEnded() const { return run_ended_; }
  bool UndoEnded() const { return undo_ended_; }

 private:
  platform::InputFile file_;
  std::vector<JournalFolder> folders_{JournalFolder{}};  // by number; 0 is none
  std::vector<std::uint8_t> marks_;                      // by record number
  std::vector<JournalDamage> damage_;
  std::int64_t damaged_records_ = 0;
  std::int64_t changes_ = 0;
  std::int64_t last_record_ = 0;
  std::int64_t whole_length_ = 0;
  std::int64_t header_length_ = 0;
  std::string start_time_;
  bool cut_off_ = false;
  bool run_ended_ = false;
  bool undo_ended_ = false;
};

// What the last records of a journal say, read from its end only: for the
// list of journals and for finding the last one not undone.
struct JournalSummary {
  std::string StartTime;                    // from the name when not read
  std::int64_t Changes = -1, Folders = -1;  // -1: the run did not end
  bool Undone = false;
  std::int64_t Kept = 0;     // changes the last undo left as they were
  bool EarlierForm = false;  // a journal of the first form, which undo does not use
};
JournalSummary SummarizeJournal(const platform::InputFile& file, const std::string& native_name);

// A new journal's name in the state folder; names order as they were made.
std::string NewJournalName();
bool IsJournalName(const std::string& native_name);
// The time a journal's name says it was made, as "2026-12-13 08:01:02 UTC".
std::string JournalNameTime(const std::string& native_name);

// %XX escaping of tabs, line breaks, "%" and control bytes.
std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);

}  // namespace mp3tidy
