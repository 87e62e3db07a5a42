// SPDX-License-Identifier: MIT
#include "app/driver.h"

#include <chrono>
#include <memory>

#include "app/commit_report.h"
#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/run_state.h"
#include "app/status_panel.h"
#include "app/strip_tags.h"
#include "normaliser/normaliser.h"
#include "plan/executor.h"
#include "plan/rename_options.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "text/bare_name.h"

namespace mp3tidy {

const char* const WindowCaption = "  MP3  -  Dateien umbenennen  -  mp3tidy 1.0, mp3tidy.example.org";

namespace {

// Enough single steps of the message loop for a new window to be mapped and
// drawn before the scan, which may take a while in a large folder.
constexpr int kStartupPumps = 55;
// The progress bar's length in blocks: what fits its field.
constexpr std::int32_t kProgressBarLength = 226;

void ReadOptions(RenameOptions& options) {
  // The last checked box wins; with none checked the code stays as it was.
  for (int id = kFirstCategoryBoxId; id <= kLastCategoryBoxId; ++id)
    if (platform::GetCheck(id) == 1) options.CategoryCode = CategoryCodes[id - kFirstCategoryBoxId];
  options.ArtistPrefix = platform::GetControlText(kArtistPrefixBoxId);
  options.Suffix = platform::GetControlText(kSuffixBoxId);
  options.DeleteText = platform::GetControlText(kDeleteTextBoxId);
  options.DeleteCount = platform::GetControlText(kDeleteCountBoxId);
  options.TypeMP = platform::GetCheck(kTypeMPBoxId);
  options.DeleteTag = platform::GetCheck(kDeleteTagBoxId);
  options.SwapArtistTitle = platform::GetCheck(kSwapBoxId);
}

// Previewing waits for the user and gives the processor back between
// pumps; the commit pass is working and only lets the window draw.
void Pump() {
  if (CommitFlag == 1)
    platform::PumpPending();
  else
    platform::PumpOnce();
}

bool SameOptions(const RenameOptions& a, const RenameOptions& b) {
  return a.CategoryCode == b.CategoryCode && a.ArtistPrefix == b.ArtistPrefix && a.Suffix == b.Suffix &&
         a.DeleteText == b.DeleteText && a.DeleteCount == b.DeleteCount && a.TypeMP == b.TypeMP &&
         a.DeleteTag == b.DeleteTag && a.SwapArtistTitle == b.SwapArtistTitle;
}

// Whether the window's options are still those a pass read and showed (the
// pass's own options are not changed: the next pass reads them anew).
bool OptionsStillShown(const RenameOptions& shown) {
  RenameOptions now = shown;  // a category kept with no box checked stays kept
  ReadOptions(now);
  return SameOptions(now, shown);
}

// Temporary files that killed runs left in the folder, removed once their
// process is gone, before the commit pass changes the folder.
void RemoveLeftovers(const platform::Folder& folder, const FolderPlan& plan, CommitReport* report) {
  for (const std::string& name : plan.Leftovers())
    if (platform::IsLeftoverOfEndedRun(name) && platform::RemoveLeftover(folder, name).Ok())
      report->LeftoverRemoved(name);
}

// Up to just past the clock's next second, when the time field changes.
int MillisecondsToNextSecond() {
  using namespace std::chrono;
  const auto into_second = duration_cast<milliseconds>(system_clock::now().time_since_epoch()) % seconds(1);
  return static_cast<int>((seconds(1) - into_second).count()) + 1;
}

}  // namespace

int RunProgram() {
  QuitFlag = 0;
  CommitFlag = 0;
  std::int32_t DoneFlag = 0;
  Text LastTimeText;
  RunCounters counters;
  ProgressIndicator progress;
  RenameOptions options;

  const Text DriveRoot = platform::CurrentDriveRoot();
  CreateMainWindow(WindowCaption, DateText(), DriveRoot, FreeSpaceText(DriveRoot));
  platform::ShowMainWindow(MainWindowCallback);
  for (int i = 0; i < kStartupPumps; ++i) platform::PumpOnce();

  // Every file of the run is named relative to the folder held here: the
  // current directory at the start, wherever its path leads later.
  platform::Folder Here;
  Here.OpenCurrent();
  const std::vector<Text> FileList = ScanFileList(Here);
  const auto FileCount = static_cast<std::int32_t>(FileList.size());
  counters.FilesTotal = FileCount;

  platform::SetControlText(kOldNameFieldId, FileCount > 0 ? FileList[0] : Text());
  platform::PumpOnce();
  if (FileCount == 0) {
    // Appended rather than added up: GCC 12 warns falsely (-Wrestrict) about
    // a literal added to a temporary text.
    Text message = " ";
    message += ProgramPath();
    message += " - Fehler #1002";
    platform::ShowError("Keine MP3-Dateien gefunden", message);
    return 0;
  }

  // Working space reused by every name of every pass; no result is kept.
  NamePass pass;
  Text NewName;
  // The commit pass carries out the folder's plan, change by change, as
  // the command-line program does: the plan decides, the executor makes
  // the change, and the window shows what happens.
  std::unique_ptr<FolderPlan> plan;
  PlannedChange change;
  CommitReport report;
  // A failed change is one the plan no longer counts on; a refused or
  // failed one goes into the report. Either way the run goes on.
  const auto Settle = [&](const ChangeResult& result) {
    if (!result.Failure.Ok()) plan->Failed(change);
    if (change.Action == PlanAction::Refused || !result.Failure.Ok()) report.Add(change, result.Failure);
  };
  for (;;) {
    // A pass is the unit in which the window is serviced and the options are
    // read: the commit pass acts on the options as they are at its start.
    ReadOptions(options);
    // What the options mean for every name alike, worked out once a pass.
    pass.Restart(options);
    const std::int32_t PassEnd = FileCount;
    for (std::int32_t FileIndex = 1; FileIndex <= PassEnd; ++FileIndex) {
      const Text& OldName = FileList[FileIndex - 1];
      // The name stays in the working space until it is needed as a text:
      // for the first file's preview, and when committing.
      const std::string_view computed = pass.ComputeNewNameView(OldName);
      if (FileIndex == 1) {
        NewName.assign(computed);
        platform::SetControlText(kNewNameFieldId, NewName);
        Pump();
        platform::SetControlText(kFilesTotalTextId, " Dateien insgesamt: " + NumberText(FileCount));
        Pump();
      }
      // A preview shows only the first file's name, and its pumps are the
      // pass's last: nothing can set CommitFlag before the next pass, so the
      // other names would be computed for nothing.
      if (CommitFlag != 1) break;
      if (!plan) {
        // The options of this pass decide, over the list made at the start.
        plan = std::make_unique<FolderPlan>(options);
        plan->Start(Here, &FileList);
        RemoveLeftovers(Here, *plan, &report);
      }
      TaggedSource source;
      plan->Next(&change, options.DeleteTag == 1 ? &source : nullptr);
      NewName.assign(change.NewName);

      if (options.DeleteTag != 1) {
        // A refused or failed rename leaves the file as it is.
        Settle(ExecuteChange(Here, change, nullptr));
        DoneFlag = 1;
        continue;
      }

      if (QuitFlag == 1) {
        CloseTaggedSource(&source);
        return 0;
      }
      ++counters.FilesProcessed;
      platform::SetControlText(kOldNameHeadingId, "aktueller Titel alt ...");
      platform::SetControlText(kOldNameFieldId, OldName);
      Pump();
      platform::SetControlText(kNewNameHeadingId, "aktueller Titel neu ...");
      platform::SetControlText(kNewNameFieldId, NewName);
      Pump();
      // "bearbeit:" is the program's exact text, although the field starts
      // out as "bearbeitet: ...": not a typo to mend.
      platform::SetControlText(kFilesProcessedTextId, " Dateien bearbeit: " + NumberText(counters.FilesProcessed));
      Pump();
      platform::SetControlText(kFreeSpaceFieldId, FreeSpaceText(DriveRoot));
      // The panel shows the file's tag before its copy is written, so that a
      // long copy shows what it is doing. A refused or failed copy leaves
      // every file as it was; the run goes on.
      ShowTagStatus(source, counters);
      const ChangeResult result = ExecuteChange(Here, change, &source);
      CloseTaggedSource(&source);
      Settle(result);
      UpdateProgress(progress, counters.FilesProcessed, counters.FilesTotal, kProgressBarLength);
      DoneFlag = 1;
    }

    const Text now = TimeText();
    if (CompareText(now, LastTimeText) == Order::Greater) {
      platform::SetControlText(kTimeFieldId, now);
      LastTimeText = now;
    }
    if (QuitFlag != 0 || DoneFlag != 0) break;
    // A preview pass whose options are still the window's has shown all
    // there is until the user acts or the clock turns. Rather than pass
    // after pass finding nothing new (waking for every pump's sleep, a few
    // per cent of a core), the window rests until an event waits for the
    // next pass's pumps, or the time field is due.
    if (OptionsStillShown(options)) platform::WaitForWindowEvent(MillisecondsToNextSecond());
  }
  // A run that could not do everything says so before the window goes,
  // and ends with status 1; one where every file went through closes as
  // it always did.
  if (DoneFlag != 0 && !report.Empty())
    platform::ShowError(report.Message(FileCount, options.DeleteTag == 1), "mp3tidy");
  platform::CloseMainWindow();
  return DoneFlag != 0 && report.AnyFailed() ? 1 : 0;
}

}  // namespace mp3tidy
