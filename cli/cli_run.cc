// SPDX-License-Identifier: MIT
#include "cli/cli_run.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/journal.h"
#include "cli/renamer.h"
#include "cli/report.h"
#include "cli/undo.h"
#include "plan/executor.h"
#include "plan/failure_text.h"
#include "plan/plan.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/start.h"
#include "platform/state_files.h"
#include "tags/tag_free_copy.h"
#include "text/cp1252.h"

namespace mp3tidy {
namespace {

// How far the planning of an applied run may run ahead of its renames:
// enough folders and changes to keep the renamer and the journal's disk
// busy, few enough that memory does not grow with the collection.
constexpr std::size_t kFoldersAhead = 16;
constexpr std::size_t kChangesAhead = 4096;
// After a failed rename, the rest of its folder is handed this many
// changes at first, twice as many after each window that went through.
constexpr std::size_t kLargestWindow = 256;
// The changes of a folder handed to the renamer at a time: a wide folder's
// first renames are made while the rest of it is planned.
constexpr std::size_t kBatch = 1024;
// The first batch of a folder is smaller: the renamer starts while the
// records of the next batch are made.
constexpr std::size_t kFirstBatch = 128;

// A change that was not made: refused by the system, or not made for want
// of a journal record on the disk.
void MarkFailed(ReportLine* line, const platform::Status& failure) {
  line->Action = ReportAction::Failed;
  line->Reason = "failed";
  line->Detail = Reason(failure) + "; die Datei bleibt, wie sie war";
}
void MarkNoJournal(ReportLine* line) {
  line->Action = ReportAction::Failed;
  line->Reason = "no-journal";
  line->Detail = "kein Journal";
}

struct Counts {
  std::size_t Renamed = 0, Copied = 0, Refused = 0, Failed = 0, Unchanged = 0;
};

std::string Summary(const Counts& counts, bool dry_run, bool copies, std::size_t folders) {
  std::string text = dry_run ? "Probelauf, nichts geändert: " : "";
  if (copies)
    text += std::to_string(counts.Copied) + (dry_run ? " zu kopieren, " : " kopiert, ");
  else
    text += std::to_string(counts.Renamed) + (dry_run ? " umzubenennen, " : " umbenannt, ");
  text += std::to_string(counts.Refused) + " abgelehnt, " + std::to_string(counts.Unchanged) + " unverändert";
  if (counts.Failed > 0) text += ", " + std::to_string(counts.Failed) + " fehlgeschlagen";
  if (folders != 1) text += " (" + std::to_string(folders) + " Ordner)";
  return text + "\n";
}

// The "*.mp3" files below the given folders, for the progress line's
// total: a walk like the run's own, without planning.
std::size_t CountFiles(const platform::Folder& folder, bool recursive, bool cross, std::uint64_t volume, int depth) {
  std::size_t count = 0;
  std::vector<std::string> subfolders;
  platform::ScanFolderEntries(folder, [&](const std::string&, platform::EntryKind kind, const std::string& native) {
    if (kind == platform::EntryKind::Listed) ++count;
    if (recursive && kind == platform::EntryKind::Folder) subfolders.push_back(native);
  });
  if (depth > 200) return count;
  for (const std::string& name : subfolders) {
    platform::Folder child;
    if (!child.OpenChild(folder, name).Ok() || (child.Volume() != volume && !cross)) continue;
    count += CountFiles(child, recursive, cross, volume, depth + 1);
  }
  return count;
}

class PlanRun {
 public:
  explicit PlanRun(const CliOptions& options) : options_(options), progress_(ShowProgress(options)) {
    table_.SetColumns(OutputColumns());
  }

