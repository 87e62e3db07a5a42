// SPDX-License-Identifier: MIT
// What --apply does where the folder changes under it, where the system
// refuses, and what the dry run must already say.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "tags/tag_free_copy.h"
#include "testing/cli_test_support.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

#ifndef _WIN32
#include "testing/scoped_calls.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace mp3tidy;
using namespace tag_fixtures;
using cli_testing::CliTest;
using cli_testing::Folder;
using cli_testing::ReadFolder;
using cli_testing::Result;
using cli_testing::RunCaught;
using testing_support::ReadFile;
using testing_support::WriteFile;

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The sync and rename calls of either platform, as the fault hook names them.
bool IsJournalSync(const std::string& call) { return call == "fdatasync" || call == "FlushFileBuffers"; }
bool IsRename(const std::string& call) { return call == "renameat2" || call == "SetFileInformationByHandle"; }

TEST_F(CliTest, AJournalThatFailsAfterARefusedRenameStillReportsEveryFile) {
  // The second rename is refused, so the folder is planned again a window
  // at a time; the file after it now gets the freed name and a new record,
  // which the full disk refuses. Every file and folder is still reported,
  // and nothing without a record is renamed.
  for (int i = 0; i < 10; ++i) WriteFile("abc - def " + std::to_string(i) + ".mp3", std::to_string(i));
  WriteFile("abc - def 1 .mp3", "refused");
  WriteFile("abc - def 1_.mp3", "refused at first");  // "_" reads as a space
  fs::create_directory("sub");
  WriteFile("sub/ghi - jkl.mp3", "x");
  // Counted by the renamer's thread, read by the journal's.
  static std::atomic<int> renames;
  renames = 0;
  platform::SetFileFaultHook([](const char* call) {
    if (IsRename(call) && ++renames == 2) return platform::FileFault::AccessDenied;
    if (IsJournalSync(call) && renames >= 2) return platform::FileFault::DiskFull;
    return platform::FileFault::None;
  });
  const Result applied =
      RunCaught({"--apply", "--no-progress", "--recursive", "--journal", (dir_.path() / "run.journal").string()});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_EQ(CountOf(applied.Out, ".mp3 "), 13u) << applied.Out;
  EXPECT_NE(applied.Out.find("sub:\n"), std::string::npos) << applied.Out;
  EXPECT_NE(applied.Out.find(" (2 Ordner)"), std::string::npos) << applied.Out;
  EXPECT_NE(applied.Err.find("Das Journal konnte nicht vollst\xC3\xA4ndig geschrieben werden"), std::string::npos)
      << applied.Err;
  // What was made is in the journal: undo takes it back.
  EXPECT_EQ(RunCaught({"--undo", (dir_.path() / "run.journal").string(), "--apply"}).Status, 0);
  for (const auto& [name, content] : ReadFolder()) EXPECT_EQ(name.rfind("abc - def ", 0), 0u) << name;
}

TEST_F(CliTest, AFolderReplacedBeforeItsRenamesGetsNone) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder the run holds cannot be moved on Windows (its own tests swap it from outside)";
#endif
  fs::create_directory("album");
  WriteFile("album/abc - def.mp3", "mine");
  WriteFile("album/ghi - jkl.mp3", "mine too");
  // While the journal goes to the disk, someone moves the folder away and
  // puts another one with the same names in its place.
  static bool swapped;
  swapped = false;
  platform::SetFileFaultHook([](const char* call) {
    if (IsJournalSync(call) && !swapped) {
      swapped = true;
      fs::rename("album", "album.moved");
      fs::create_directory("album");
      WriteFile("album/abc - def.mp3", "theirs");
      WriteFile("album/ghi - jkl.mp3", "theirs too");
    }
    return platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "album"});
  platform::SetFileFaultHook(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_NE(applied.Err.find("verschoben oder ersetzt"), std::string::npos) << applied.Err;
  EXPECT_EQ(CountOf(applied.Out, "fehlgeschlagen  "), 2u) << applied.Out;
  fs::current_path("album");
  EXPECT_EQ(ReadFolder(), (Folder{{"abc - def.mp3", "theirs"}, {"ghi - jkl.mp3", "theirs too"}}));
  fs::current_path("../album.moved");
  EXPECT_EQ(ReadFolder(), (Folder{{"abc - def.mp3", "mine"}, {"ghi - jkl.mp3", "mine too"}}));
}

