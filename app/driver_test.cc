// SPDX-License-Identifier: MIT
#include "app/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/control_ids.h"
#include "app/run_state.h"
#include "app/status_panel.h"
#include "normaliser/normaliser.h"
#include "plan/rename_options.h"
#include "platform/headless/headless_window.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace {

using headless::Action;
using headless::ActionKind;
using headless::Trigger;
using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The moments of a run at which the tests act, as the window shows them.
// An action due at a write is taken in the pump that follows it.

// While the window starts up, before anything of the folder is shown.
Trigger StartUp() { return Trigger::FirstPump(); }
// When preview pass `pass` (1 = the first) shows the first file's new name.
// An option changed then counts from the next pass, as this one has read
// them; a confirmation then makes this pass the commit pass.
Trigger Preview(int pass) { return Trigger::NthWrite(kNewNameFieldId, pass); }
// When a commit pass with tag-free copies first shows a file it works on.
Trigger CommitShowsFirstFile() { return Trigger::FirstWriteOf(kOldNameHeadingId, "aktueller Titel alt ..."); }

// Pumps done before the nth write to a control (1 = the first).
int PumpsBeforeWrite(int id, int n = 1) {
  for (const headless::TextWrite& w : headless::TextWrites())
    if (w.Id == id && --n == 0) return w.Pump;
  ADD_FAILURE() << "control " << id << " not written so often";
  return -1;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  // Actions due at the same moment are taken one a pump, in this order.
  void When(const Trigger& trigger, ActionKind kind, int id = 0, const std::string& text = "") {
    headless::ScheduleWhen(trigger, Action{kind, id, text});
  }
  // Options a user sets while the window starts up.
  void TurnDeleteTagOff() { When(StartUp(), ActionKind::Toggle, kDeleteTagBoxId); }
  void TurnTypeMPOff() { When(StartUp(), ActionKind::Toggle, kTypeMPBoxId); }

  static RenameOptions DefaultOptions() {
    RenameOptions o;
    o.TypeMP = 1;
    o.DeleteTag = 1;
    return o;
  }

  testing_support::ScopedWorkDir dir_;
};

TEST_F(DriverTest, OneFilePreviewThenConfirmRenamesItAndClosesTheWindow) {
  WriteFile("song.mp3", "audio");
  TurnDeleteTagOff();
  When(Preview(2), ActionKind::Click, kOkButtonId);
  EXPECT_EQ(RunProgram(), 0);

  RenameOptions options = DefaultOptions();
  const Text expected = ComputeNewName("song.mp3", options);
  EXPECT_EQ(headless::TextsWrittenTo(kOldNameFieldId), std::vector<std::string>{"song.mp3"});
  // Pass 1 previews, pass 2 sees the confirmation at its first file and commits.
  EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId), (std::vector<std::string>{expected, expected}));
  EXPECT_EQ(headless::TextsWrittenTo(kFilesTotalTextId).back(), " Dateien insgesamt:  1");
  EXPECT_EQ(ListNames(), std::vector<std::string>{expected});
  EXPECT_EQ(ReadFile(expected), "audio");
  EXPECT_TRUE(headless::ClosedByProgram());
  EXPECT_TRUE(headless::ErrorBoxes().empty());
}

TEST_F(DriverTest, CheckedCategoryAndTidiedNameArePreviewedAndGivenToTheFile) {
  WriteFile("03 - the beatles - let it be (live).mp3", "song");
  When(StartUp(), ActionKind::Toggle, 53);  // "EN  Englisch allg."
  TurnTypeMPOff();
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Enter);
  RunProgram();
  EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId).at(0), "EN  Beatles -- Let It Be - live.mp3");
  EXPECT_EQ(ListNames(), std::vector<std::string>{"EN  Beatles -- Let It Be - live.mp3"});
  EXPECT_EQ(ReadFile("EN  Beatles -- Let It Be - live.mp3"), "song");
}

