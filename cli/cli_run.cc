#include "cli/cli_run.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

#include "cli/cli_options.h"
#include "cli/journal.h"
#include "cli/renamer.h"
#include "cli/report.h"
#include "plan/plan.h"
#include "platform/cli_files.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/start.h"
#include "tags/tag_free_copy.h"

namespace mp3tidy {
namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;
// Output is handed to the system in pieces of this size at least, or at
// each folder's end.
constexpr std::size_t kOutputPiece = 64 * 1024;
// How far the planning of an applied run may run ahead of its renames:
// enough folders and changes to keep the renamer and the journal's disk
// busy, few enough that memory does not grow with the collection.
constexpr std::size_t kFoldersAhead = 16;
constexpr std::size_t kChangesAhead = 4096;

// Messages name folders and files, which may hold control characters.
// A change that was not made: refused by the system, or not made for want
// of a journal record on the disk.
void MarkFailed(ReportLine* line, const char* detail) {
  line->Action = "failed";
  line->Reason = "failed";
  line->Detail = detail;
}
void MarkNoJournal(ReportLine* line) {
  line->Action = "failed";
  line->Reason = "no-journal";
  line->Detail = "kein Journal";
}

void Error(const std::string& message) { platform::WriteText(kErr, "mp3tidy-cli: " + ShownText(message) + "\n"); }

// Standard output, gathered into large writes.
class Output {
 public:
  ~Output() { Flush(); }
  void Add(const std::string& text) {
    buffer_ += text;
    Written();
  }
  // Appending straight into the buffer, then Written().
  std::string* Buffer() { return &buffer_; }
  void Written() {
    if (buffer_.size() >= kOutputPiece) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    platform::WriteText(kOut, buffer_);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

// Files, bytes and time left on standard error, when it is a terminal.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown) {}
  ~Progress() { Clear(); }
  void StartFolder(std::size_t files) {
    folder_files_ = files;
    folder_done_ = 0;
    folder_start_ = platform::MonotonicSeconds();
    ++folders_;
  }
  void Step(std::int64_t bytes) {
    ++folder_done_;
    ++files_;
    bytes_ += bytes;
    if (!shown_) return;
    const double now = platform::MonotonicSeconds();
    if (now - last_ < 0.1) return;
    last_ = now;
    constexpr int kBar = 24;
    const double part = folder_files_ == 0 ? 1.0 : static_cast<double>(folder_done_) / folder_files_;
    const int filled = static_cast<int>(part * kBar);
    const double spent = now - folder_start_;
    const double left = part > 0 ? spent / part - spent : 0;
    char line[200];
    // The bar and the time left are the current folder's; the files and
    // bytes count the whole run.
    std::snprintf(line,
                  sizeof line,
                  "\r[%s%s] %zu/%zu, noch %d:%02d; bisher %zu Dateien in %zu Ordnern, %.1f MB  ",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(kBar - filled), '.').c_str(),
                  folder_done_,
                  folder_files_,
                  static_cast<int>(left) / 60,
                  static_cast<int>(left) % 60,
                  files_,
                  folders_,
                  static_cast<double>(bytes_) / 1e6);
    platform::WriteText(kErr, line);
    drawn_ = true;
  }
  void Clear() {
    if (drawn_) platform::WriteText(kErr, "\r\033[K");
    drawn_ = false;
  }
  std::size_t Folders() const { return folders_; }

 private:
  bool shown_;
  bool drawn_ = false;
  double last_ = 0;
  double folder_start_ = 0;
  std::size_t folder_files_ = 0, folder_done_ = 0, files_ = 0, folders_ = 0;
  std::int64_t bytes_ = 0;
};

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

class PlanRun {
 public:
  explicit PlanRun(const CliOptions& options)
      : options_(options), progress_(options.Progress && platform::IsTerminal(kErr)) {}