  int Run() {
    // A journal named relative to where the program started.
    journal_path_ = options_.Journal;
    if (!journal_path_.empty() && !platform::IsAbsolutePath(journal_path_))
      journal_path_ = platform::JoinPath(platform::CurrentFolderPath(), journal_path_);
    // Every folder and the journal are checked before anything is done.
    for (const std::string& folder : options_.Folders) {
      const platform::PathKind kind = platform::KindOfPath(folder);
      if (kind == platform::PathKind::File) {
        // The window program takes a file for its folder; here every
        // argument is a folder, so that a typo never widens a run.
        Error("Kein Ordner, sondern eine Datei: " + folder + " (mp3tidy-cli nimmt Ordner)");
        return kCliExitUsage;
      }
      if (kind != platform::PathKind::Folder) {
        Error("Ordner nicht gefunden: " + folder);
        return kCliExitUsage;
      }
    }
    if (!journal_path_.empty() && platform::KindOfPath(journal_path_) != platform::PathKind::Missing) {
      Error("Das Journal gibt es schon, es wird nicht überschrieben: " + options_.Journal);
      return kCliExitUsage;
    }
    if (options_.Apply && journal_path_.empty()) {
      // The state folder is checked first: a folder that others can write
      // into could hold journals that are not the user's.
      if (const int refused = CheckStateFolder(); refused != 0) return refused;
    }
    std::vector<platform::Folder> roots(options_.Folders.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
      const platform::Status opened = roots[i].Open(options_.Folders[i]);
      if (!opened.Ok()) {
        Error("Ordner nicht zu öffnen: " + options_.Folders[i] + " (" + Reason(opened) + ")");
        trouble_ = true;
      }
    }
    if (progress_.Shown()) {
      std::size_t total = 0;
      for (const platform::Folder& root : roots)
        if (root.IsOpen()) total += CountFiles(root, options_.Recursive, options_.CrossFilesystems, root.Volume(), 0);
      progress_.SetTotal(total);
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
      if (!roots[i].IsOpen()) continue;
      if (options_.Recursive)
        Walk(options_.Folders[i], std::move(roots[i]));
      else
        DoFolder(options_.Folders[i], roots[i]);
    }
    Drain();
    progress_.Clear();
    out_.Flush();
    const std::string summary = Summary(counts_, !options_.Apply, options_.Rename.DeleteTag == 1, progress_.Folders());
    Write(options_.Json ? kErr : kOut, summary);
    if (!options_.Apply && counts_.Renamed + counts_.Copied > 0) {
      // What to type to make the changes shown.
      std::vector<std::string> apply = options_.Arguments;
      apply.push_back("--apply");
      Write(options_.Json ? kErr : kOut, "Ausführen: " + CommandLine(apply) + "\n");
    }
    if (journal_) FinishJournal();
    if (journal_failed_ || OutputLost()) return kCliExitSomeRefused;
    return trouble_ || counts_.Refused > 0 || counts_.Failed > 0 ? kCliExitSomeRefused : kCliExitDone;
  }

 private:
  // Opens the state folder for the journal; a folder that is not the
  // user's own is a refusal of the whole run.
  int CheckStateFolder() {
    const platform::Status opened = platform::OpenStateFolder(true, &state_, &state_path_);
    if (opened.Kind == platform::ErrorKind::NotOwn) {
      Error(
          "Der Ordner der Journale ist nicht sicher (ein Link, nicht Ihrer, oder für andere beschreibbar); "
          "es wird nichts geändert: " +
          state_path_);
      return kCliExitUsage;
    }
    state_failure_ = opened;
    return 0;
  }

  void FinishJournal() {
    renamer_.reset();
    // A journal that could not be made was said so when it was to be made;
    // there is no journal to name.
    if (!journal_made_) return;
    journal_->RunEnded(static_cast<std::int64_t>(counts_.Renamed + counts_.Copied),
                       static_cast<std::int64_t>(progress_.Folders()));
    journal_->Sync();
    if (!journal_->Ok()) {
      Error("Das Journal konnte nicht vollständig geschrieben werden: " + journal_->Path() + " (" +
            Reason(journal_->Failure()) + ")");
      trouble_ = true;
    }
    if (counts_.Renamed + counts_.Copied == 0 && counts_.Failed == 0 && journal_in_state_folder_ && journal_->Ok()) {
      // Nothing changed: the journal would only stand in the way of the one
      // that --undo is to find.
      journal_.reset();
      platform::Folder folder;
      if (platform::OpenStateFolder(false, &folder).Ok()) {
        platform::FileStamp stamp = platform::StampOfFile(folder, mp3tidy::Utf8ToCp1252(journal_name_));
        if (stamp.Found) platform::RemovePlainFile(folder, mp3tidy::Utf8ToCp1252(journal_name_), stamp);
      }
      return;
    }
    Write(kErr, "Journal: " + ShownText(journal_->Path()) + "\n");
    if (counts_.Renamed + counts_.Copied > 0)
      Write(kErr, "Zurücknehmen: " + CommandLine({"--undo", journal_->Path(), "--apply"}) + "\n");
  }

