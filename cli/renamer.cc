// SPDX-License-Identifier: MIT
#include "cli/renamer.h"

#include "cli/journal.h"
#include "plan/executor.h"

namespace mp3tidy {

// Starts the one worker thread at once. Batches are run one at a time in the order handed, so each
// folder's renames keep their order.
Renamer::Renamer(JournalWriter* journal) : journal_(journal) {
  worker_ = std::thread([this] { Work(); });
}

// Work returns only once waiting_ is empty, so every batch handed before destruction is still run
// before join returns.
Renamer::~Renamer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void Renamer::Hand(RenameBatch* batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(batch);
  }
  // One condition variable serves both the worker and Finished callers, hence notify_all.
  changed_.notify_all();
}

RenameBatch* Renamer::Finished() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !done_.empty(); });
  RenameBatch* batch = done_.front();
  done_.pop_front();
  return batch;
}

void Renamer::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // Only an empty queue ends the loop; stopping_ alone does not drop queued batches.
    if (waiting_.empty()) return;
    RenameBatch* batch = waiting_.front();
    waiting_.pop_front();
    // The lock is released during the renames so that Hand and Finished are not held up by them.
    lock.unlock();
    Run(batch);
    lock.lock();
    done_.push_back(batch);
    changed_.notify_all();
  }
}

void Renamer::Run(RenameBatch* batch) {
  FolderJob* job = batch->Job;
  // FailedAt equal to Count means no change failed. Every answer field is reset, so a reused batch
  // carries nothing from before.
  batch->FailedAt = batch->Count;
  batch->Failure = platform::Success();
  batch->FolderLost = platform::Success();
  batch->NoJournal = false;
  // With FailedGeneration 3, batches of generation 1 to 3 are skipped and a batch of generation 4
  // runs.
  batch->Skipped = job->FailedGeneration != 0 && batch->Generation <= job->FailedGeneration;
  if (batch->Skipped) return;
  // A JournalMark of 0 means the records are on the disk already, so no wait is needed.
  batch->NoJournal = batch->JournalMark > 0 && !journal_->WaitOnDisk(batch->JournalMark);
  if (batch->NoJournal) return;
  // The journal names the folder by its path: a folder moved or replaced
  // since it was planned gets nothing, or undo could not find its files.
  batch->FolderLost = job->Folder.CheckStillAtPath();
  if (!batch->FolderLost.Ok()) {
    job->FailedGeneration = batch->Generation;
    return;
  }
  for (std::size_t i = batch->First; i < batch->Count; ++i) {
    const QueuedChange& queued = job->Changes[i];
    if (queued.Change.Action != PlanAction::Rename) continue;
    // A file that was gone when its identity was taken was not announced.
    const platform::Status renamed = queued.Number == 0
                                         ? platform::Failure(platform::ErrorKind::NotFound, "fstatat")
                                         : ExecuteChange(job->Folder, queued.Change, nullptr, &queued.Stamp).Failure;
    if (!renamed.Ok()) {
      // The renames before i are made; the rest of the batch is left undone.
      batch->FailedAt = i;
      batch->Failure = renamed;
      job->FailedGeneration = batch->Generation;
      return;
    }
  }
}

}  // namespace mp3tidy