  int Run() {
    const std::string start = platform::CurrentFolderPath();
    // The journal is made at the first change, in whatever folder that is:
    // a path given relative to where the program started is made absolute.
    journal_path_ = options_.Journal;
    if (!journal_path_.empty() && !platform::IsAbsolutePath(journal_path_))
      journal_path_ = platform::JoinPath(start, journal_path_);
    // Every folder is checked before anything is done.
    for (const std::string& folder : options_.Folders) {
      if (platform::KindOfPath(folder) != platform::PathKind::Folder) {
        Error("Ordner nicht gefunden: " + folder);
        return kCliExitUsage;
      }
    }
    for (const std::string& folder : options_.Folders) {
      if (!platform::EnterFolder(start) || !platform::EnterFolder(folder)) {
        Error("Ordner nicht zu öffnen: " + folder);
        trouble_ = true;
        continue;
      }
      const std::string absolute = platform::CurrentFolderPath();
      if (options_.Recursive)
        Walk(folder, absolute);
      else
        DoFolder(folder, absolute);
    }
    Drain();
    platform::EnterFolder(start);
    progress_.Clear();
    out_.Flush();
    const std::string summary = Summary(counts_, !options_.Apply, options_.Rename.DeleteTag == 1, progress_.Folders());
    if (options_.Json)
      platform::WriteText(kErr, summary);
    else
      platform::WriteText(kOut, summary);
    if (journal_) {
      journal_->Sync();
      if (!journal_->Ok()) {
        Error("Das Journal konnte nicht vollständig geschrieben werden: " + journal_->Path());
        trouble_ = true;
      }
      platform::WriteText(kErr, "Journal: " + ShownText(journal_->Path()) + "\n");
    }
    if (journal_failed_) return kCliExitSomeRefused;
    return trouble_ || counts_.Refused > 0 || counts_.Failed > 0 ? kCliExitSomeRefused : kCliExitDone;
  }

 private:
  // Each folder on its own, parents before their subfolders, subfolders in
  // byte order; no links followed, and no other file system entered unless
  // asked.
  void Walk(const std::string& shown, const std::string& absolute) {
    std::uint64_t volume = 0;
    if (!platform::FolderVolume(absolute, &volume)) return;
    struct Pending {
      std::string Shown, Absolute;
    };
    std::vector<Pending> stack{{shown, absolute}};
    while (!stack.empty()) {
      const Pending folder = stack.back();
      stack.pop_back();
      if (!platform::EnterFolder(folder.Absolute)) {
        Error("Ordner nicht zu öffnen: " + folder.Shown);
        trouble_ = true;
        continue;
      }
      // The folder's own scan names its subfolders.
      const std::vector<std::string> subfolders = DoFolder(folder.Shown, folder.Absolute);
      for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
        const std::string path = platform::JoinPath(folder.Absolute, *it);
        std::uint64_t its_volume = 0;
        if (!platform::FolderVolume(path, &its_volume)) continue;
        if (its_volume != volume && !options_.CrossFilesystems) continue;
        stack.push_back({platform::JoinPath(folder.Shown, *it), path});
      }
    }
  }

  bool OpenJournal() {
    if (journal_) return journal_->Ok();
    journal_ = std::make_unique<JournalWriter>();
    std::string path = journal_path_;
    if (path.empty()) {
      const std::string state = platform::StateFolder();
      if (!state.empty()) path = NewJournalPath(state);
    }
    if (path.empty() || !journal_->Create(path)) {
      Error("Das Journal kann nicht angelegt werden" + (path.empty() ? std::string() : ": " + path) +
            "; es wird nichts geändert");
      journal_failed_ = true;
      return false;
    }
    return true;
  }