  // Each folder on its own, parents before their subfolders, subfolders in
  // byte order; no links followed, and no other file system entered unless
  // asked. Each folder is opened through its parent, never by a path.
  void Walk(const std::string& shown, platform::Folder root) {
    struct Frame {
      std::string Shown;
      platform::Folder Folder;
      std::vector<std::string> Subfolders;
      std::size_t Next = 0;
    };
    const std::uint64_t volume = root.Volume();
    std::vector<Frame> stack;
    stack.push_back({shown, std::move(root), {}, 0});
    stack.back().Subfolders = DoFolder(stack.back().Shown, stack.back().Folder);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.Next == frame.Subfolders.size()) {
        stack.pop_back();
        continue;
      }
      const std::string& name = frame.Subfolders[frame.Next++];
      const std::string child_shown = platform::JoinPath(frame.Shown, name);
      platform::Folder child;
      const platform::Status opened = child.OpenChild(frame.Folder, name);
      if (!opened.Ok()) {
        if (opened.Kind != platform::ErrorKind::NotFound) {
          Error("Ordner nicht zu öffnen: " + child_shown + " (" + Reason(opened) + ")");
          trouble_ = true;
        }
        continue;
      }
      if (child.Volume() != volume && !options_.CrossFilesystems) continue;
      Frame next{child_shown, std::move(child), {}, 0};
      next.Subfolders = DoFolder(next.Shown, next.Folder);
      stack.push_back(std::move(next));
    }
  }

  bool OpenJournal() {
    if (journal_) return journal_->Ok();
    journal_ = std::make_unique<JournalWriter>();
    platform::Status created;
    std::string shown_path = journal_path_;
    if (!journal_path_.empty()) {
      created = journal_->Create(journal_path_);
    } else if (state_.IsOpen()) {
      journal_name_ = NewJournalName();
      shown_path = platform::JoinPath(state_.Path(), journal_name_);
      created = journal_->Create(state_, journal_name_, shown_path);
      journal_in_state_folder_ = true;
    } else {
      // The state folder could not be made or opened: that is why.
      created = state_failure_;
      shown_path = state_path_;
    }
    if (!created.Ok()) {
      // Without a path the system names no place for the user's state.
      Error("Das Journal kann nicht angelegt werden: " +
            (shown_path.empty() ? std::string("kein Ordner für Journale bekannt (--journal DATEI nennt eines)")
                                : shown_path + " (" + Reason(created) + ")") +
            "; es wird nichts geändert");
      journal_failed_ = true;
      return false;
    }
    journal_made_ = true;
    return true;
  }

  // Reports and, with --apply, removes the temporary files that killed
  // runs left in the folder.
  void CleanLeftovers(const std::string& shown, const platform::Folder& folder, const FolderPlan& plan) {
    for (const std::string& name : plan.Leftovers()) {
      if (!platform::IsLeftoverOfEndedRun(name)) continue;
      const std::string path = platform::JoinPath(shown, name);
      if (!options_.Apply) {
        Error("Rest eines abgebrochenen Laufs (wird mit --apply entfernt): " + path);
      } else if (const platform::Status removed = platform::RemoveLeftover(folder, name); removed.Ok()) {
        Error("Rest eines abgebrochenen Laufs entfernt: " + path);
      } else {
        Error("Rest eines abgebrochenen Laufs nicht zu entfernen: " + path + " (" + Reason(removed) + ")");
      }
    }
  }

