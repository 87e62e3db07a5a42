// SPDX-License-Identifier: MIT
// Undo: a journal taken back, last change first, touching only what the
// journal proves the run made: a renamed file that is still the file
// recorded (its number where the file system keeps numbers, and its size,
// time and, where recorded, fingerprint), a copy whose content is still the
// content written, while its source still stands under its own name as
// the file it was copied from. Everything else stays, with the reason.
#include "cli/undo.h"

#include <algorithm>
#include <vector>

#include "cli/console.h"
#include "cli/journal.h"
#include "cli/report.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/start.h"
#include "platform/state_files.h"
#include "text/cp1252.h"

namespace mp3tidy {
namespace {

// Undo marks gathered before they are handed to the system; they reach the
// disk together at the end: a mark lost to a crash only makes the next
// undo find the file under its old name already.
constexpr int kMarksPerWrite = 512;

constexpr const char* kNotSafe =
    "Der Ordner der Journale ist nicht sicher (ein Link, nicht Ihrer, oder für andere beschreibbar): ";
constexpr const char* kNoJournal =
    "Kein Journal gefunden; Läufe des Fensterprogramms (mp3tidy) werden nicht aufgezeichnet";

// The journals of the state folder, oldest first.
std::vector<std::string> JournalNames(const platform::Folder& state) {
  std::vector<std::string> names;
  platform::ListPlainFiles(state, &names);
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& name) { return !IsJournalName(name); }),
              names.end());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the state folder to read journals from, never making it; *found
// says whether there is one. Returns an exit status when it is not safe
// (said), or -1 to go on.
int OpenJournalFolder(platform::Folder* state, bool* found) {
  std::string path;
  const platform::Status opened = platform::OpenStateFolder(false, state, &path);
  if (opened.Kind == platform::ErrorKind::NotOwn) {
    Error(kNotSafe + path);
    return kCliExitUsage;
  }
  *found = opened.Ok();
  return -1;
}

// The newest journal of the state folder that has not been undone; its
// path in *path. Returns an exit status, or -1 to go on.
int FindLastJournal(std::string* path) {
  platform::Folder state;
  bool found = false;
  if (const int status = OpenJournalFolder(&state, &found); status >= 0) return status;
  if (!found) {
    Error(kNoJournal);
    return kCliExitUsage;
  }
  const std::vector<std::string> names = JournalNames(state);
  if (names.empty()) {
    Error(kNoJournal);
    return kCliExitUsage;
  }
  std::size_t earlier_form = 0;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    platform::InputFile file;
    const platform::Status own = platform::OpenOwnFileIn(state, *it, &file);
    if (!own.Ok()) {
      Error("Das Journal ist nicht Ihres oder für andere beschreibbar; es wird nicht benutzt: " +
            platform::JoinPath(state.Path(), *it));
      return kCliExitUsage;
    }
    const JournalSummary summary = SummarizeJournal(file, *it);
    platform::CloseInputFile(&file);
    if (summary.EarlierForm) {
      ++earlier_form;
    } else if (!summary.Undone) {
      *path = platform::JoinPath(state.Path(), *it);
      return -1;
    }
  }
  if (earlier_form == names.size()) {
    Error("Kein Journal, das sich zurücknehmen lässt: nur Journale einer früheren Fassung (mp3tidy-cli --journals)");
    return kCliExitUsage;
  }
  Write(kErr, "Nichts mehr zurückzunehmen: jedes Journal ist schon zurückgenommen (mp3tidy-cli --journals)\n");
  return kCliExitDone;
}

// The report of damaged and missing records; true when there is any.
bool ReportDamage(const JournalReader& reader) {
  for (const JournalDamage& damage : reader.Damage()) {
    std::string what;
    if (damage.Missing) {
      what = damage.First == damage.Last
                 ? "Eintrag " + std::to_string(damage.First) + " fehlt"
                 : "Einträge " + std::to_string(damage.First) + " bis " + std::to_string(damage.Last) + " fehlen";
    } else {
      what = "Eintrag " + std::to_string(damage.First) + " ist beschädigt: \"" + damage.Text + "\"";
    }
    Error("Journal: " + what + "; was er festhält, wird nicht zurückgenommen");
  }
  std::int64_t listed = 0;
  for (const JournalDamage& damage : reader.Damage()) listed += damage.Last - damage.First + 1;
  if (reader.DamagedRecords() > listed)
    Error("Journal: " + std::to_string(reader.DamagedRecords() - listed) + " weitere Einträge beschädigt oder fehlend");
  return reader.DamagedRecords() > 0;
}