TEST_F(CliTest, AFileReplacedBeforeItsRenameStaysWhereItIs) {
  WriteFile("abc - def.mp3", "planned");
  WriteFile("ghi - jkl.mp3", "two");
  static bool replaced;
  replaced = false;
  platform::SetFileFaultHook([](const char* call) {
    if (IsJournalSync(call) && !replaced) {
      replaced = true;
      fs::remove(testing_support::NativePath("abc - def.mp3"));
      WriteFile("abc - def.mp3", "another file");
    }
    return platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--json"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_NE(applied.Out.find("\"old\":\"abc - def.mp3\",\"new\":\"ABC -- Def.MP\",\"action\":\"failed\""),
            std::string::npos)
      << applied.Out;
  EXPECT_EQ(ReadFolder(), (Folder{{"abc - def.mp3", "another file"}, {"GHI -- Jkl.MP", "two"}}));
}

TEST_F(CliTest, RenamesRefusedOneByOneKeepTheJournalSmall) {
  // Every rename refused: each failure may change what the files after it
  // get, but must not announce all of them again.
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i) WriteFile("abc - def " + std::to_string(i) + ".mp3", "x");
  platform::SetFileFaultHook(
      [](const char* call) { return IsRename(call) ? platform::FileFault::AccessDenied : platform::FileFault::None; });
  const Result applied = RunCaught({"--apply", "--journal", (dir_.path() / "run.journal").string()});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_EQ(CountOf(applied.Out, "Zugriff verweigert"), static_cast<std::size_t>(kFiles)) << applied.Out;
  std::ifstream journal(dir_.path() / "run.journal");
  std::size_t records = 0;
  for (std::string line; std::getline(journal, line);) ++records;
  // An announcement and a mark of failure for each, and a few more.
  EXPECT_LE(records, 2u * kFiles + 10);
  EXPECT_EQ(ReadFolder().size(), static_cast<std::size_t>(kFiles));
}

TEST_F(CliTest, ARenameFailingInALaterBatchOfAWideFolderStopsOnlyThatFile) {
  // A folder handed to the renamer in several batches: the failure comes
  // while later batches, planned on it, already wait; they are planned and
  // made again, and everything but the one file is renamed and undone. The
  // file that fails takes a new name that a file after it, in the same
  // batch, also gets ("_" reads as a space): that one is first refused,
  // then renamed after all.
  constexpr int kFiles = 2600;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("abc - def " + std::to_string(i) + ".mp3");
    WriteFile(names.back(), std::to_string(i));
  }
  std::sort(names.begin(), names.end());
  const std::string stem = names[1499].substr(0, names[1499].size() - 4);
  const std::string failing = stem + " .mp3";  // sorts just before names[1499]: the 1,500th rename
  WriteFile(failing, "failing");
  WriteFile(stem + "_.mp3", "refused at first");
  const Folder before = ReadFolder();
  static std::atomic<int> renames;
  renames = 0;
  platform::SetFileFaultHook([](const char* call) {
    return IsRename(call) && ++renames == 1500 ? platform::FileFault::AccessDenied : platform::FileFault::None;
  });
  const Result applied = RunCaught({"--apply", "--no-progress"});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(applied.Status, 1);
  EXPECT_NE(
      applied.Out.find(std::to_string(kFiles + 1) + " umbenannt, 0 abgelehnt, 0 unver\xC3\xA4ndert, 1 fehlgeschlagen"),
      std::string::npos)
      << applied.Out.substr(applied.Out.size() - 300);
  // The table, made while the renames go on, has a line for every file as
  // it ended, none twice.
  std::istringstream table(applied.Out);
  std::set<std::string> named;
  std::size_t renamed = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.rfind("umbenannt ", 0) == 0) ++renamed;
    if (line.rfind("fehlgeschlagen ", 0) == 0) {
      EXPECT_NE(line.find(failing), std::string::npos) << line;
    }
    if (const std::size_t at = line.find("abc - def "); at != std::string::npos)
      named.insert(line.substr(at, line.find(".mp3", at) + 4 - at));
  }
  EXPECT_EQ(renamed, static_cast<std::size_t>(kFiles) + 1);
  EXPECT_EQ(named.size(), static_cast<std::size_t>(kFiles) + 2);
  std::size_t left = 0;
  for (const auto& [name, content] : ReadFolder()) left += name.rfind("abc - def ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(RunCaught({"--undo", "--apply"}).Status, 0);
  EXPECT_EQ(ReadFolder(), before);
}