TEST_F(DriverTest, CaptionAndInitialControls) {
  WriteFile("a.mp3", "");
  When(Preview(1), ActionKind::Escape);
  RunProgram();
  EXPECT_EQ(headless::Caption().rfind("  MP3  -  Dateien umbenennen  -  ", 0), 0u);
  ASSERT_EQ(headless::Controls().size(), 47u);
  EXPECT_EQ(headless::FindControl(kFreeSpaceLabelId)->Text.rfind("Frei auf ", 0), 0u);
  EXPECT_EQ(headless::FindControl(kTypeMPBoxId)->Check, 1);
  EXPECT_EQ(headless::FindControl(kDeleteTagBoxId)->Check, 1);
  EXPECT_EQ(headless::FindControl(kSwapBoxId)->Check, 0);
  for (int id = kFirstCategoryBoxId; id <= kLastCategoryBoxId; ++id) EXPECT_EQ(headless::FindControl(id)->Check, 0);
}

TEST_F(DriverTest, NamesAreSortedInByteOrder) {
  for (const char* name : {"zz.mp3", "\xC4rger.mp3", "a.mp3", "B.mp3"}) WriteFile(name, name);
  When(Preview(1), ActionKind::Click, kOkButtonId);  // "ID3-Tag l\xF6schen" stays on: every file is shown
  RunProgram();
  const std::vector<std::string> shown = headless::TextsWrittenTo(kOldNameFieldId);
  EXPECT_EQ(shown, (std::vector<std::string>{"B.mp3", "B.mp3", "a.mp3", "zz.mp3", "\xC4rger.mp3"}));
}

TEST_F(DriverTest, ConfirmingDuringStartUpMakesTheFirstPassTheCommitPass) {
  WriteFile("one.mp3", "1");
  WriteFile("two.mp3", "2");
  TurnDeleteTagOff();
  When(StartUp(), ActionKind::Enter);
  RunProgram();
  const RenameOptions options = DefaultOptions();
  EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId).size(), 1u);
  EXPECT_EQ(ReadFile(ComputeNewName("one.mp3", options)), "1");
  EXPECT_EQ(ReadFile(ComputeNewName("two.mp3", options)), "2");
  EXPECT_FALSE(FileExists("one.mp3"));
  // With the tag option off nothing is shown per file.
  EXPECT_TRUE(headless::TextsWrittenTo(kOldNameHeadingId).empty());
  EXPECT_TRUE(headless::TextsWrittenTo(kFilesProcessedTextId).empty());
  // Nor pumped for: only the two pumps at the first file, as in a preview.
  EXPECT_EQ(headless::PumpCount(), PumpsBeforeWrite(kNewNameFieldId) + 2);
}

// The exact pump schedule, which the other tests leave to what the window
// shows: 55 pumps before the scan, enough for a new window to be mapped and
// drawn before a long scan; one after the first name is shown; two at the
// first file of each preview pass, after its new name and after the total.
// A key pressed at a given pump is taken in that pump.
TEST_F(DriverTest, WindowIsPumpedBeforeTheScanAndTwiceAtEachPreview) {
  constexpr int kStartUpPumps = 55;
  const auto first_pump_of_preview = [](int pass) { return kStartUpPumps + 1 + 2 * (pass - 1) + 1; };
  WriteFile("song.mp3", "");
  headless::ScheduleAt(first_pump_of_preview(3), Action{ActionKind::Escape, 0, ""});
  RunProgram();
  EXPECT_EQ(PumpsBeforeWrite(kOldNameFieldId), kStartUpPumps);
  ASSERT_EQ(headless::TextsWrittenTo(kNewNameFieldId).size(), 3u);
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(PumpsBeforeWrite(kNewNameFieldId, pass), first_pump_of_preview(pass) - 1);
    EXPECT_EQ(PumpsBeforeWrite(kFilesTotalTextId, pass), first_pump_of_preview(pass));
  }
  EXPECT_EQ(headless::PumpCount(), first_pump_of_preview(3) + 1);
  EXPECT_EQ(headless::NonSleepingPumpCount(), 0);
}