  // Plans a folder's scan; false when it cannot be listed (reported).
  bool StartPlan(const std::string& shown, platform::Folder& folder, FolderPlan* plan) {
    const platform::Status scanned = plan->Start(folder);
    if (!scanned.Ok()) {
      // The listing was refused: say so, rather than "not readable" twice.
      platform::Status why = scanned;
      if (why.Kind == platform::ErrorKind::Unreadable) why.Kind = platform::ErrorKind::AccessDenied;
      Error("Ordner nicht lesbar: " + shown + " (" + Reason(why) + ")");
      trouble_ = true;
      return false;
    }
    CleanLeftovers(shown, folder, *plan);
    return true;
  }

  // Plans and, with --apply, makes the changes of a folder; returns its
  // subfolders. A folder met before (named twice, or below another one
  // named) is done once.
  std::vector<std::string> DoFolder(const std::string& shown, platform::Folder& folder) {
    if (!done_folders_.insert(folder.Identity()).second) return {};
    if (options_.Apply && options_.Rename.DeleteTag != 1) return QueueFolder(shown, folder);
    // One plan serves every folder: its tables and the name chain's working
    // space keep their room from one folder to the next.
    if (!plan_) plan_ = std::make_unique<FolderPlan>(options_.Rename, kNoCapacity);
    FolderPlan& plan = *plan_;
    progress_.StartFolder();
    if (!StartPlan(shown, folder, &plan)) return {};
    const std::string json_folder = options_.Json ? JsonFolder(shown) : std::string();
    table_.Clear();
    std::size_t name_bytes = 0;
    for (const Text& name : plan.FileList()) name_bytes += name.size();
    table_.Reserve(plan.FileList().size(), name_bytes);
    std::int64_t journal_folder = 0;
    while (plan.HasNext()) {
      TaggedSource source;
      plan.Next(&change_, options_.Apply ? &source : nullptr);
      DescribeChange(change_, &line_);
      if (options_.Apply && change_.Action != PlanAction::Unchanged && change_.Action != PlanAction::Refused) {
        if (!journal_failed_ && OpenJournal() && journal_folder == 0) journal_folder = journal_->FolderNumber(folder);
        platform::Status failure;
        const CopyResult result = journal_failed_ || !journal_->Ok()
                                      ? CopyResult::NoJournal
                                      : ApplyCopy(change_, folder, journal_folder, &source, &failure);
        if (result == CopyResult::NoJournal) {
          // Without a record on the disk no change is made.
          journal_failed_ = true;
          MarkNoJournal(&line_);
        } else if (result == CopyResult::Failed) {
          plan.Failed(change_);
          MarkFailed(&line_, failure);
        }
      }
      if (source.Opened) CloseTaggedSource(&source);
      Emit(change_, json_folder);
    }
    EndFolder(shown);
    return plan.Subfolders();
  }

  // A folder's table, after its lines.
  void EndFolder(const std::string& shown) {
    if (!table_.Empty()) {
      if (options_.Recursive || options_.Folders.size() > 1) out_.Add("Ordner " + ShownText(shown) + ":\n");
      table_.AppendTo(out_.Buffer(), [this] { out_.Written(); });
      out_.Written();
    }
    if (stdout_is_terminal_) {
      progress_.Clear();
      out_.Flush();
    }
  }

