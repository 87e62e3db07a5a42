// SPDX-License-Identifier: MIT
// mp3tidy-cli's calls, exit statuses and messages, its journal and undo.
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/journal.h"
#include "platform/file_faults.h"
#include "testing/cli_test_support.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace mp3tidy;
using namespace tag_fixtures;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

using cli_testing::Result;
using cli_testing::RunCaught;

using cli_testing::CliTest;
using cli_testing::Folder;
using cli_testing::ReadFolder;

// Each case runs the program once without --apply, so every call is at most a dry run. The single
// file "a b.mp3" lets one case name a file where a folder is expected. In the table, status 0
// means success, 2 a rejected call, and 1 a run in which a file was refused.
TEST_F(CliTest, CallsAreAnsweredWithTheirExitStatusAndAGermanMessage) {
  WriteFile("a b.mp3", "x");
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    const char* Out;  // a part of standard output
    const char* Err;  // a part of standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Aufruf: mp3tidy-cli", ""},
      {{"--version"}, 0, "mp3tidy-cli 1.", ""},
      {{"--bogus"}, 2, "", "Unbekannte Option"},
      {{"--category", "QQ"}, 2, "", "Unbekannter Kategorie-Code"},
      {{"--artist", "\xE2\x9C\x93"}, 2, "", "Windows-1252"},
      {{"--artist"}, 2, "", "mp3tidy-cli:"},
      {{"no-such-folder"}, 2, "", "Ordner nicht gefunden"},
      {{"a b.mp3"}, 2, "", "Kein Ordner, sondern eine Datei: a b.mp3"},
      {{"--journal", "j.txt"}, 2, "", "--journal gilt nur mit --apply"},
      {{"--no-mp"}, 0, "unver\xC3\xA4ndert", ""},
      {{}, 0, "umbenennen", ""},
      {{"--artist", "AC*DC"}, 1, "abgelehnt", ""},
  };
  for (const Case& c : cases) {
    // The first argument labels a failure; for an empty argument list Arguments[0] would be
    // undefined behaviour, hence the "(none)" label.
    SCOPED_TRACE(c.Arguments.empty() ? std::string("(none)") : c.Arguments[0]);
    const Result result = RunCaught(c.Arguments);
    EXPECT_EQ(result.Status, c.Status);
    // An empty Out or Err expects nothing, since find("") returns 0 for any string.
    EXPECT_NE(result.Out.find(c.Out), std::string::npos) << result.Out;
    EXPECT_NE(result.Err.find(c.Err), std::string::npos) << result.Err;
  }
  // No case passes --apply, so even the plain run and the refused "AC*DC" artist leave the one
  // file under its old name.
  EXPECT_EQ(ListNames(), std::vector<std::string>{"a b.mp3"}) << "no call above changes anything";
}

TEST_F(CliTest, VersionNamesTheProgramAndItsLicenceInOneLineEach) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const Result result = RunCaught({option});
    EXPECT_EQ(result.Status, 0);
    // rfind with start position 0 can only match at the very beginning, so comparing its result
    // with 0 checks a prefix.
    EXPECT_EQ(result.Out.rfind("mp3tidy-cli 1.", 0), 0u) << result.Out;
    // With no newline, find returns npos and npos + 1 wraps to 0, so licence becomes the whole
    // output and the prefix check below fails instead of substr throwing.
    const std::size_t second_line = result.Out.find('\n') + 1;
    const std::string licence = result.Out.substr(second_line);
    EXPECT_EQ(licence.rfind("Lizenz: MIT, Copyright (c) ", 0), 0u) << result.Out;
    EXPECT_NE(licence.find(" the mp3tidy authors; ohne Gew\xC3\xA4hrleistung\n"), std::string::npos) << result.Out;
    // The licence part's first newline must be its last character, so exactly one line follows the
    // version line.
    EXPECT_EQ(licence.find('\n'), licence.size() - 1) << result.Out;
  }
}