// An untouched window rests between preview passes instead of passing again
// and again to find nothing new: until an event waits or the clock's next
// second. A pass whose pumps changed an option goes straight on to the next,
// which shows it; the commit pass never rests.
TEST_F(DriverTest, PreviewRestsOnlyWhenItShowsTheWindowsOptions) {
  const struct {
    const char* Name;
    std::vector<std::pair<Trigger, Action>> Script;
    std::vector<int> RestAfterPass;
  } cases[] = {
      {"untouched", {{Preview(3), {ActionKind::Escape, 0, ""}}}, {1, 2}},
      {"an artist typed while pass 1 shows",
       {{Preview(1), {ActionKind::Type, kArtistPrefixBoxId, "Nena"}}, {Preview(3), {ActionKind::Escape, 0, ""}}},
       {2}},
      {"a box checked and unchecked while pass 1 shows",
       {{Preview(1), {ActionKind::Toggle, kSwapBoxId, ""}},
        {Preview(1), {ActionKind::Toggle, kSwapBoxId, ""}},
        {Preview(3), {ActionKind::Escape, 0, ""}}},
       {1, 2}},
      {"confirmed while pass 2 shows", {{Preview(2), {ActionKind::Click, kOkButtonId, ""}}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    headless::Reset();
    testing_support::ScopedWorkDir fresh;
    WriteFile("song.mp3", "");
    TurnDeleteTagOff();
    for (const auto& [trigger, action] : c.Script) When(trigger, action.Kind, action.Id, action.Text);
    RunProgram();
    ASSERT_EQ(headless::Rests().size(), c.RestAfterPass.size());
    for (std::size_t i = 0; i < c.RestAfterPass.size(); ++i) {
      // After the pass's two pumps, no longer than to the time field's next change.
      EXPECT_EQ(headless::Rests()[i].Pump, PumpsBeforeWrite(kNewNameFieldId, c.RestAfterPass[i]) + 2);
      EXPECT_GE(headless::Rests()[i].Milliseconds, 1);
      EXPECT_LE(headless::Rests()[i].Milliseconds, 1001);
    }
  }
}

TEST_F(DriverTest, CancelAndCloseDuringPreviewTouchNothing) {
  const struct {
    const char* Name;
    ActionKind Kind;
    int Id;
  } cases[] = {
      {"Abbruch", ActionKind::Click, kCancelButtonId},
      {"Escape", ActionKind::Escape, 0},
      {"close box", ActionKind::Close, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    headless::Reset();
    testing_support::ScopedWorkDir fresh;
    WriteFile("keep.mp3", "x");
    TurnDeleteTagOff();
    When(Preview(3), c.Kind, c.Id);
    When(Preview(4), ActionKind::Click, kOkButtonId);  // never taken: the program has ended
    RunProgram();
    EXPECT_EQ(ListNames(), std::vector<std::string>{"keep.mp3"});
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_FALSE(headless::WindowExists());
    // The pass that saw the flag ran to its end, and its time was shown.
    EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId).size(), 3u);
    ASSERT_FALSE(headless::TextsWrittenTo(kTimeFieldId).empty());
    EXPECT_EQ(headless::TextsWrittenTo(kTimeFieldId).back().size(), 8u);
  }
}

TEST_F(DriverTest, LastCheckedCategoryWinsAndPersistsWhenAllAreUnchecked) {
  WriteFile("song.mp3", "");
  When(StartUp(), ActionKind::Toggle, 50);  // "CO  Country"
  When(StartUp(), ActionKind::Toggle, 61);  // "XX  unbekannt"
  When(Preview(1), ActionKind::Toggle, 50);
  When(Preview(1), ActionKind::Toggle, 61);
  When(Preview(3), ActionKind::Escape);
  RunProgram();
  RenameOptions xx = DefaultOptions();
  xx.CategoryCode = "XX  ";
  const std::vector<std::string> previews = headless::TextsWrittenTo(kNewNameFieldId);
  ASSERT_EQ(previews.size(), 3u);
  EXPECT_EQ(previews[0], ComputeNewName("song.mp3", xx));
  EXPECT_EQ(previews[1], previews[0]);  // no box checked: the code stays "XX  "
  EXPECT_EQ(previews[2], previews[0]);
  EXPECT_NE(previews[0].find("XX  "), std::string::npos);
}

TEST_F(DriverTest, EachCategoryBoxGivesItsCode) {
  const char* codes[] = {
      "CO  ", "DD  ", "DE  ", "EN  ", "HB  ", "IN  ", "KB  ", "KL  ", "SO  ", "WI  ", "XM  ", "XX  "};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(codes[i]);
    headless::Reset();
    testing_support::ScopedWorkDir fresh;
    WriteFile("song.mp3", "");
    When(StartUp(), ActionKind::Toggle, kFirstCategoryBoxId + i);
    When(Preview(1), ActionKind::Escape);
    RunProgram();
    RenameOptions options = DefaultOptions();
    options.CategoryCode = codes[i];
    EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId).at(0), ComputeNewName("song.mp3", options));
  }
}