  // Applied renames (see cli/renamer.h): plans a folder, announces its
  // renames in the journal and hands them to the renamer in batches;
  // reports the folders whose renames are done, in the order they were
  // planned; returns the folder's subfolders.
  std::vector<std::string> QueueFolder(const std::string& shown, const platform::Folder& folder) {
    std::unique_ptr<FolderJob> job;
    if (spare_jobs_.empty()) {
      job = std::make_unique<FolderJob>();
      job->Plan = std::make_unique<FolderPlan>(options_.Rename, kNoCapacity);
    } else {
      job = std::move(spare_jobs_.back());
      spare_jobs_.pop_back();
    }
    job->Shown = shown;
    job->JsonFolder = options_.Json ? JsonFolder(shown) : std::string();
    job->Count = job->Announced = job->Handed = 0;
    job->Window = 0;
    job->JournalFolder = 0;
    job->Generation = 1;
    job->FailedGeneration = 0;  // the renamer holds no batch of a job not in use
    job->Finished = false;
    job->Settled = job->Reported = 0;
    std::vector<std::string> subfolders;
    const platform::Status held = job->Folder.Duplicate(folder);
    if (!held.Ok()) {
      Error("Ordner nicht zu öffnen: " + shown + " (" + Reason(held) + ")");
      trouble_ = true;
      spare_jobs_.push_back(std::move(job));
      return subfolders;
    }
    if (!StartPlan(shown, job->Folder, job->Plan.get())) {
      progress_.StartFolder();
      job->Folder.Close();
      spare_jobs_.push_back(std::move(job));
      return subfolders;
    }
    subfolders = job->Plan->Subfolders();
    // Room for every change before the first batch goes to the renamer.
    job->Changes.reserve(job->Plan->FileList().size());
    PlanRest(job.get());
    jobs_.push_back(std::move(job));
    while ((jobs_.size() > kFoldersAhead || ChangesAhead() > kChangesAhead) && handed_ > 0) {
      Settle(renamer_->Finished());
      ReportFinished();
    }
    ReportFinished();
    return subfolders;
  }

  // The changes of the folders not reported yet.
  std::size_t ChangesAhead() const {
    std::size_t changes = 0;
    for (const auto& job : jobs_) changes += job->Count;
    return changes;
  }

  // Plans the files of the job's folder from the first not planned yet,
  // announces their renames and hands them on: every batch at once, or
  // after a failure one window, to wait for its answer. A change planned
  // again as it was planned before keeps its record; one planned otherwise
  // gets a new one, and the old record is marked as not made.
  void PlanRest(FolderJob* job) {
    FolderPlan& plan = *job->Plan;
    if (!journal_failed_ && plan.HasNext() && OpenJournal() && job->JournalFolder == 0)
      job->JournalFolder = journal_->FolderNumber(job->Folder);
    while (plan.HasNext()) {
      const std::size_t first = job->Count;
      bool any = false, announced = false;
      const std::size_t limit = job->Window != 0 ? job->Window : first == 0 ? kFirstBatch : kBatch;
      if (journal_) journal_->Hold();
      while (plan.HasNext() && job->Count - first < limit) {
        const std::size_t index = job->Count++;
        if (job->Changes.size() < job->Count) job->Changes.emplace_back();
        QueuedChange& queued = job->Changes[index];
        const bool before = index < job->Announced;
        const std::int64_t old_number = before ? queued.Number : 0;
        const Text old_new_name = before ? queued.Change.NewName : Text();
        const bool was_rename = before && queued.Change.Action == PlanAction::Rename;
        plan.Next(&queued.Change);
        queued.Result = QueuedChange::Outcome::Planned;
        queued.Failure = platform::Success();
        if (queued.Change.Action != PlanAction::Rename) {
          if (old_number != 0 && journal_) journal_->ChangeFailed(old_number);
          queued.Number = 0;
          continue;
        }
        any = true;
        if (was_rename && old_number != 0 && old_new_name == queued.Change.NewName) continue;  // as recorded
        if (old_number != 0 && journal_) journal_->ChangeFailed(old_number);
        // The identity goes into the record before the rename, which keeps it.
        queued.Stamp = platform::StampOfFile(
            job->Folder,
            queued.Change.OldName,
            job->Folder.StableFileNumbers() ? platform::StampDepth::Identity : platform::StampDepth::Sample);
        queued.Number = 0;
        if (!journal_failed_ && journal_ && queued.Stamp.Found) {
          queued.Number =
              journal_->WillRename(job->JournalFolder, queued.Change.OldName, queued.Change.NewName, queued.Stamp);
          announced = true;
        }
      }
      job->Announced = std::max(job->Announced, job->Count);
      if (journal_) {
        journal_->Release();
        if (!journal_->Ok()) journal_failed_ = true;
      }
      if (!any) continue;  // nothing to rename here: the next batch
      if (journal_failed_) {
        // Without a record no change is made.
        SettleRange(job, first, job->Count, QueuedChange::Outcome::NoJournal);
        continue;
      }
      if (!renamer_) {
        renamer_ = std::make_unique<Renamer>(journal_.get());
        journal_->SyncInBackground();
      }
      std::unique_ptr<RenameBatch> batch;
      if (spare_batches_.empty()) {
        batch = std::make_unique<RenameBatch>();
      } else {
        batch = std::move(spare_batches_.back());
        spare_batches_.pop_back();
      }
      batch->Job = job;
      batch->First = first;
      batch->Count = job->Count;
      batch->Generation = job->Generation;
      // Records written before, and taken again, are on the disk already.
      batch->JournalMark = announced ? journal_->Mark() : 0;
      ++job->Handed;
      ++handed_;
      renamer_->Hand(batch.release());
      if (job->Window != 0) return;  // one window at a time after a failure
    }
    FinishIfDone(job);
  }