class Undo {
 public:
  explicit Undo(const CliOptions& options)
      : options_(options), dry_run_(!options.Apply), progress_(ShowProgress(options)) {
    table_.SetColumns(OutputColumns());
  }

  int Run() {
    std::string path = options_.UndoJournal;
    if (path.empty()) {
      if (const int status = FindLastJournal(&path); status >= 0) return status;
    }
    const platform::Status opened = reader_.Open(path);
    if (opened.Kind == platform::ErrorKind::NotOwn) {
      Error("Das Journal ist nicht Ihres oder für andere beschreibbar; es wird nicht benutzt: " + path);
      return kCliExitUsage;
    }
    if (opened.Kind == platform::ErrorKind::NotSupported) {
      Error(
          "Das Journal stammt von einer früheren Fassung von mp3tidy-cli, deren Journale nicht belegen, was ein "
          "Lauf gemacht hat; es wird nicht zurückgenommen: " +
          path);
      return kCliExitUsage;
    }
    if (!opened.Ok() || !reader_.Check()) {
      Error("Kein lesbares Journal: " + path +
            (opened.Kind == platform::ErrorKind::Damaged || opened.Ok() ? std::string() : " (" + Reason(opened) + ")"));
      return kCliExitUsage;
    }
    const std::string when = reader_.StartTime().size() == 20
                                 ? reader_.StartTime().substr(0, 10) + " " + reader_.StartTime().substr(11, 8) + " UTC"
                                 : "unbekannt";
    Write(kErr, "Journal: " + ShownText(path) + " (Lauf vom " + when + ")\n");
    const bool damaged = ReportDamage(reader_);
    if (reader_.CutOff())
      Error(
          "Das Journal endet mitten in einem Eintrag (der Lauf wurde abgebrochen); zurückgenommen wird, was es "
          "vollständig festhält");
    if (!dry_run_) {
      const platform::Status continued = marks_.Continue(path, reader_.NextRecord(), reader_.WholeLength());
      if (continued.Kind == platform::ErrorKind::InUse) {
        Error("Das Journal wird gerade von einem anderen Lauf benutzt: " + path);
        return kCliExitUsage;
      }
      if (!continued.Ok()) {
        Error("Das Journal kann nicht fortgeschrieben werden: " + path + " (" + Reason(continued) + ")");
        return kCliExitUsage;
      }
      marks_.Hold();
    }
    progress_.SetTotal(static_cast<std::size_t>(reader_.Changes()));
    reader_.ForEachChangeBackwards([this](const JournalEntry& entry) {
      TakeBack(entry);
      return true;
    });
    EndFolder();
    progress_.Clear();
    out_.Flush();
    const std::string summary =
        (dry_run_ ? "Probelauf, nichts geändert: " + std::to_string(undone_) + " zurückzunehmen, "
                  : std::to_string(undone_) + " zurückgenommen, ") +
        std::to_string(kept_) + " bleiben, " + std::to_string(nothing_) + " ohne Änderung" +
        (failed_ > 0 ? ", " + std::to_string(failed_) + " fehlgeschlagen" : "") + "\n";
    Write(options_.Json ? kErr : kOut, summary);
    if (dry_run_ && undone_ > 0)
      Write(options_.Json ? kErr : kOut, "Ausführen: " + CommandLine({"--undo", path, "--apply"}) + "\n");
    if (!dry_run_) {
      // Undone as far as it goes: a next undo steps back to the journal
      // before this one. Not after a failure, which another try may mend.
      if (failed_ == 0) marks_.UndoEnded(static_cast<std::int64_t>(undone_), static_cast<std::int64_t>(kept_));
      marks_.Release();
      marks_.Sync();
      if (!marks_.Ok()) {
        Error("Das Journal konnte nicht fortgeschrieben werden: " + path + " (" + Reason(marks_.Failure()) + ")");
        return kCliExitSomeRefused;
      }
    }
    return kept_ > 0 || failed_ > 0 || damaged ? kCliExitSomeRefused : kCliExitDone;
  }