TEST_F(DriverTest, TypedOptionsAreReadUnchanged) {
  WriteFile("07 song.mp3", "");
  When(StartUp(), ActionKind::Type, kArtistPrefixBoxId, " Nena ");
  When(StartUp(), ActionKind::Type, kSuffixBoxId, " (neu)");
  When(StartUp(), ActionKind::Type, kDeleteTextBoxId, "so");
  When(StartUp(), ActionKind::Type, kDeleteCountBoxId, "3");
  When(StartUp(), ActionKind::Toggle, kSwapBoxId);
  When(StartUp(), ActionKind::Toggle, kTypeMPBoxId);
  When(Preview(1), ActionKind::Escape);
  RunProgram();
  RenameOptions options;
  options.ArtistPrefix = " Nena ";
  options.Suffix = " (neu)";
  options.DeleteText = "so";
  options.DeleteCount = "3";
  options.SwapArtistTitle = 1;
  options.DeleteTag = 1;
  EXPECT_EQ(headless::TextsWrittenTo(kNewNameFieldId).at(0), ComputeNewName("07 song.mp3", options));
}

TEST_F(DriverTest, TooLongOldNameIsNotRenamedButTheRunGoesOn) {
  const std::string long_old = std::string(124, 'a') + ".mp3";  // 128 characters
  WriteFile(long_old, "long");
  WriteFile("short.mp3", "short");
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(ReadFile(long_old), "long");
  EXPECT_EQ(ReadFile(ComputeNewName("short.mp3", DefaultOptions())), "short");
}

TEST_F(DriverTest, ArtistPrefixWithPathSeparatorIsRefused) {
  for (const char* prefix : {"AC/DC", "AC\\DC"}) {
    SCOPED_TRACE(prefix);
    headless::Reset();
    testing_support::ScopedWorkDir fresh;
    WriteFile("song.mp3", "x");
    TurnDeleteTagOff();
    When(StartUp(), ActionKind::Type, kArtistPrefixBoxId, prefix);
    When(Preview(1), ActionKind::Click, kOkButtonId);
    RunProgram();
    EXPECT_EQ(ListNames(), std::vector<std::string>{"song.mp3"});
  }
}

TEST_F(DriverTest, ExistingNewNameIsNeverReplaced) {
  WriteFile("song.mp3", "source");
  const std::string taken = ComputeNewName("song.mp3", DefaultOptions());
  ASSERT_NE(taken.substr(taken.size() - 4), ".mp3");  // not listed itself
  WriteFile(taken, "precious");
  WriteFile("other.mp3", "other");
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(ReadFile(taken), "precious");
  EXPECT_EQ(ReadFile("song.mp3"), "source");
  EXPECT_EQ(ReadFile(ComputeNewName("other.mp3", DefaultOptions())), "other");  // the run went on
}

TEST_F(DriverTest, NameLengthLimitIs127Characters) {
  EXPECT_TRUE(IsRenameAllowed(std::string(123, 'a') + ".mp3", "b.mp3"));
  EXPECT_FALSE(IsRenameAllowed(std::string(124, 'a') + ".mp3", "b.mp3"));
  EXPECT_TRUE(IsRenameAllowed("b.mp3", std::string(127, 'c')));
  EXPECT_FALSE(IsRenameAllowed("b.mp3", std::string(128, 'c')));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a*", "a?", "x\0y"})
    EXPECT_FALSE(IsRenameAllowed("b.mp3", std::string(bad, bad[0] == 'x' ? 3 : std::char_traits<char>::length(bad))))
        << bad;
  EXPECT_FALSE(IsRenameAllowed("same.mp3", "same.mp3"));
}

TEST_F(DriverTest, UnchangedNameIsLeftAlone) {
  // No category, no option: the chain gives this name back unchanged.
  const std::string stable = "ABC -- Def.mp3";
  RenameOptions options;
  ASSERT_EQ(ComputeNewName(stable, options), stable);
  WriteFile(stable, "x");
  TurnDeleteTagOff();
  TurnTypeMPOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(ListNames(), std::vector<std::string>{stable});
  EXPECT_EQ(ReadFile(stable), "x");
}

