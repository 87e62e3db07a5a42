#include "cli/renamer.h"

#include "cli/journal.h"
#include "plan/executor.h"

namespace mp3tidy {

Renamer::Renamer(JournalWriter* journal) : journal_(journal) {
  worker_ = std::thread([this] { Work(); });
}

Renamer::~Renamer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void Renamer::Hand(FolderJob* job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(job);
  }
  changed_.notify_all();
}

FolderJob* Renamer::Finished() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !done_.empty(); });
  FolderJob* job = done_.front();
  done_.pop_front();
  return job;
}

void Renamer::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    FolderJob* job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    Run(job);
    lock.lock();
    done_.push_back(job);
    changed_.notify_all();
  }
}

void Renamer::Run(FolderJob* job) {
  job->FailedAt = job->Count;
  job->Failure = platform::Success();
  job->FolderLost = platform::Success();
  job->NoJournal = job->JournalMark > 0 && !journal_->WaitOnDisk(job->JournalMark);
  if (job->NoJournal) return;
  // The journal names the folder by its path: a folder moved or replaced
  // since it was planned gets nothing, or undo could not find its files.
  job->FolderLost = job->Folder.CheckStillAtPath();
  if (!job->FolderLost.Ok()) return;
  for (std::size_t i = job->First; i < job->Count; ++i) {
    const QueuedChange& queued = job->Changes[i];
    if (queued.Change.Action != PlanAction::Rename) continue;
    // A file that was gone when its identity was taken was not announced.
    const platform::Status renamed = queued.Number == 0
                                         ? platform::Failure(platform::ErrorKind::NotFound, "fstatat")
                                         : ExecuteChange(job->Folder, queued.Change, nullptr, &queued.Stamp).Failure;
    if (!renamed.Ok()) {
      job->FailedAt = i;
      job->Failure = renamed;
      return;
    }
  }
}

}  // namespace mp3tidy