// The folder mixes a tagged MP3 built from fixtures, two plain files and a text file, and is
// captured once. Each pass must return it to exactly that state, so the second option set starts
// from the same files.
TEST_F(CliTest, UndoTakesARunBackAndASecondUndoFindsNothingLeft) {
  const std::string audio = Frames(kMpeg1, 3);
  WriteFile("03 - the beatles - let it be.mp3", Id3v2(3, 0, 100) + audio);
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  WriteFile("notes.txt", "three");
  const Folder before = ReadFolder();
  // Both option sets go through the same cycle: apply, a dry undo, a real undo, then two repeated
  // undos.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--copy-without-tags", "--no-mp"}}) {
    std::vector<std::string> apply = options;
    apply.push_back("--apply");
    const Result applied = RunCaught(apply);
    ASSERT_EQ(applied.Status, 0) << applied.Err;
    // Had the run changed nothing, the later equality with before would prove nothing about undo.
    ASSERT_NE(ReadFolder(), before);
    const Folder after = ReadFolder();

    const Result dry = RunCaught({"--undo"});
    EXPECT_EQ(dry.Status, 0);
    EXPECT_NE(dry.Out.find("Probelauf"), std::string::npos);
    EXPECT_EQ(ReadFolder(), after) << "the undo's dry run touches nothing";

    const Result undone = RunCaught({"--undo", "--apply"});
    EXPECT_EQ(undone.Status, 0) << undone.Out << undone.Err;
    EXPECT_EQ(ReadFolder(), before);

    // A second undo finds nothing left to take back; the journal named
    // again says that each change is undone already.
    const Result again = RunCaught({"--undo", "--apply"});
    EXPECT_EQ(again.Status, 0);
    EXPECT_NE(again.Err.find("Nichts mehr zur\xC3\xBC"
                             "ckzunehmen"),
              std::string::npos)
        << again.Err;
    // The applied run's journal is named explicitly. A journal whose changes are all taken back
    // must report them as done already and still exit with 0.
    const std::string journal = JournalOf(applied);
    ASSERT_FALSE(journal.empty()) << applied.Err;
    const Result named_again = RunCaught({"--undo", journal, "--apply"});
    EXPECT_EQ(named_again.Status, 0);
    EXPECT_NE(named_again.Out.find("schon r\xC3\xBC"
                                   "ckg\xC3\xA4ngig"),
              std::string::npos)
        << named_again.Out;
    EXPECT_EQ(ReadFolder(), before);
  }
}

// A plain apply turns each file into the form seen below, e.g. "abc - def.mp3" into "ABC --
// Def.MP". The three later changes each give undo a different reason to leave a file alone.
TEST_F(CliTest, UndoLeavesAndReportsFilesThatAreNoLongerTheOnesRecorded) {
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  WriteFile("mno - pqr.mp3", "three");
  ASSERT_EQ(RunCaught({"--apply"}).Status, 0);
  // Since the run: one file changed, one renamed, and a new file under the
  // old name of the third.
  WriteFile("ABC -- Def.MP", "one, edited");
  fs::rename(testing_support::NativePath("GHI -- Jkl.MP"), testing_support::NativePath("mine.MP"));
  WriteFile("mno - pqr.mp3", "someone else's");

  // Undo exits with 1 and leaves all three. The edited file no longer matches its record, and
  // "mine.MP" stays as it is. "MNO -- Pqr.MP" cannot go back because its old name is occupied.
  const Result undone = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(undone.Status, 1);
  EXPECT_NE(undone.Out.find("nicht mehr die Datei des Journals"), std::string::npos) << undone.Out;
  EXPECT_NE(undone.Out.find("der alte Name ist inzwischen belegt"), std::string::npos) << undone.Out;
  EXPECT_EQ(ReadFolder(),
            (Folder{{"ABC -- Def.MP", "one, edited"},
                    {"MNO -- Pqr.MP", "three"},
                    {"mine.MP", "two"},
                    {"mno - pqr.mp3", "someone else's"}}));
}