#ifndef _WIN32
// Creating 25,000 files takes minutes under Wine; the limit is the same.
TEST_F(CliTest, EveryFileOfAFolderIsHandledHoweverManyThereAre) {
  constexpr int kFiles = 25003;
  for (int i = 0; i < kFiles; ++i) std::ofstream("abc - " + std::to_string(i) + ".mp3");
  const Result planned = RunCaught({"--no-progress"});
  EXPECT_EQ(planned.Status, 0);
  EXPECT_NE(planned.Out.find("25003 umzubenennen"), std::string::npos) << planned.Out.substr(planned.Out.size() - 200);
}
#endif

TEST_F(CliTest, TheDryRunRefusesANameLongerThanTheFileSystemAllows) {
#ifdef _WIN32
  GTEST_SKIP() << "127 characters are never more than 255 UTF-16 units";
#else
  // 80 euro signs: 240 bytes of UTF-8, a name the disk holds; with six more
  // the new name needs 258.
  const std::string euros(80, '\x80');
  WriteFile(euros + ".mp3", "x");
  for (const bool apply : {false, true}) {
    std::vector<std::string> call = {
        "--no-mp", "--suffix", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "--json"};
    if (apply) call.push_back("--apply");
    const Result result = RunCaught(call);
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Out.find("\"action\":\"refused\",\"reason\":\"name-too-long\""), std::string::npos) << result.Out;
  }
  EXPECT_EQ(ReadFolder(), (Folder{{euros + ".mp3", "x"}}));
#endif
}

#ifndef _WIN32
TEST_F(CliTest, TheDryRunRefusesEveryChangeInAFolderThatCannotBeChanged) {
  // A read-only mount where the test may mount one (as root, who may write
  // into any folder of a writable one), else a folder without write rights.
  const fs::path folder = fs::current_path() / "locked";
  fs::create_directory(folder);
  WriteFile("locked/abc - def.mp3", "x");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k"), 0);
    WriteFile("locked/abc - def.mp3", "x");
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  } else {
    chmod(folder.c_str(), 0555);
  }
  for (const std::vector<std::string>& call : {std::vector<std::string>{"--json", "locked"},
                                               std::vector<std::string>{"--json", "--apply", "locked"},
                                               std::vector<std::string>{"--json", "-t", "--apply", "locked"}}) {
    const Result result = RunCaught(call);
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Out.find("\"reason\":\"folder-not-writable\""), std::string::npos) << result.Out;
  }
  EXPECT_FALSE(fs::exists(state_ / "mp3tidy" / "journal"));
  if (root)
    umount(folder.c_str());
  else
    chmod(folder.c_str(), 0755);
}