TEST_F(DriverTest, NoMp3FileShowsTheErrorAndEnds) {
  WriteFile("notes.txt", "");
  std::filesystem::create_directory("folder.mp3");
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(headless::ErrorBoxes().size(), 1u);
  EXPECT_EQ(headless::ErrorBoxes()[0].Text, "Keine MP3-Dateien gefunden");
  EXPECT_EQ(headless::ErrorBoxes()[0].Caption, " " + ProgramPath() + " - Fehler #1002");
  EXPECT_NE(ProgramPath().find("driver_test"), std::string::npos);
  EXPECT_EQ(headless::TextsWrittenTo(kOldNameFieldId), std::vector<std::string>{""});
  EXPECT_TRUE(headless::TextsWrittenTo(kNewNameFieldId).empty());
  EXPECT_FALSE(headless::ClosedByProgram());
  // Pumped once for the empty name to be drawn, then no more.
  EXPECT_EQ(headless::PumpCount(), PumpsBeforeWrite(kOldNameFieldId) + 1);
}

TEST_F(DriverTest, UmlautNamesAreRenamedToCorrectlyEncodedNames) {
  WriteFile("\xC4rger.mp3", "a");
  TurnDeleteTagOff();
  When(StartUp(), ActionKind::Type, kArtistPrefixBoxId, "M\xFCller");
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  RenameOptions options = DefaultOptions();
  options.ArtistPrefix = "M\xFCller";
  const std::string expected = ComputeNewName("\xC4rger.mp3", options);
  ASSERT_NE(expected.find('\xFC'), std::string::npos);
  ASSERT_NE(expected.find('\xC4'), std::string::npos);
  EXPECT_EQ(ListNames(), std::vector<std::string>{expected});
  EXPECT_EQ(ReadFile(expected), "a");
}

TEST_F(DriverTest, NameOutsideCp1252IsNeverTouched) {
  const std::filesystem::path foreign(u"\u0102 song.mp3");  // "Ă" has no Windows-1252 byte
  { std::ofstream(foreign) << "f"; }
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(headless::TextsWrittenTo(kOldNameFieldId).at(0), "? song.mp3");
  EXPECT_TRUE(std::filesystem::exists(foreign));
  EXPECT_EQ(ListNames().size(), 1u);
}

TEST_F(DriverTest, ACommitThatCouldNotDoEveryFileSaysSoAndEndsWithStatusOne) {
  // "ghi - jkl.mp3" would take the name of a file already there, "? song"
  // cannot be written; "ABC -- Def.MP" is already right and "abc - def.mp3"
  // goes through.
  WriteFile("abc - def.mp3", "1");
  WriteFile("ghi - jkl.mp3", "2");
  WriteFile("GHI -- Jkl.MP", "there");
  { std::ofstream(std::filesystem::path(u"\u0102 song.mp3")) << "f"; }
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  EXPECT_EQ(RunProgram(), 1);
  ASSERT_EQ(headless::ErrorBoxes().size(), 1u);
  EXPECT_EQ(headless::ErrorBoxes()[0].Text,
            "2 von 3 Dateien nicht umbenannt:\n"
            "\n? song.mp3: alter Name mit unzul\xE4ssigem Zeichen \"?\""
            "\nghi - jkl.mp3: eine andere Datei hat schon den neuen Namen");
  EXPECT_TRUE(headless::ClosedByProgram());
  EXPECT_EQ(ReadFile("ABC -- Def.MP"), "1");
  EXPECT_EQ(ReadFile("GHI -- Jkl.MP"), "there");
}

TEST_F(DriverTest, ACommitWhereEveryFileWentThroughClosesWithoutAWord) {
  // One file renamed, one whose name is already right: nothing to say.
  WriteFile("ABC -- Def.mp3", "tidy");
  WriteFile("ghi - jkl.mp3", "2");
  TurnTypeMPOff();
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(headless::ErrorBoxes().empty());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"ABC -- Def.mp3", "GHI -- Jkl.mp3"}));
}