  // Plans and, with --apply, makes the changes of the current folder;
  // returns its subfolders.
  std::vector<std::string> DoFolder(const std::string& shown, const std::string& absolute) {
    if (options_.Apply && options_.Rename.DeleteTag != 1) return QueueFolder(shown, absolute);
    // One plan serves every folder: its tables and the name chain's working
    // space keep their room from one folder to the next.
    if (!plan_) plan_ = std::make_unique<FolderPlan>(options_.Rename);
    FolderPlan& plan = *plan_;
    plan.Start();
    progress_.StartFolder(plan.FileList().size());
    const std::string json_folder = options_.Json ? JsonFolder(shown) : std::string();
    table_.Clear();
    while (plan.HasNext()) {
      TaggedSource source;
      plan.Next(&change_, options_.Apply ? &source : nullptr);
      DescribeChange(change_, &line_);
      if (options_.Apply && change_.Action != PlanAction::Unchanged && change_.Action != PlanAction::Refused) {
        if (!journal_failed_ && OpenJournal()) journal_->BeginFolder(absolute);
        const CopyResult result =
            journal_failed_ || !journal_->Ok() ? CopyResult::NoJournal : ApplyCopy(change_, &source);
        if (result == CopyResult::NoJournal) {
          // Without a record on the disk no change is made.
          journal_failed_ = true;
          MarkNoJournal(&line_);
        } else if (result == CopyResult::Failed) {
          plan.Failed(change_);
          MarkFailed(&line_, "vom System verweigert oder Schreibfehler; die Datei bleibt, wie sie war");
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
      table_.AppendTo(out_.Buffer());
      out_.Written();
    }
    if (stdout_is_terminal_) {
      progress_.Clear();
      out_.Flush();
    }
  }

  // Applied renames (see cli/renamer.h): plans the current folder, announces
  // its renames in the journal and hands them to the renamer; reports the
  // folders whose renames are done, in the order they were planned; returns
  // the folder's subfolders.
  std::vector<std::string> QueueFolder(const std::string& shown, const std::string& absolute) {
    std::unique_ptr<FolderJob> job;
    if (spare_jobs_.empty()) {
      job = std::make_unique<FolderJob>();
      job->Plan = std::make_unique<FolderPlan>(options_.Rename);
    } else {
      job = std::move(spare_jobs_.back());
      spare_jobs_.pop_back();
    }
    job->Shown = shown;
    job->Absolute = absolute;
    job->JsonFolder = options_.Json ? JsonFolder(shown) : std::string();
    job->Count = 0;
    job->Finished = false;
    job->Plan->Start();
    std::vector<std::string> subfolders = job->Plan->Subfolders();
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

  // Plans the files of the job's folder from the first not planned yet
  // (the current folder), announces their renames and hands them on.
  void PlanRest(FolderJob* job) {
    FolderPlan& plan = *job->Plan;
    job->First = job->Count;
    bool any = false;
    while (plan.HasNext()) {
      if (job->Changes.size() == job->Count) job->Changes.emplace_back();
      QueuedChange& queued = job->Changes[job->Count++];
      plan.Next(&queued.Change);
      queued.Number = 0;
      queued.Result = QueuedChange::Outcome::Planned;
      if (queued.Change.Action == PlanAction::Rename) {
        // The identity goes into the record before the rename, which keeps it.
        queued.Stamp = platform::StampOfFile(queued.Change.OldName);
        any = true;
      }
    }
    if (!any) {
      job->Finished = true;
      return;
    }
    if (!journal_failed_ && OpenJournal()) {
      journal_->Hold();
      journal_->BeginFolder(job->Absolute);
      for (std::size_t i = job->First; i < job->Count; ++i) {
        QueuedChange& queued = job->Changes[i];
        if (queued.Change.Action == PlanAction::Rename && queued.Stamp.Found)
          queued.Number = journal_->WillRename(queued.Change.OldName, queued.Change.NewName, queued.Stamp);
      }
      journal_->Release();
      journal_failed_ = !journal_->Ok();
    }
    if (journal_failed_) {
      // Without a record no change is made.
      SettleAll(job, QueuedChange::Outcome::NoJournal);
      return;
    }
    if (!renamer_) {
      renamer_ = std::make_unique<Renamer>(journal_.get());
      if (renamer_->InBackground()) journal_->SyncInBackground();
    }
    job->JournalMark = journal_->Mark();
    ++handed_;
    renamer_->Hand(job);
  }

  // The renames from job->First on end as result.
  static void SettleAll(FolderJob* job, QueuedChange::Outcome result) {
    for (std::size_t i = job->First; i < job->Count; ++i)
      if (job->Changes[i].Change.Action == PlanAction::Rename) job->Changes[i].Result = result;
    job->Finished = true;
  }

  // Takes the renamer's answer for a job. When a rename failed, the changes
  // planned after it, which assumed it, are taken back (and marked failed
  // in the journal, being not made) and planned again, so that every file
  // meets the folder as the window's commit pass would leave it.
  void Settle(FolderJob* job) {
    --handed_;
    if (job->NoJournal) {
      journal_failed_ = true;
      SettleAll(job, QueuedChange::Outcome::NoJournal);
      return;
    }
    const std::size_t failed = job->FailedAt;
    for (std::size_t i = job->First; i < failed; ++i)
      if (job->Changes[i].Change.Action == PlanAction::Rename) job->Changes[i].Result = QueuedChange::Outcome::Made;
    if (failed >= job->Count) {
      job->Finished = true;
      return;
    }
    FolderPlan& plan = *job->Plan;
    QueuedChange& refused = job->Changes[failed];
    if (refused.Number != 0) journal_->ChangeFailed(refused.Number);
    for (std::size_t j = job->Count - 1; j > failed; --j) {
      plan.Rewind(job->Changes[j].Change);
      if (job->Changes[j].Number != 0) journal_->ChangeFailed(job->Changes[j].Number);
    }
    plan.Failed(refused.Change);
    refused.Result = QueuedChange::Outcome::Failed;
    job->Count = failed + 1;
    // The identities of the files planned again are taken in their folder.
    platform::EnterFolder(job->Absolute);
    PlanRest(job);
  }

  // Reports the finished folders at the front, in the order planned.
  void ReportFinished() {
    while (!jobs_.empty() && jobs_.front()->Finished) {
      std::unique_ptr<FolderJob> job = std::move(jobs_.front());
      jobs_.pop_front();
      progress_.StartFolder(job->Count);
      table_.Clear();
      for (std::size_t i = 0; i < job->Count; ++i) {
        const QueuedChange& queued = job->Changes[i];
        DescribeChange(queued.Change, &line_);
        if (queued.Result == QueuedChange::Outcome::Failed)
          MarkFailed(&line_, "vom System verweigert; die Datei bleibt, wie sie war");
        else if (queued.Result == QueuedChange::Outcome::NoJournal)
          MarkNoJournal(&line_);
        Emit(queued.Change, job->JsonFolder);
      }
      EndFolder(job->Shown);
      spare_jobs_.push_back(std::move(job));
    }
  }

  // Waits for every folder handed to the renamer, and reports them.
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
      AppendJsonLine(out_.Buffer(), json_folder, change.OldName, change.NewName, line_, change.Cuts);
      out_.Written();
    } else {
      table_.Add(ActionWord(line_.Action, !options_.Apply), change.OldName, change.NewName, line_);
    }
  }

  enum class CopyResult { Written, Failed, NoJournal };

  // Writes one planned copy, recorded first in the journal.
  CopyResult ApplyCopy(const PlannedChange& change, TaggedSource* source) {
    // The new name is the source itself: the file is rewritten in place.
    const platform::FileStamp target = platform::StampOfFile(change.NewName);
    const bool in_place = target.Found && target.Identity == platform::StampOfFile(change.OldName).Identity;
    const std::int64_t number =
        in_place ? journal_->WillRewrite(change.OldName) : journal_->WillCopy(change.OldName, change.NewName);
    // The record is on the disk before the copy can be; the last copy's
    // result goes there with the next record or at the end of the run.
    if (!journal_->WaitOnDisk(journal_->Mark())) return CopyResult::NoJournal;
    if (WriteTagFreeCopy(*source, change.NewName) == CopyOutcome::Written) {
      if (!in_place) journal_->Copied(number, platform::StampOfFile(change.NewName));
      return CopyResult::Written;
    }
    journal_->ChangeFailed(number);
    return CopyResult::Failed;
  }

  void Count(std::string_view action) {
    if (action == "rename") ++counts_.Renamed;
    if (action == "copy") ++counts_.Copied;
    if (action == "refused") ++counts_.Refused;
    if (action == "failed") ++counts_.Failed;
    if (action == "unchanged") ++counts_.Unchanged;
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
  std::unique_ptr<JournalWriter> journal_;
  std::unique_ptr<FolderPlan> plan_;
  // Applied renames: the folders planned and not reported yet, in order,
  // and how many of them the renamer holds.
  std::deque<std::unique_ptr<FolderJob>> jobs_;
  std::vector<std::unique_ptr<FolderJob>> spare_jobs_;
  std::size_t handed_ = 0;
  // Declared after the journal that it waits for, so that it stops first.
  std::unique_ptr<Renamer> renamer_;
  std::string journal_path_;
  bool journal_failed_ = false;
  bool trouble_ = false;
};

bool SameStamp(const platform::FileStamp& a, const platform::FileStamp& b) {
  return a.Found && b.Found && a.Identity == b.Identity && a.Size == b.Size && a.Modified == b.Modified;
}

// Takes a journal back, last change first.
int RunUndo(const CliOptions& options) {
  std::string path = options.UndoJournal;
  if (path.empty()) {
    const std::string state = platform::StateFolder();
    if (!state.empty()) path = LastJournalPath(state);
    if (path.empty()) {
      Error("Kein Journal gefunden");
      return kCliExitUsage;
    }
  }
  std::vector<JournalEntry> entries;
  if (!ReadJournal(path, &entries)) {
    Error("Kein lesbares Journal: " + path);
    return kCliExitUsage;
  }
  JournalWriter marks;
  if (options.Apply && !marks.Continue(path)) {
    Error("Das Journal kann nicht fortgeschrieben werden: " + path);
    return kCliExitUsage;
  }
  const bool dry_run = !options.Apply;
  const std::string start = platform::CurrentFolderPath();
  Output out;
  std::size_t undone = 0, kept = 0, nothing = 0;
  std::string folder_entered;
  TextTable table;
  const std::vector<CutBlock> no_cuts;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const JournalEntry& entry = *it;
    ReportLine line;
    // Undoing goes from the new name back to the old one.
    Text from = entry.NewName;
    Text to = entry.OldName;
    // The change taken back (or, in a dry run, found possible), or not.
    const auto take_back = [&](bool done, const char* action) {
      if (done) {
        line.Action = action;
        if (!dry_run) marks.Undone(entry.Number);
        ++undone;
      } else {
        line.Action = "failed";
        line.Reason = "failed";
        ++kept;
      }
    };
    const auto keep = [&](const char* reason, const std::string& detail) {
      line.Action = "kept";
      line.Reason = reason;
      line.Detail = detail;
    };
    if (entry.Failed) {
      continue;  // nothing was changed
    } else if (entry.Undone) {
      line.Action = "unchanged";
      line.Detail = "schon rückgängig gemacht";
      ++nothing;
    } else if (entry.Kind == JournalKind::Rewrite) {
      keep("rewritten", "ohne Tags neu geschrieben; das lässt sich nicht zurücknehmen");
      ++kept;
    } else if (entry.Kind == JournalKind::Copy && !entry.Completed) {
      keep("unconfirmed", "Kopie nicht bestätigt (Lauf abgebrochen); bleibt, wie sie ist");
      ++kept;
    } else if (folder_entered != entry.Folder && !platform::EnterFolder(entry.Folder)) {
      keep("folder-missing", "Ordner nicht zu öffnen");
      ++kept;
    } else {
      folder_entered = entry.Folder;
      const platform::FileStamp now = platform::StampOfFile(entry.NewName);
      if (entry.Kind == JournalKind::Rename) {
        const platform::FileStamp at_old = platform::StampOfFile(entry.OldName);
        if (!SameStamp(now, entry.Result)) {
          if (SameStamp(at_old, entry.Result)) {
            line.Action = "unchanged";
            line.Detail = "trägt schon den alten Namen";
            ++nothing;
          } else {
            keep("changed", "nicht mehr die Datei des Journals (umbenannt, geändert oder ersetzt)");
            ++kept;
          }
        } else if (platform::NameExists(entry.OldName) && at_old.Identity != now.Identity) {
          keep("name-taken", "der alte Name ist inzwischen belegt");
          ++kept;
        } else {
          take_back(dry_run || platform::RenameNoReplace(entry.NewName, entry.OldName), "rename");
        }
      } else {
        to.clear();
        if (!SameStamp(now, entry.Result)) {
          keep("changed", "nicht mehr die Kopie des Journals (umbenannt, geändert oder ersetzt)");
          ++kept;
        } else {
          line.Detail = "Kopie ohne Tags";
          take_back(dry_run || platform::RemovePlainFile(entry.NewName), "delete");
        }
      }
    }
    if (options.Json) {
      AppendJsonLine(out.Buffer(), JsonFolder(entry.Folder), from, to, line, no_cuts);
      out.Written();
    } else {
      table.Add(ActionWord(line.Action, dry_run), from, to, line);
    }
  }
  table.AppendTo(out.Buffer());
  out.Flush();
  platform::EnterFolder(start);
  std::string summary = (dry_run ? "Probelauf, nichts geändert: " + std::to_string(undone) + " zurückzunehmen, "
                                 : std::to_string(undone) + " zurückgenommen, ") +
                        std::to_string(kept) + " bleiben, " + std::to_string(nothing) + " ohne Änderung\n";
  platform::WriteText(options.Json ? kErr : kOut, summary);
  if (!dry_run && !marks.Ok()) Error("Das Journal konnte nicht fortgeschrieben werden: " + path);
  return kept > 0 ? kCliExitSomeRefused : kCliExitDone;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments) {
  const CliOptions options = ReadCliOptions(arguments);
  switch (options.Action) {
    case CliAction::Usage:
      Error(options.Error);
      platform::WriteText(kErr, "Hilfe: mp3tidy-cli --help\n");
      return kCliExitUsage;
    case CliAction::Help:
      platform::WriteText(kOut, CliHelpText());
      return kCliExitDone;
    case CliAction::Version:
      platform::WriteText(kOut, CliVersionText());
      return kCliExitDone;
    case CliAction::Undo:
      return RunUndo(options);
    case CliAction::Plan:
      break;
  }
  PlanRun run(options);
  return run.Run();
}

}  // namespace mp3tidy