  void FinishIfDone(FolderJob* job) {
    if (job->Finished || job->Plan->HasNext() || job->Handed > 0) return;
    job->Finished = true;
    // Records of changes planned once and not planned again (none, as every
    // file is planned to the end; kept for safety).
    for (std::size_t i = job->Count; i < job->Announced; ++i)
      if (job->Changes[i].Number != 0) journal_->ChangeFailed(job->Changes[i].Number);
    job->Announced = job->Count;
  }

  // The renames of [first, count) end as result.
  static void SettleRange(FolderJob* job,
                          std::size_t first,
                          std::size_t count,
                          QueuedChange::Outcome result,
                          const platform::Status& failure = {}) {
    for (std::size_t i = first; i < count; ++i) {
      if (job->Changes[i].Change.Action != PlanAction::Rename) continue;
      job->Changes[i].Result = result;
      job->Changes[i].Failure = failure;
    }
  }

  // Takes the renamer's answer for a batch. When a rename failed, the
  // changes planned after it, which assumed it, are taken back and planned
  // again, so that every file meets the folder as the window's commit pass
  // would leave it.
  void Settle(RenameBatch* answer) {
    std::unique_ptr<RenameBatch> batch(answer);
    --handed_;
    FolderJob* job = batch->Job;
    --job->Handed;
    FolderPlan& plan = *job->Plan;
    if (batch->Skipped) {
      // Planned on a change that failed: those changes are planned again.
    } else if (batch->NoJournal) {
      journal_failed_ = true;
      SettleRange(job, batch->First, batch->Count, QueuedChange::Outcome::NoJournal);
      job->Settled = std::max(job->Settled, batch->Count);
      // A folder planned a window at a time (after a refused rename) has
      // the rest of its files still to plan: they are planned now, none of
      // them made, so that the folder and those after it are reported.
      if (job->Handed == 0 && plan.HasNext()) PlanRest(job);
    } else if (!batch->FolderLost.Ok()) {
      // Nothing more is renamed there; the rest of the folder is not planned.
      Error("Ordner inzwischen verschoben oder ersetzt, nichts darin umbenannt: " + job->Shown);
      for (std::size_t i = batch->First; i < job->Count; ++i)
        if (job->Changes[i].Number != 0) journal_->ChangeFailed(job->Changes[i].Number);
      SettleRange(job, batch->First, job->Count, QueuedChange::Outcome::Failed, batch->FolderLost);
      while (plan.HasNext()) {
        if (job->Changes.size() == job->Count) job->Changes.emplace_back();
        QueuedChange& queued = job->Changes[job->Count++];
        plan.Next(&queued.Change);
        queued.Result =
            queued.Change.Action == PlanAction::Rename ? QueuedChange::Outcome::Failed : QueuedChange::Outcome::Planned;
        queued.Failure = batch->FolderLost;
        if (job->Count <= job->Announced && queued.Number != 0) journal_->ChangeFailed(queued.Number);
        queued.Number = 0;
      }
      job->Settled = job->Count;
    } else if (batch->FailedAt >= batch->Count) {
      SettleRange(job, batch->First, batch->Count, QueuedChange::Outcome::Made);
      job->Settled = std::max(job->Settled, batch->Count);
      // A window that went through: the next one is larger.
      if (job->Window != 0) {
        job->Window = std::min(job->Window * 2, kLargestWindow);
        if (job->Handed == 0 && plan.HasNext()) PlanRest(job);
      }
    } else {
      const std::size_t failed = batch->FailedAt;
      SettleRange(job, batch->First, failed, QueuedChange::Outcome::Made);
      QueuedChange& refused = job->Changes[failed];
      if (refused.Number != 0) journal_->ChangeFailed(refused.Number);
      refused.Number = 0;
      for (std::size_t j = job->Count - 1; j > failed; --j) plan.Rewind(job->Changes[j].Change);
      plan.Failed(refused.Change);
      refused.Result = QueuedChange::Outcome::Failed;
      refused.Failure = batch->Failure;
      job->Count = failed + 1;
      job->Settled = job->Count;
      // Batches handed after this one come back skipped; what follows is
      // planned again, a window at a time.
      ++job->Generation;
      job->Window = 1;
      if (plan.HasNext()) PlanRest(job);
    }
    spare_batches_.push_back(std::move(batch));
    FinishIfDone(job);
  }

