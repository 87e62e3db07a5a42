// The renames of an applied run, made while the next folders are planned.
//
// A rename costs the system several times what planning it costs the
// program (scan, name chain, identity, journal record, report line), and a
// record must be on the disk before its rename is made. Both waits are
// hidden by a pipeline: the run plans a folder and announces its renames in
// the journal, hands the folder to the renamer, and plans the next ones
// while the journal's own thread syncs the records and the renamer makes
// the renames of the folders whose records are on the disk. Folders are
// independent of each other (a file never moves between folders), so only
// the order within a folder matters, and the renamer keeps it.
//
// The renamer works in a thread of its own only where a thread can have a
// current directory of its own (Linux); elsewhere it makes a folder's
// renames at once, when handed the folder.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plan/plan.h"
#include "platform/cli_files.h"

namespace mp3tidy {

class JournalWriter;

// One file's change in a folder of the pipeline.
struct QueuedChange {
  enum class Outcome {
    Planned,    // not made (yet), or nothing to make
    Made,       // renamed
    Failed,     // the system refused it (or the file went away before it)
    NoJournal,  // not made: its record could not be put on the disk
  };
  PlannedChange Change;
  platform::FileStamp Stamp;
  std::int64_t Number = 0;  // in the journal; 0 when not announced
  Outcome Result = Outcome::Planned;
};

// A folder whose changes are planned; the renamer owns it between Hand()
// and its return from Finished().
struct FolderJob {
  std::string Shown, Absolute, JsonFolder;
  std::unique_ptr<FolderPlan> Plan;  // kept to plan again after a failure
  // Every file's change, in the plan's order: the first Count; the rest
  // keep their room for the next folder.
  std::vector<QueuedChange> Changes;
  std::size_t Count = 0;
  std::size_t First = 0;              // the first change not handed before
  std::int64_t JournalMark = 0;       // the journal's length with the records of Changes
  // The renamer's answer: the change that failed (Count when none),
  // the renames before it being made; or no rename made for want of a journal.
  std::size_t FailedAt = 0;
  bool NoJournal = false;
  bool Finished = false;  // every change is made or settled: the folder can be reported
};

class Renamer {
 public:
  explicit Renamer(JournalWriter* journal);
  ~Renamer();
  Renamer(const Renamer&) = delete;
  Renamer& operator=(const Renamer&) = delete;

  // Whether the renames are made by a thread of their own.
  bool InBackground() const { return worker_.joinable(); }
  // Hands the renames of job->Changes from job->First on: made in order,
  // once the journal is on the disk up to job->JournalMark, up to the
  // first that fails.
  void Hand(FolderJob* job);
  // The next job whose renames are done, in the order handed; waits for it.
  FolderJob* Finished();

 private:
  void Work();
  void Run(FolderJob* job);

  JournalWriter* journal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FolderJob*> waiting_, done_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace mp3tidy