// Only the second rename call fails, so the run makes the first and third renames and reports the
// second as failed. Undo must take back the two that happened and exit with 0, without stumbling
// on the one that did not.
TEST_F(CliTest, UndoOfAPartlyFailedRunTakesBackWhatWasDone) {
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  WriteFile("mno - pqr.mp3", "three");
  const Folder before = ReadFolder();
  // The hook lambda has no captures, so its counter must have static storage. It is reset because
  // a static keeps its value across repeated runs of the test.
  static int renames = 0;
  renames = 0;
  // The rename call of either platform, failed the second time.
  platform::SetFileFaultHook([](const char* call) {
    const std::string name = call;
    // Because && short-circuits, the counter only advances on rename calls. That makes renames ==
    // 2 hit exactly the second rename.
    return (name == "renameat2" || name == "SetFileInformationByHandle") && ++renames == 2
               ? platform::FileFault::AccessDenied
               : platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--json"});
  // The hook is removed at once, so the undo below runs without faults.
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_NE(applied.Out.find("\"old\":\"ghi - jkl.mp3\",\"new\":\"GHI -- Jkl.MP\",\"action\":\"failed\""),
            std::string::npos)
      << applied.Out;
  // Only the file whose rename failed keeps its old name.
  EXPECT_EQ(ReadFolder(), (Folder{{"ABC -- Def.MP", "one"}, {"ghi - jkl.mp3", "two"}, {"MNO -- Pqr.MP", "three"}}));

  const Result undone = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(undone.Status, 0) << undone.Out;
  EXPECT_EQ(ReadFolder(), before);
}

// The plan chains two renames in one folder. The first fails, so "a B.mp3" is still in use, and
// the second must be refused as name-taken rather than tried against an occupied name.
TEST_F(CliTest, AFailedRenameIsNoLongerCountedOnByTheFilesAfterIt) {
  // "a B.mp3" is to become "B.mP3", freeing its name for "xa B.mp3".
  WriteFile("a B.mp3", "one");
  WriteFile("xa B.mp3", "two");
  static int renames = 0;
  renames = 0;
  platform::SetFileFaultHook([](const char* call) {
    const std::string name = call;
    return (name == "renameat2" || name == "SetFileInformationByHandle") && ++renames == 1
               ? platform::FileFault::AccessDenied
               : platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--json", "--no-mp", "--delete-count", "1"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  // The exact output holds one JSON object per line, in plan order: the failure with its detail
  // text, then the refusal with reason "name-taken".
  EXPECT_EQ(
      applied.Out,
      "{\"folder\":\".\",\"old\":\"a B.mp3\",\"new\":\"B.mP3\",\"action\":\"failed\",\"reason\":\"failed\","
      "\"detail\":\"Zugriff verweigert; die Datei bleibt, wie sie war\"}\n"
      "{\"folder\":\".\",\"old\":\"xa B.mp3\",\"new\":\"a B.mp3\",\"action\":\"refused\",\"reason\":\"name-taken\","
      "\"detail\":\"eine andere Datei hat schon den neuen Namen\"}\n");
  // Neither file moved.
  EXPECT_EQ(ReadFolder(), (Folder{{"a B.mp3", "one"}, {"xa B.mp3", "two"}}));
}

// The sync and rename calls of either platform, as the fault hook names them.
bool IsJournalSync(const std::string& call) { return call == "fdatasync" || call == "FlushFileBuffers"; }
bool IsRename(const std::string& call) { return call == "renameat2" || call == "SetFileInformationByHandle"; }

// Three folders of 20 files give 60 renames. At each journal sync, the hook stores how many rename
// records (lines containing "\tR\t") the file held when the sync began, then sleeps 3 ms like a
// slow disk. Each rename bumps a counter, and if the n-th rename comes while the latest sync began
// with fewer than n records, ahead is set. Example: a sync that starts with 7 records covers
// renames 1 to 7; an eighth rename before the next sync sets ahead.
TEST_F(CliTest, EachRenameWaitsUntilItsRecordIsOnTheDisk) {
  for (const char* folder : {"a", "b", "c"}) {
    fs::create_directory(folder);
    for (int i = 0; i < 20; ++i) WriteFile(std::string(folder) + "/abc - def " + std::to_string(i) + ".mp3", "x");
  }
  // These are statics so the captureless hook can reach them; each is reset before the run.
  static std::string journal;
  static std::atomic<std::size_t> on_disk;  // records the last sync started with (set by the journal's thread)
  static int renames;
  static bool ahead;
  // The journal is named explicitly so the hook can read the very file the program writes.
  journal = (dir_.path() / "run.journal").string();
  on_disk = 0;
  renames = 0;
  ahead = false;
  platform::SetFileFaultHook([](const char* call) {
    // The whole file is reread at every sync, so the count reflects what had been written when
    // that sync began.
    const auto records = [] {
      std::ifstream in(journal, std::ios::binary);
      std::string line;
      std::size_t count = 0;
      while (std::getline(in, line))
        if (line.find("\tR\t") != std::string::npos) ++count;
      return count;
    };
    if (IsJournalSync(call)) {
      on_disk = records();
      // A slow disk: a renamer that did not wait would overtake it.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    } else if (IsRename(call)) {
      // Once set, ahead stays true. The cast compares the signed counter with the atomic's size_t
      // value.
      ahead = ahead || static_cast<std::size_t>(++renames) > on_disk;
    }
    return platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--recursive", "--journal", journal});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 0) << applied.Err;
  // A count of 60 shows every rename passed through the hook, so the ordering check covered each
  // one.
  EXPECT_EQ(renames, 60);
  EXPECT_FALSE(ahead) << "a rename was made before a sync that began after its record was written";
}

// Every journal sync fails with IoError, so no record can reach the disk. The run must rename
// nothing and report each planned file as failed with reason no-journal, plus one message on
// standard error.
TEST_F(CliTest, NothingIsRenamedWhenTheJournalCannotBePutOnTheDisk) {
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  const Folder before = ReadFolder();
  platform::SetFileFaultHook(
      [](const char* call) { return IsJournalSync(call) ? platform::FileFault::IoError : platform::FileFault::None; });
  const Result applied = RunCaught({"--apply", "--json"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_EQ(ReadFolder(), before);
  EXPECT_EQ(applied.Out,
            "{\"folder\":\".\",\"old\":\"abc - def.mp3\",\"new\":\"ABC -- Def.MP\",\"action\":\"failed\","
            "\"reason\":\"no-journal\",\"detail\":\"kein Journal\"}\n"
            "{\"folder\":\".\",\"old\":\"ghi - jkl.mp3\",\"new\":\"GHI -- Jkl.MP\",\"action\":\"failed\","
            "\"reason\":\"no-journal\",\"detail\":\"kein Journal\"}\n");
  EXPECT_NE(applied.Err.find("Das Journal konnte nicht vollst\xC3\xA4ndig geschrieben werden"), std::string::npos)
      << applied.Err;
}

// The journal's folder does not exist, so the journal cannot be created. The file is reported as
// failed with "(kein Journal)", and standard error holds exactly one line, beginning with the
// message and the path.
TEST_F(CliTest, AJournalThatCannotBeMadeIsSaidOnceAndNotNamedAsTheRunsJournal) {
  WriteFile("abc - def.mp3", "one");
  const Folder before = ReadFolder();
  const std::string journal = (dir_.path() / "no such folder" / "run.journal").string();
  const Result applied = RunCaught({"--apply", "--no-progress", "--journal", journal});
  EXPECT_EQ(applied.Status, 1);
  EXPECT_EQ(ReadFolder(), before);
  EXPECT_NE(applied.Out.find("fehlgeschlagen  abc - def.mp3  -> ABC -- Def.MP  (kein Journal)"), std::string::npos)
      << applied.Out;
  // One message, and no line that names a journal where there is none.
  EXPECT_EQ(applied.Err.rfind("mp3tidy-cli: Das Journal kann nicht angelegt werden: " + journal, 0), 0u) << applied.Err;
  // The first newline must be the last character: standard error holds one line only.
  EXPECT_EQ(applied.Err.find('\n'), applied.Err.size() - 1) << applied.Err;
}

#ifndef _WIN32
// With XDG_STATE_HOME unset, the journal folder is derived from HOME, as the expected path shows.
// With HOME unset no folder is known. With a HOME whose ".local" is a plain file, the message
// names the path and, after " (", the reason.
TEST_F(CliTest, AStateFolderThatCannotBeMadeIsNamedWithTheReason) {
  WriteFile("abc - def.mp3", "one");
  const Folder before = ReadFolder();
  const char* own_home = std::getenv("HOME");
  // The value is copied because the string getenv points to may be overwritten by the setenv and
  // unsetenv calls below. HOME is restored from this copy at the end.
  const std::string saved_home = own_home != nullptr ? own_home : "";
  // A home whose ".local" is a file: the state folder cannot be made there.
  const fs::path home = dir_.path() / "home";
  fs::create_directory(home);
  std::ofstream(home / ".local") << "not a folder";
  const struct {
    const char* home;  // nullptr: not set
    std::string said;
  } cases[] = {
      {nullptr, "Das Journal kann nicht angelegt werden: kein Ordner f\xC3\xBCr Journale bekannt"},
      {home.c_str(), "Das Journal kann nicht angelegt werden: " + (home / ".local/state/mp3tidy").string() + " ("},
  };
  for (const auto& c : cases) {
    // XDG_STATE_HOME is cleared in each pass so that only HOME decides the path.
    unsetenv("XDG_STATE_HOME");
    if (c.home != nullptr)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    const Result applied = RunCaught({"--apply", "--no-progress"});
    EXPECT_EQ(applied.Status, 1);
    EXPECT_EQ(applied.Err.rfind("mp3tidy-cli: " + c.said, 0), 0u) << applied.Err;
    // No line may name a journal, since none was made.
    EXPECT_EQ(applied.Err.find("Journal: "), std::string::npos) << applied.Err;
    EXPECT_EQ(ReadFolder(), before);
  }
  // HOME is restored, or left unset if it was unset before, so later tests see the environment
  // unchanged.
  if (own_home != nullptr)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
}
#endif

// Folder a is handled before b. The first rename of the run therefore fails in a, and a's second
// rename is refused, while both of b's renames go through. Undo then takes back b's chain and
// finds nothing changed in a.
TEST_F(CliTest, AFailedRenameIsPlannedAroundInItsFolderWhileTheNextFoldersGoOn) {
  // In each folder "a B.mp3" is to become "B.mP3", freeing its name for
  // "xa B.mp3"; the first rename of the run fails.
  for (const char* folder : {"a", "b"}) {
    fs::create_directory(folder);
    WriteFile(std::string(folder) + "/a B.mp3", "one");
    WriteFile(std::string(folder) + "/xa B.mp3", "two");
  }
  static int renames = 0;
  renames = 0;
  platform::SetFileFaultHook([](const char* call) {
    return IsRename(call) && ++renames == 1 ? platform::FileFault::AccessDenied : platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--recursive", "--json", "--no-mp", "--delete-count", "1"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  const std::size_t failed = applied.Out.find("\"old\":\"a B.mp3\",\"new\":\"B.mP3\",\"action\":\"failed\"");
  const std::size_t refused = applied.Out.find("\"old\":\"xa B.mp3\",\"new\":\"a B.mp3\",\"action\":\"refused\"");
  const std::size_t second_folder = applied.Out.find("\"folder\":\"./b\"");
  // The positions show the failure, then the refusal, both before any line of folder ./b.
  EXPECT_LT(failed, refused) << applied.Out;
  EXPECT_LT(refused, second_folder) << applied.Out;
  EXPECT_EQ(ReadFile("a/a B.mp3"), "one");
  EXPECT_EQ(ReadFile("a/xa B.mp3"), "two");
  EXPECT_EQ(ReadFile("b/B.mP3"), "one");
  EXPECT_EQ(ReadFile("b/a B.mp3"), "two");

  // Undo must move "a B.mp3" back to "xa B.mp3" before "B.mP3" can take the name "a B.mp3" again,
  // so b's renames are reversed in the opposite order.
  const Result undone = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(undone.Status, 0) << undone.Out;
  EXPECT_EQ(ReadFile("b/a B.mp3"), "one");
  EXPECT_EQ(ReadFile("b/xa B.mp3"), "two");
}

// A relative journal name is resolved against the working folder, not the folder being tidied,
// both when applying and when undoing.
TEST_F(CliTest, AJournalNamedRelativelyIsMadeWhereTheProgramStarted) {
  fs::create_directory("album");
  WriteFile("album/abc - def.mp3", "one");
  const Result applied = RunCaught({"--apply", "--journal", "run.journal", "album"});
  EXPECT_EQ(applied.Status, 0) << applied.Err;
  EXPECT_TRUE(testing_support::FileExists("run.journal"));
  EXPECT_FALSE(testing_support::FileExists("album/run.journal"));
  EXPECT_EQ(RunCaught({"--undo", "run.journal", "--apply"}).Status, 0);
  EXPECT_EQ(ReadFile("album/abc - def.mp3"), "one");
}

// The journal is cut inside its last rename record, and the second file is moved back by hand, so
// its rename looks announced but never made. Undo reverses the first rename, reports the second
// file as already bearing its old name, and leaves the third, whose record is incomplete.
TEST_F(CliTest, UndoOfAJournalCutOffByACrashTakesBackWhatItRecords) {
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  WriteFile("mno - pqr.mp3", "three");
  const std::string journal = (dir_.path() / "run.journal").string();
  ASSERT_EQ(RunCaught({"--apply", "--journal", journal}).Status, 0);
  // A crash: the third record only half written, and the second rename
  // announced but never made.
  std::string content = ReadFile("../run.journal");
  // rfind finds the last "\tR\t", which with three files is the third record.
  const std::size_t third = content.rfind("\tR\t");
  ASSERT_NE(third, std::string::npos);
  // This keeps the three bytes of "\tR\t" and nine after them. For example, if the record starts
  // at offset 200, the file ends after byte 211.
  content.resize(third + 12);
  {
    // Binary mode writes the bytes unchanged on every platform, so the cut falls exactly where it
    // was set.
    std::FILE* file = std::fopen(journal.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  fs::rename(testing_support::NativePath("GHI -- Jkl.MP"), testing_support::NativePath("ghi - jkl.mp3"));

  const Result undone = RunCaught({"--undo", journal, "--apply"});
  EXPECT_EQ(undone.Status, 0) << undone.Out << undone.Err;
  EXPECT_NE(undone.Out.find("tr\xC3\xA4gt schon den alten Namen"), std::string::npos) << undone.Out;
  // The third file's change is not in the journal: it stays renamed.
  EXPECT_EQ(ReadFolder(), (Folder{{"abc - def.mp3", "one"}, {"ghi - jkl.mp3", "two"}, {"MNO -- Pqr.MP", "three"}}));
}

// Each folder plans its names on its own, so the files in . and b can both become "ABC -- Def.MP".
// ".hidden" is not walked, and off Windows neither is the symlink "link" to "../elsewhere"; both
// keep their files unchanged.
TEST_F(CliTest, RecursiveRunTreatsEachFolderOnItsOwnAndFollowsNoLink) {
  fs::create_directories("b/deep");
  fs::create_directories(".hidden");
  fs::create_directories("../elsewhere");
  WriteFile("abc - def.mp3", "top");
  WriteFile("b/abc - def.mp3", "b");  // the same new name in another folder: no collision
  WriteFile("b/deep/ghi - jkl.mp3", "deep");
  WriteFile(".hidden/abc - def.mp3", "hidden");
  WriteFile("../elsewhere/abc - def.mp3", "linked");
#ifndef _WIN32
  fs::create_directory_symlink("../elsewhere", "link");
#endif

  const Result result = RunCaught({"--recursive", "--apply", "--json"});
  EXPECT_EQ(result.Status, 0) << result.Err;
#ifdef _WIN32
  const std::string separator = "\\\\";  // as JSON writes a backslash
#else
  const std::string separator = "/";
#endif
  EXPECT_EQ(
      result.Out,
      "{\"folder\":\".\",\"old\":\"abc - def.mp3\",\"new\":\"ABC -- Def.MP\",\"action\":\"rename\",\"reason\":\"\"}\n"
      "{\"folder\":\"." +
          separator +
          "b\",\"old\":\"abc - def.mp3\",\"new\":\"ABC -- Def.MP\",\"action\":\"rename\",\"reason\":\"\"}\n"
          "{\"folder\":\"." +
          separator + "b" + separator +
          "deep\",\"old\":\"ghi - jkl.mp3\",\"new\":\"GHI -- Jkl.MP\",\"action\":\"rename\",\"reason\":\"\"}\n");
  EXPECT_EQ(ReadFile("b/ABC -- Def.MP"), "b");
  EXPECT_EQ(ReadFile(".hidden/abc - def.mp3"), "hidden");
  EXPECT_EQ(ReadFile("../elsewhere/abc - def.mp3"), "linked");
  // The summary on standard error counts three renames over three folders: ., b and b/deep.
  EXPECT_NE(result.Err.find("3 umbenannt, 0 abgelehnt, 0 unver\xC3\xA4ndert (3 Ordner)"), std::string::npos)
      << result.Err;
}

// The escaped form of all 256 byte values may hold no tab, newline or carriage return, the
// characters that separate the journal's fields and lines. Unescaping must give back every byte in
// its original order.
TEST(JournalTest, FieldsKeepEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string escaped = EscapeField(all);
  EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos);
  EXPECT_EQ(UnescapeField(escaped), all);
}

}  // namespace
