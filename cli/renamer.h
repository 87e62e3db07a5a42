// SPDX-License-Identifier: MIT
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
// Every folder is held open by its job, and every rename is made relative
// to it, after two checks: the folder still stands where the journal says
// it is (a folder moved or replaced meanwhile gets no rename at all), and
// the file is still the one planned and recorded.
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
#include "platform/folder.h"
#include "platform/status.h"

namespace mp3tidy {

class JournalWriter;

// One file's change in a folder of the pipeline.
struct QueuedChange {
  enum class Outcome {
    Planned,    // not made (yet), or nothing to make
    Made,       // renamed
    Failed,     // the system refused it, or the file or folder changed before it
    NoJournal,  // not made: its record could not be put on the disk
  };
  PlannedChange Change;
  platform::FileStamp Stamp;
  std::int64_t Number = 0;  // in the journal; 0 when not announced
  Outcome Result = Outcome::Planned;
  platform::Status Failure;  // for Failed
};

// A folder whose changes are planned. Its changes are handed to the
// renamer in batches, so that one wide folder is renamed while the rest of
// it is planned; the planner writes only changes past those it handed.
struct FolderJob {
  std::string Shown, JsonFolder;
  platform::Folder Folder;
  std::int64_t JournalFolder = 0;    // the folder's number in the journal
  std::unique_ptr<FolderPlan> Plan;  // kept to plan again after a failure
  // Every file's change, in the plan's order: the first Count; those up to
  // Announced keep their journal records from an earlier pass, to be taken
  // again when planned the same; the rest keep their room for the next
  // folder. Room for every file is made before the first batch is handed:
  // the vector never moves while the renamer reads it.
  std::vector<QueuedChange> Changes;
  std::size_t Count = 0;
  std::size_t Announced = 0;
  // After a failure the folder is planned and handed a few changes at a
  // time, so that each failure costs the planning of a few: this many.
  std::size_t Window = 0;  // 0: in batches of the usual size, without waiting
  std::size_t Handed = 0;  // batches at the renamer
  // Batches handed after the one that failed are skipped: they planned on
  // the failed change. The planner counts up; the renamer remembers the
  // count of the batch that failed.
  std::uint32_t Generation = 0;
  std::uint32_t FailedGeneration = 0;  // the renamer's alone; 0: none failed
  bool Finished = false;               // every change is made or settled: the folder can be reported
  // Changes [0, Settled) are made or refused for good: the front folder's
  // lines are made from them while the renamer works on the rest.
  std::size_t Settled = 0;
  std::size_t Reported = 0;  // lines made of the changes
};

// Changes [First, Count) of a job, handed together; the renamer's answer.
struct RenameBatch {
  FolderJob* Job = nullptr;
  std::size_t First = 0, Count = 0;
  std::int64_t JournalMark = 0;  // the journal's length with their records; 0: on the disk already
  std::uint32_t Generation = 0;
  // The change that failed (Count when none) and why, the renames before it
  // being made; or no rename made: for want of a journal, because the
  // folder no longer stands where it stood, or because an earlier batch of
  // the folder failed.
  std::size_t FailedAt = 0;
  platform::Status Failure;
  bool NoJournal = false;
  platform::Status FolderLost;
  bool Skipped = false;
};

class Renamer {
 public:
  explicit Renamer(JournalWriter* journal);
  ~Renamer();
  Renamer(const Renamer&) = delete;
  Renamer& operator=(const Renamer&) = delete;

  // Hands a batch: its renames are made in order, once the journal is on
  // the disk up to its mark, up to the first that fails.
  void Hand(RenameBatch* batch);
  // The next batch whose renames are done, in the order handed; waits for it.
  RenameBatch* Finished();

 private:
  void Work();
  void Run(RenameBatch* batch);

  JournalWriter* journal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RenameBatch*> waiting_, done_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace mp3tidy