  // Reports the folders at the front, in the order planned. The table of
  // the front folder gets the lines of its settled changes while the
  // renamer works on the rest, so that a wide folder's table is ready when
  // its last rename is made; JSON lines, which go out at once, wait for the
  // folder to finish, after any message about it.
  void ReportFinished() {
    while (!jobs_.empty()) {
      FolderJob* front = jobs_.front().get();
      const std::size_t ready = front->Finished ? front->Count : options_.Json ? 0 : front->Settled;
      // The folder's report begins with its first line, or at its end.
      if (front->Reported == 0 && (front->Finished || ready > 0)) {
        progress_.StartFolder();
        table_.Clear();
      }
      for (; front->Reported < ready; ++front->Reported) {
        const QueuedChange& queued = front->Changes[front->Reported];
        DescribeChange(queued.Change, &line_);
        if (queued.Result == QueuedChange::Outcome::Failed)
          MarkFailed(&line_, queued.Failure);
        else if (queued.Result == QueuedChange::Outcome::NoJournal)
          MarkNoJournal(&line_);
        Emit(queued.Change, front->JsonFolder);
      }
      if (!front->Finished) return;
      std::unique_ptr<FolderJob> job = std::move(jobs_.front());
      jobs_.pop_front();
      EndFolder(job->Shown);
      job->Folder.Close();
      spare_jobs_.push_back(std::move(job));
    }
  }

  // Waits for every batch handed to the renamer, and reports the folders.
  void Drain() {
    while (handed_ > 0) {
      Settle(renamer_->Finished());
      ReportFinished();
    }
    ReportFinished();
  }

  // One file's line, counted.
  void Emit(const PlannedChange& change, const std::string& json_folder) {
    Count(line_.Action);
    progress_.Step(change.Action == PlanAction::Copy || change.Action == PlanAction::CopyUnchanged ? change.Size : 0);
    if (options_.Json) {
      AppendJsonLine(out_.Buffer(), json_folder, change.OldName, change.NewName, line_, change.Cuts, change.OldNative);
      out_.Written();
    } else {
      table_.Add(ActionWord(line_.Action, !options_.Apply), change.OldName, change.NewName, line_);
    }
  }

  enum class CopyResult { Written, Failed, NoJournal };