 private:
  // The folder of the entries that follow: opened once for all of them.
  void EnterFolder(std::int64_t number) {
    EndFolder();
    folder_number_ = number;
    folder_.Close();
    folder_problem_.clear();
    const JournalFolder& recorded = reader_.FolderOf(number);
    shown_folder_ = recorded.Path;
    if (!recorded.Known) {
      folder_problem_ = "Ordner unbekannt: sein Eintrag im Journal ist beschädigt";
      shown_folder_ = "?";
      return;
    }
    const platform::Status opened = folder_.OpenNoLink(recorded.Path);
    if (!opened.Ok()) {
      folder_problem_ = "Ordner nicht zu öffnen (" + Reason(opened) + ")";
      return;
    }
    // Numbers tell only where the file system keeps them, then and now.
    if (!recorded.StableNumbers) folder_.NoteUnstableFileNumbers();
    if (folder_.StableFileNumbers() && folder_.Identity() != recorded.Identity) {
      folder_problem_ = "nicht mehr der Ordner des Journals (ersetzt oder verschoben)";
      folder_.Close();
    }
  }

  void EndFolder() {
    if (table_.Empty()) return;
    if (reader_.Folders() > 1) out_.Add("Ordner " + ShownText(shown_folder_) + ":\n");
    table_.AppendTo(out_.Buffer(), [this] { out_.Written(); });
    out_.Written();
    table_.Clear();
  }

  void Keep(ReportLine* line, const char* reason, const std::string& detail) {
    line->Action = ReportAction::Kept;
    line->Reason = reason;
    line->Detail = detail;
    ++kept_;
  }

  // The change taken back (or, in a dry run, found possible), or not.
  void Done(ReportLine* line, const JournalEntry& entry, const platform::Status& status, ReportAction action) {
    if (status.Ok()) {
      line->Action = action;
      if (!dry_run_) {
        marks_.Undone(entry.Number);
        if (++marks_pending_ == kMarksPerWrite) {
          marks_.Release();
          marks_.Hold();
          marks_pending_ = 0;
        }
      }
      ++undone_;
    } else {
      line->Action = ReportAction::Failed;
      line->Reason = "failed";
      line->Detail = Reason(status);
      ++failed_;
    }
  }

  platform::StampDepth Depth(const platform::FileStamp& recorded) const {
    return recorded.Fingerprint != 0 ? platform::StampDepth::Sample : platform::StampDepth::Identity;
  }

  void TakeBack(const JournalEntry& entry) {
    if (entry.Failed) return;  // nothing was changed
    progress_.Step(0);
    if (entry.Folder != folder_number_) EnterFolder(entry.Folder);
    ReportLine line;
    // Undoing goes from the new name back to the old one.
    Text from = entry.NewName;
    Text to = entry.OldName;
    if (entry.Undone) {
      line.Action = ReportAction::Unchanged;
      line.Detail = "schon rückgängig gemacht";
      ++nothing_;
    } else if (entry.Kind == JournalKind::Rewrite) {
      Keep(&line, "rewritten", "ohne Tags neu geschrieben; das lässt sich nicht zurücknehmen");
    } else if (entry.Kind == JournalKind::Copy && !entry.Completed) {
      Keep(&line, "unconfirmed", "Kopie nicht bestätigt (Lauf abgebrochen); bleibt, wie sie ist");
    } else if (!folder_problem_.empty()) {
      Keep(&line, "folder-missing", folder_problem_);
    } else if (entry.Kind == JournalKind::Rename) {
      TakeBackRename(entry, &line);
    } else {
      to.clear();
      TakeBackCopy(entry, &line);
    }
    if (options_.Json) {
      AppendJsonLine(out_.Buffer(), JsonFolder(shown_folder_), from, to, line, no_cuts_);
      out_.Written();
    } else {
      table_.Add(ActionWord(line.Action, dry_run_), from, to, line);
    }
  }

  void TakeBackRename(const JournalEntry& entry, ReportLine* line) {
    const platform::FileStamp now = platform::StampOfFile(folder_, entry.NewName, Depth(entry.Result));
    if (!platform::SameFile(folder_, entry.Result, now)) {
      const platform::FileStamp at_old = platform::StampOfFile(folder_, entry.OldName, Depth(entry.Result));
      if (platform::SameFile(folder_, entry.Result, at_old)) {
        line->Action = ReportAction::Unchanged;
        line->Detail = "trägt schon den alten Namen";
        ++nothing_;
      } else {
        Keep(line, "changed", "nicht mehr die Datei des Journals (umbenannt, geändert oder ersetzt)");
      }
      return;
    }
    // The old name is free, or only another spelling of the file itself (a
    // change of case on a file system that ignores case).
    if (platform::NameExists(folder_, entry.OldName) &&
        !platform::IsOtherSpelling(folder_, entry.OldName, entry.NewName)) {
      const platform::FileStamp at_old = platform::StampOfFile(folder_, entry.OldName);
      if (!folder_.StableFileNumbers() || !at_old.Found || at_old.Identity != now.Identity) {
        Keep(line, "name-taken", "der alte Name ist inzwischen belegt");
        return;
      }
    }
    Done(line,
         entry,
         dry_run_ ? platform::Success() : platform::RenameNoReplace(folder_, entry.NewName, entry.OldName, &now),
         ReportAction::Rename);
  }