TEST_F(CliTest, AFolderThatCannotBeListedIsReportedNotTakenForEmpty) {
  WriteFile("abc - def.mp3", "x");
  platform::SetFileFaultHook([](const char* call) {
    return std::string(call) == "getdents64" ? platform::FileFault::AccessDenied : platform::FileFault::None;
  });
  const Result result = RunCaught({});
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(result.Status, 1);
  EXPECT_NE(result.Err.find("Ordner nicht lesbar"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find("(Zugriff verweigert)"), std::string::npos) << result.Err;
}

// A copy killed between writing its temporary file and naming it, on a
// file system without unnamed files (exFAT): while its writer runs, the
// temporary file is left alone; once it is gone, the next run removes it
// and says so, and a dry run only says so.
int g_ready[2], g_hold[2];
TEST_F(CliTest, TheNextRunRemovesWhatAKilledCopyLeftBehind) {
  WriteFile("abc - def.mp3", Id3v2(3, 0, 100) + Frames(kMpeg1, 3));
  ASSERT_EQ(pipe(g_ready), 0);
  ASSERT_EQ(pipe(g_hold), 0);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    platform::PlayFileSystemWithoutLinksOrFlags();
    platform::SetFileFaultHook([](const char* call) {
      if (std::string(call) == "write") {
        // The temporary file exists: the parent may look, and then kills us.
        char byte = 1;
        (void)!write(g_ready[1], &byte, 1);
        (void)!read(g_hold[0], &byte, 1);
      }
      return platform::FileFault::None;
    });
    platform::Folder here = testing_support::HereFolder();
    CopyWithoutTags(here, "abc - def.mp3", "new.mp3");
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(g_ready[0], &byte, 1), 1);
  std::vector<std::string> left;
  for (const std::string& name : testing_support::ListNames())
    if (name.rfind(".mp3tidy-", 0) == 0) left.push_back(name);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(platform::IsLeftoverOfEndedRun(left[0])) << "its writer still runs";
  EXPECT_EQ(RunCaught({"--apply"}).Err.find("Rest"), std::string::npos);
  EXPECT_TRUE(testing_support::FileExists(left[0]));

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(platform::IsLeftoverOfEndedRun(left[0])) << left[0];
  const Result dry = RunCaught({});
  EXPECT_NE(dry.Err.find("Rest eines abgebrochenen Laufs (wird mit --apply entfernt)"), std::string::npos) << dry.Err;
  EXPECT_TRUE(testing_support::FileExists(left[0]));
  const Result applied = RunCaught({"--apply"});
  EXPECT_NE(applied.Err.find("Rest eines abgebrochenen Laufs entfernt"), std::string::npos) << applied.Err;
  EXPECT_FALSE(testing_support::FileExists(left[0]));
  for (const int fd : {g_ready[0], g_ready[1], g_hold[0], g_hold[1]}) close(fd);
}
#endif

TEST_F(CliTest, ReportsSayWhatHappenedAndRefuseWhatCannotBeMeant) {
  WriteFile("abc - def.mp3", "x");
  fs::create_directory("sub");
  WriteFile("sub/ghi - jkl.mp3", "y");
  WriteFile("existing.journal", "someone's notes");
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    const char* Err;  // a part of standard error
    const char* Not;  // not in standard error
  };
  const std::vector<Case> cases = {
      {{"--apply", "--journal", "existing.journal"}, 2, "gibt es schon", ""},
      {{"--undo", "-r"}, 2, "--undo nimmt keine Optionen eines Laufs (--recursive)", ""},
      {{"--undo", "--category", "EN"}, 2, "--category", ""},
      {{"--undo", "a", "b"}, 2, "zu viele Werte", "At Most"},
      {{"--category"}, 2, "braucht einen Wert", "required"},
  };
  for (const Case& c : cases) {
    std::string call;
    for (const std::string& argument : c.Arguments) call += argument + " ";
    SCOPED_TRACE(call);
    const Result result = RunCaught(c.Arguments);
    EXPECT_EQ(result.Status, c.Status);
    EXPECT_NE(result.Err.find(c.Err), std::string::npos) << result.Err;
    if (c.Not[0] != 0) {
      EXPECT_EQ(result.Err.find(c.Not), std::string::npos) << result.Err;
    }
  }
  EXPECT_EQ(ReadFile("existing.journal"), "someone's notes");
  EXPECT_EQ(ReadFile("abc - def.mp3"), "x");
  // A folder named twice, or below another one named, is handled once.
  const Result overlapping = RunCaught({"-r", "--json", ".", "sub", "."});
  EXPECT_EQ(CountOf(overlapping.Out, "\"old\":\"ghi - jkl.mp3\""), 1u) << overlapping.Out;
  EXPECT_EQ(CountOf(overlapping.Out, "\"old\":\"abc - def.mp3\""), 1u) << overlapping.Out;
}

}  // namespace