TEST_F(DriverTest, DeleteTagCommitShowsEveryFileAndCountsIt) {
  WriteFile("a.mp3", "A");
  WriteFile("b.mp3", "B");
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(headless::TextsWrittenTo(kOldNameHeadingId),
            (std::vector<std::string>{"aktueller Titel alt ...", "aktueller Titel alt ..."}));
  EXPECT_EQ(headless::TextsWrittenTo(kNewNameHeadingId).at(0), "aktueller Titel neu ...");
  EXPECT_EQ(headless::TextsWrittenTo(kFilesProcessedTextId),
            (std::vector<std::string>{" Dateien bearbeit:  1", " Dateien bearbeit:  2"}));
  EXPECT_EQ(headless::TextsWrittenTo(kFreeSpaceFieldId).size(), 2u);
  EXPECT_EQ(headless::TextsWrittenTo(kPercentTextId).back(), " 100 % ");
  EXPECT_EQ(headless::TextsWrittenTo(kProgressBarId).back(), " " + std::string(226, '\x01'));
  // The originals stay; the copies appear under the new names.
  EXPECT_EQ(ReadFile("a.mp3"), "A");
  EXPECT_EQ(ReadFile(ComputeNewName("b.mp3", DefaultOptions())), "B");
  EXPECT_TRUE(headless::ClosedByProgram());
}

TEST_F(DriverTest, DeleteTagCommitPumpsWithoutSleeping) {
  // Every pump stays, for the window to draw and to take a cancel, but the
  // commit pass never waits in one: the pass at which "ok" arrives pumps
  // twice at its first file (the second without sleeping), then three times
  // a file, and once for the counter of a tagged file.
  WriteFile("a.mp3", "ID3");
  WriteFile("b.mp3", "B");
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  ASSERT_EQ(headless::TakenActions().size(), 1u);
  const int took_ok = headless::TakenActions()[0].Pump;
  // The pumps that may sleep are exactly those up to the one that took "ok".
  EXPECT_EQ(headless::PumpCount() - headless::NonSleepingPumpCount(), took_ok);
  EXPECT_GE(headless::NonSleepingPumpCount(), 1 + 2 * 3);
}

TEST_F(DriverTest, CancelDuringDeleteTagCommitEndsBeforeTheNextFile) {
  const struct {
    const char* Moment;
    Trigger Cancel;
    int FilesDone;
  } cases[] = {
      // The files-total pump of the pass that took "ok", before any file.
      {"first pump of the commit", Trigger::FirstNonSleepingPump(), 0},
      {"while file 1 is shown", CommitShowsFirstFile(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Moment);
    headless::Reset();
    testing_support::ScopedWorkDir fresh;
    WriteFile("a.mp3", "A");
    WriteFile("b.mp3", "B");
    When(Preview(1), ActionKind::Click, kOkButtonId);
    When(c.Cancel, ActionKind::Click, kCancelButtonId);
    RunProgram();
    std::vector<std::string> counted;
    if (c.FilesDone == 1) counted.push_back(" Dateien bearbeit:  1");
    EXPECT_EQ(headless::TextsWrittenTo(kFilesProcessedTextId), counted);
    EXPECT_EQ(FileExists(ComputeNewName("a.mp3", DefaultOptions())), c.FilesDone == 1);
    EXPECT_FALSE(FileExists(ComputeNewName("b.mp3", DefaultOptions())));
    EXPECT_EQ(ReadFile("a.mp3"), "A");
    EXPECT_TRUE(headless::TextsWrittenTo(kTimeFieldId).empty());
    EXPECT_FALSE(headless::ClosedByProgram());
  }
}

TEST_F(DriverTest, MoreThanCapacityFilesProcessesTheFirstInByteOrderOnly) {
  const int count = static_cast<int>(kFileListCapacity) + 3;
  char name[32];
  for (int i = count - 1; i >= 0; --i) {
    std::snprintf(name, sizeof name, "f%05d.mp3", i);
    WriteFile(name, "");
  }
  TurnDeleteTagOff();
  When(Preview(1), ActionKind::Click, kOkButtonId);
  RunProgram();
  EXPECT_EQ(headless::TextsWrittenTo(kFilesTotalTextId).back(), " Dateien insgesamt:  25000");
  int untouched = 0;
  for (const std::string& left : ListNames())
    if (left.size() > 4 && left.substr(left.size() - 4) == ".mp3") ++untouched;
  EXPECT_EQ(untouched, 3);
  EXPECT_TRUE(FileExists("f25000.mp3"));
  EXPECT_TRUE(FileExists("f25002.mp3"));
  EXPECT_FALSE(FileExists("f24999.mp3"));
}

}  // namespace

}  // namespace mp3tidy
