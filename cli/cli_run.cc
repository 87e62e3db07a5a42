#include "cli/cli_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/cli_options.h"
#include "cli/journal.h"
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
// Renames planned and announced in the journal together: one write for
// this many renames.
constexpr std::size_t kRenameBatch = 64;

void Error(const std::string& message) { platform::WriteText(kErr, "mp3tidy-cli: " + message + "\n"); }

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
      platform::WriteText(kErr, "Journal: " + ValidUtf8(journal_->Path()) + "\n");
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
    // One plan serves every folder: its tables and the name chain's working
    // space keep their room from one folder to the next.
    if (!plan_) plan_ = std::make_unique<FolderPlan>(options_.Rename);
    FolderPlan& plan = *plan_;
    plan.Start();
    progress_.StartFolder(plan.FileList().size());
    const std::string json_folder = options_.Json ? JsonFolder(shown) : std::string();
    table_.Clear();
    bool folder_recorded = false;
    const bool copies = options_.Rename.DeleteTag == 1;
    if (options_.Apply && !copies) ApplyRenames(plan, absolute, json_folder, &folder_recorded);
    while (plan.HasNext()) {
      TaggedSource source;
      plan.Next(&change_, options_.Apply && copies ? &source : nullptr);
      DescribeChange(change_, &line_);
      if (options_.Apply && change_.Action != PlanAction::Unchanged && change_.Action != PlanAction::Refused) {
        if (!journal_failed_ && OpenJournal() && !folder_recorded) folder_recorded = journal_->BeginFolder(absolute);
        if (journal_failed_ || !journal_->Ok()) {
          // Without a record no change is made.
          journal_failed_ = true;
          line_.Action = "failed";
          line_.Reason = "no-journal";
          line_.Detail = "kein Journal";
        } else if (!ApplyCopy(change_, &source)) {
          plan.Failed(change_);
          line_.Action = "failed";
          line_.Reason = "failed";
          line_.Detail = "vom System verweigert oder Schreibfehler; die Datei bleibt, wie sie war";
        }
      }
      if (source.Opened) CloseTaggedSource(&source);
      Emit(change_, json_folder);
    }
    if (!table_.Empty()) {
      if (options_.Recursive || options_.Folders.size() > 1) out_.Add("Ordner " + ValidUtf8(shown) + ":\n");
      table_.AppendTo(out_.Buffer());
      out_.Written();
    }
    if (stdout_is_terminal_) {
      progress_.Clear();
      out_.Flush();
    }
    return plan.Subfolders();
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

  // The renames of a folder, a batch at a time: the batch is planned, its
  // renames announced in the journal in one write, then made in order. When
  // one fails, the changes planned after it, which assumed it, are taken
  // back (and marked failed in the journal, being not made) and planned
  // again, so that every file meets the folder as the window's commit pass
  // would leave it.
  void ApplyRenames(FolderPlan& plan,
                    const std::string& absolute,
                    const std::string& json_folder,
                    bool* folder_recorded) {
    while (plan.HasNext()) {
      std::size_t count = 0;
      bool any = false;
      while (count < kRenameBatch && plan.HasNext()) {
        if (batch_.size() == count) batch_.emplace_back();
        Batched& next = batch_[count++];
        plan.Next(&next.Change);
        next.Number = 0;
        if (next.Change.Action == PlanAction::Rename) {
          next.Stamp = platform::StampOfFile(next.Change.OldName);
          any = true;
        }
      }
      bool recorded = false;
      if (any && !journal_failed_ && OpenJournal()) {
        journal_->Hold();
        if (!*folder_recorded) *folder_recorded = journal_->BeginFolder(absolute);
        for (std::size_t i = 0; i < count; ++i) {
          Batched& b = batch_[i];
          if (b.Change.Action == PlanAction::Rename && b.Stamp.Found)
            b.Number = journal_->WillRename(b.Change.OldName, b.Change.NewName, b.Stamp);
        }
        journal_->Release();
        recorded = journal_->Ok();
        journal_failed_ = !recorded;
      }
      for (std::size_t i = 0; i < count; ++i) {
        Batched& b = batch_[i];
        DescribeChange(b.Change, &line_);
        if (b.Change.Action == PlanAction::Rename) {
          if (!recorded) {
            // Without a record no change is made.
            line_.Action = "failed";
            line_.Reason = "no-journal";
            line_.Detail = "kein Journal";
          } else if (b.Number == 0 || !platform::RenameNoReplace(b.Change.OldName, b.Change.NewName)) {
            if (b.Number != 0) journal_->ChangeFailed(b.Number);
            for (std::size_t j = count - 1; j > i; --j) {
              plan.Rewind(batch_[j].Change);
              if (batch_[j].Number != 0) journal_->ChangeFailed(batch_[j].Number);
            }
            count = i + 1;
            plan.Failed(b.Change);
            line_.Action = "failed";
            line_.Reason = "failed";
            line_.Detail = "vom System verweigert; die Datei bleibt, wie sie war";
          }
        }
        Emit(b.Change, json_folder);
      }
    }
  }

  // Writes one planned copy, recorded first in the journal.
  bool ApplyCopy(const PlannedChange& change, TaggedSource* source) {
    // The new name is the source itself: the file is rewritten in place.
    const platform::FileStamp target = platform::StampOfFile(change.NewName);
    const bool in_place = target.Found && target.Identity == platform::StampOfFile(change.OldName).Identity;
    const std::int64_t number =
        in_place ? journal_->WillRewrite(change.OldName) : journal_->WillCopy(change.OldName, change.NewName);
    if (WriteTagFreeCopy(*source, change.NewName) == CopyOutcome::Written) {
      if (!in_place) journal_->Copied(number, platform::StampOfFile(change.NewName));
      return true;
    }
    journal_->ChangeFailed(number);
    return false;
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
  struct Batched {
    PlannedChange Change;
    platform::FileStamp Stamp;
    std::int64_t Number = 0;  // in the journal; 0 when not announced
  };
  std::vector<Batched> batch_;
  PlannedChange change_;
  ReportLine line_;
  TextTable table_;
  Progress progress_;
  Counts counts_;
  std::unique_ptr<JournalWriter> journal_;
  std::unique_ptr<FolderPlan> plan_;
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