  void TakeBackCopy(const JournalEntry& entry, ReportLine* line) {
    // The copy's whole content is read: only the content written is deleted.
    const platform::FileStamp now = platform::StampOfFile(folder_, entry.NewName, platform::StampDepth::WholeContent);
    const platform::FileStamp& written = entry.Result;
    if (!now.Found || now.Size != written.Size || now.Fingerprint != written.Fingerprint || written.Fingerprint == 0 ||
        (folder_.StableFileNumbers() && now.Identity != written.Identity)) {
      Keep(line, "changed", "nicht mehr die Kopie des Journals (umbenannt, geändert oder ersetzt)");
      return;
    }
    // The source stands under its own name, as a file of its own, and is
    // the file that was copied: the copy is not the last of its content.
    const platform::FileStamp source = platform::StampOfFile(folder_, entry.OldName, Depth(entry.Source));
    const bool same_entry = platform::IsOtherSpelling(folder_, entry.OldName, entry.NewName) ||
                            platform::IsOtherSpelling(folder_, entry.NewName, entry.OldName) ||
                            (folder_.StableFileNumbers() && source.Found && source.Identity == now.Identity);
    if (!source.Found || same_entry) {
      Keep(line, "source-missing", "die Quelle steht nicht mehr unter ihrem Namen; die Kopie bleibt");
      return;
    }
    if (!platform::SameFile(folder_, entry.Source, source)) {
      Keep(line, "source-changed", "die Quelle ist nicht mehr die Datei des Journals; die Kopie bleibt");
      return;
    }
    line->Detail = "Kopie ohne Tags";
    Done(line,
         entry,
         dry_run_ ? platform::Success() : platform::RemovePlainFile(folder_, entry.NewName, now),
         ReportAction::Delete);
  }

  const CliOptions& options_;
  const bool dry_run_;
  JournalReader reader_;
  JournalWriter marks_;
  int marks_pending_ = 0;
  Output out_;
  TextTable table_;
  Progress progress_;
  std::int64_t folder_number_ = -1;
  platform::Folder folder_;
  std::string folder_problem_;
  std::string shown_folder_;
  const std::vector<CutBlock> no_cuts_;
  std::size_t undone_ = 0, kept_ = 0, nothing_ = 0, failed_ = 0;
};

}  // namespace

int RunUndo(const CliOptions& options) {
  Undo undo(options);
  return undo.Run();
}

int RunJournalList() {
  platform::Folder state;
  bool found = false;
  if (const int status = OpenJournalFolder(&state, &found); status >= 0) return status;
  const std::vector<std::string> names = found ? JournalNames(state) : std::vector<std::string>();
  if (names.empty()) {
    Write(kOut, std::string(kNoJournal) + "\n");
    return kCliExitDone;
  }
  std::string out = "Journale in " + ShownText(state.Path()) + ", das neueste zuletzt:\n";
  int status = kCliExitDone;
  for (const std::string& name : names) {
    platform::InputFile file;
    std::string line = JournalNameTime(name) + "  ";
    if (!platform::OpenOwnFileIn(state, name, &file).Ok()) {
      line += "nicht Ihres oder für andere beschreibbar";
      status = kCliExitSomeRefused;
    } else {
      const JournalSummary summary = SummarizeJournal(file, name);
      platform::CloseInputFile(&file);
      if (summary.EarlierForm) {
        line += "Journal einer früheren Fassung, nicht zurückzunehmen";
      } else if (summary.Changes < 0) {
        line += "Lauf abgebrochen";
      } else {
        line += std::to_string(summary.Folders) + " Ordner, " + std::to_string(summary.Changes) +
                (summary.Changes == 1 ? " Änderung" : " Änderungen");
      }
      // What an undo left (a file changed since, a folder moved) is said:
      // naming the journal tries again.
      if (!summary.EarlierForm)
        line += !summary.Undone     ? ", nicht zurückgenommen"
                : summary.Kept == 0 ? ", zurückgenommen"
                                    : ", zurückgenommen, " + std::to_string(summary.Kept) + " geblieben";
    }
    out += line + "  " + ShownText(name) + "\n";
  }
  Write(kOut, out);
  return status;
}

}  // namespace mp3tidy