  // Writes one planned copy, recorded first in the journal as what the plan
  // found it to be: a new file beside its source, or the source itself
  // rewritten (also where the new name is another spelling of the old one
  // on a file system that ignores case).
  CopyResult ApplyCopy(const PlannedChange& change,
                       const platform::Folder& folder,
                       std::int64_t journal_folder,
                       TaggedSource* source,
                       platform::Status* failure) {
    // The source's stamp lets undo prove that it still stands before the
    // copy goes again.
    const std::int64_t number =
        change.InPlace
            ? journal_->WillRewrite(journal_folder, change.OldName)
            : journal_->WillCopy(journal_folder,
                                 change.OldName,
                                 change.NewName,
                                 platform::StampOfFile(folder,
                                                       change.OldName,
                                                       folder.StableFileNumbers() ? platform::StampDepth::Identity
                                                                                  : platform::StampDepth::Sample));
    // The record is on the disk before the copy can be; the last copy's
    // result goes there with the next record or at the end of the run.
    if (!journal_->WaitOnDisk(journal_->Mark())) return CopyResult::NoJournal;
    const ChangeResult result = ExecuteChange(folder, change, source);
    if (result.Made) {
      if (!change.InPlace) {
        platform::FileStamp stamp = platform::StampOfFile(folder, change.NewName);
        stamp.Fingerprint = result.Fingerprint;
        journal_->Copied(number, stamp);
      }
      return CopyResult::Written;
    }
    journal_->ChangeFailed(number);
    *failure = result.Failure;
    return CopyResult::Failed;
  }

  void Count(ReportAction action) {
    switch (action) {
      case ReportAction::Rename:
        ++counts_.Renamed;
        break;
      case ReportAction::Copy:
        ++counts_.Copied;
        break;
      case ReportAction::Refused:
        ++counts_.Refused;
        break;
      case ReportAction::Failed:
        ++counts_.Failed;
        break;
      case ReportAction::Unchanged:
        ++counts_.Unchanged;
        break;
      case ReportAction::Delete:
      case ReportAction::Kept:
        break;
    }
  }

  const CliOptions& options_;
  const bool stdout_is_terminal_ = platform::IsTerminal(kOut);
  Output out_;
  // Reused from one file and folder to the next.
  PlannedChange change_;
  ReportLine line_;
  TextTable table_;
  Progress progress_;
  Counts counts_;
  platform::Folder state_;
  // Where the state folder is, and why it could not be made or opened
  // (not looked for: none is known).
  std::string state_path_;
  platform::Status state_failure_ = platform::Failure(platform::ErrorKind::NotFound);
  std::set<std::string> done_folders_;
  std::unique_ptr<JournalWriter> journal_;
  std::string journal_name_;
  bool journal_in_state_folder_ = false;
  std::unique_ptr<FolderPlan> plan_;
  // Applied renames: the folders planned and not reported yet, in order,
  // and how many of them the renamer holds.
  std::deque<std::unique_ptr<FolderJob>> jobs_;
  std::vector<std::unique_ptr<FolderJob>> spare_jobs_;
  std::vector<std::unique_ptr<RenameBatch>> spare_batches_;
  std::size_t handed_ = 0;  // batches at the renamer
  // Declared after the journal that it waits for, so that it stops first.
  std::unique_ptr<Renamer> renamer_;
  std::string journal_path_;
  bool journal_failed_ = false;
  bool journal_made_ = false;
  bool trouble_ = false;
};

}  // namespace

int RunCli(const std::vector<std::string>& arguments) {
  ResetOutputLost();
  const CliOptions options = ReadCliOptions(arguments);
  int status = kCliExitDone;
  switch (options.Action) {
    case CliAction::Usage:
      Error(options.Error);
      Write(kErr, "Hilfe: mp3tidy-cli --help\n");
      return kCliExitUsage;
    case CliAction::Help:
      Write(kOut, CliHelpText());
      break;
    case CliAction::Version:
      Write(kOut, CliVersionText());
      break;
    case CliAction::Undo:
      status = RunUndo(options);
      break;
    case CliAction::Journals:
      status = RunJournalList();
      break;
    case CliAction::Plan: {
      PlanRun run(options);
      status = run.Run();
      break;
    }
  }
  // A report that could not be written is a failure a script must see.
  return OutputLost() && status == kCliExitDone ? kCliExitSomeRefused : status;
}

}  // namespace mp3tidy
