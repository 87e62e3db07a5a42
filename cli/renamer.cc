#include "cli/renamer.h"

#include <future>

#include "cli/journal.h"
#include "platform/files.h"
#include "platform/start.h"

namespace mp3tidy {

Renamer::Renamer(JournalWriter* journal) : journal_(journal) {
  // The thread says first whether it could take a current directory of its
  // own; without one it would move the planner's, and it is not used.
  std::promise<bool> own_folder;
  std::future<bool> answer = own_folder.get_future();
  worker_ = std::thread([this, &own_folder] {
    const bool ok = platform::TakeOwnCurrentFolder();
    own_folder.set_value(ok);
    if (ok) Work();
  });
  if (!answer.get()) worker_.join();
}

Renamer::~Renamer() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void Renamer::Hand(FolderJob* job) {
  if (!InBackground()) {
    Run(job);
    done_.push_back(job);
    return;
  }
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
  job->NoJournal = !journal_->WaitOnDisk(job->JournalMark);
  if (job->NoJournal) return;
  const bool entered = platform::EnterFolder(job->Absolute);
  for (std::size_t i = job->First; i < job->Count; ++i) {
    const QueuedChange& queued = job->Changes[i];
    if (queued.Change.Action != PlanAction::Rename) continue;
    // A file that was gone when its identity was taken was not announced.
    if (!entered || queued.Number == 0 ||
        !platform::RenameNoReplace(queued.Change.OldName, queued.Change.NewName)) {
      job->FailedAt = i;
      return;
    }
  }
}

}  // namespace mp3tidy
