// SPDX-License-Identifier: MIT
#include "plan/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace {

using namespace mp3tidy;
using namespace tag_fixtures;
using testing_support::WriteFile;

// One expected change per row, compared field by field; Reason defaults to None, so rows for
// renames, copies and unchanged files leave it out.
struct Expected {
  std::string OldName;
  std::string NewName;
  PlanAction Action;
  RefusalReason Reason = RefusalReason::None;
};

// Plans the current directory at the default capacity and takes every change in list order. It
// never calls Failed() or Rewind(), so each change is planned as if every earlier one was made.
// Start()'s status is dropped: a folder that cannot be listed gives an empty list and so no
// changes.
std::vector<PlannedChange> PlanAll(const RenameOptions& options) {
  platform::Folder here = testing_support::HereFolder();
  FolderPlan plan(options);
  plan.Start(here);
  std::vector<PlannedChange> changes;
  while (plan.HasNext()) changes.push_back(plan.Next());
  return changes;
}

// Only the names, action and reason are compared; cuts, sizes and fault details are checked by the
// tests that need them. The size is asserted first, so a short plan stops the test before the loop
// indexes past its end.
void ExpectPlan(const std::vector<PlannedChange>& changes, const std::vector<Expected>& expected) {
  ASSERT_EQ(changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].OldName);
    EXPECT_EQ(changes[i].OldName, expected[i].OldName);
    EXPECT_EQ(changes[i].NewName, expected[i].NewName);
    EXPECT_EQ(changes[i].Action, expected[i].Action);
    EXPECT_EQ(changes[i].Reason, expected[i].Reason);
  }
}

// The defaults give a plan that changes no names and renames rather than copies: the first case
// below leaves "a b.mp3" unchanged. A delete_tag of 1 turns on the tag-free copy, as
// RenameOptions' check state.
RenameOptions Options(const char* delete_count = "", int type_mp = 0, int delete_tag = 0) {
  RenameOptions options;
  options.DeleteCount = delete_count;
  options.TypeMP = type_mp;
  options.DeleteTag = delete_tag;
  return options;
}

// "d.mp3" is written first yet lands last, so the list follows byte order, not creation order.
// Extensions in any case count, while "e.txt" and ".hidden.mp3" are left out. A capacity of 2
// keeps "a.mp3" and "b.MP3", and 0 keeps nothing.
TEST(ScanFileListTest, KeepsTheFirstNamesInByteOrderUpToTheCapacity) {
  testing_support::ScopedWorkDir dir;
  for (const char* name : {"d.mp3", "b.MP3", "a.mp3", "c.Mp3", "e.txt", ".hidden.mp3"}) WriteFile(name, "");
  EXPECT_EQ(ScanFileList(testing_support::HereFolder()), (std::vector<Text>{"a.mp3", "b.MP3", "c.Mp3", "d.mp3"}));
  EXPECT_EQ(ScanFileList(testing_support::HereFolder(), 2), (std::vector<Text>{"a.mp3", "b.MP3"}));
  EXPECT_TRUE(ScanFileList(testing_support::HereFolder(), 0).empty());
}

// Each case plans a fresh folder, so every outcome depends only on its own files and on the order
// of the list.
TEST(FolderPlanTest, RenamesFollowTheFolderAsEarlierFilesOfTheRunLeaveIt) {
  struct Case {
    const char* Name;
    std::vector<std::string> Files;
    RenameOptions Options;
    std::vector<Expected> Outcomes;
  };
  // In the second case "Xa B.mp3" sorts before "a B.mp3" ('X' is 0x58, 'a' 0x61), so "a B.mp3"
  // still exists when the first file is planned. The fourth case shows that a subfolder and a file
  // outside the list ("b.MP") both hold names.
  const std::vector<Case> cases = {
      {"an earlier rename frees the name a later file takes",
       {"a B.mp3", "xa B.mp3", "yxa B.mp3"},
       Options("1"),
       {{"a B.mp3", "B.mP3", PlanAction::Rename},
        {"xa B.mp3", "a B.mp3", PlanAction::Rename},
        {"yxa B.mp3", "xa B.mp3", PlanAction::Rename}}},
      {"a later file still holds the name an earlier one wants",
       {"Xa B.mp3", "a B.mp3"},
       Options("1"),
       {{"Xa B.mp3", "a B.mp3", PlanAction::Refused, RefusalReason::NameTakenByOtherFile},
        {"a B.mp3", "B.mP3", PlanAction::Rename}}},
      {"an earlier file of the run takes the name",
       {"abc - def.mp3", "abc -- def.mp3"},
       Options("", 1),
       {{"abc - def.mp3", "ABC -- Def.MP", PlanAction::Rename},
        {"abc -- def.mp3", "ABC -- Def.MP", PlanAction::Refused, RefusalReason::NameTakenByEarlierFile}}},
      {"another entry has the name, a folder included",
       {"a.mp3", "a.MP/", "b.mp3", "b.MP"},
       Options("", 1),
       {{"a.mp3", "a.MP", PlanAction::Refused, RefusalReason::NameTakenByOtherFile},
        {"b.mp3", "b.MP", PlanAction::Refused, RefusalReason::NameTakenByOtherFile}}},
      {"a name that stays is unchanged", {"a b.mp3"}, Options(), {{"a b.mp3", "a b.mp3", PlanAction::Unchanged}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::ScopedWorkDir dir;
    for (const std::string& file : c.Files) {
      // A trailing '/' marks a subfolder to create; every other file holds its own name as
      // content.
      if (file.back() == '/')
        std::filesystem::create_directory(testing_support::NativePath(file.substr(0, file.size() - 1)));
      else
        WriteFile(file, file);
    }
    ExpectPlan(PlanAll(c.Options), c.Outcomes);
  }
}

// The expected list is the same names put through SortNames; the plan's scan must give exactly
// that order. There are 256 names, well under the default capacity, so none is cut.
TEST(FolderPlanTest, TheFileListIsInByteOrder) {
  // Names that tie on their first eight or sixteen bytes, are shorter than
  // that, or hold bytes from 128 up, which sort after ASCII; no two differ
  // in case only, so that a file system ignoring case holds them all.
  std::vector<Text> names = {"0123456789abcdef0.mp3",
                             "0123456789abcdef.mp3",
                             "0123456789abcdefg.mp3",
                             "0123456789abcdeG.mp3",
                             "01234567.mp3",
                             "0123456.mp3",
                             "a.mp3",
                             "B.mp3",
                             "zz.mp3",
                             "\xC4rger.mp3",
                             "\xE4rgern.mp3",
                             "\x80uro.mp3",
                             "abcdefgh\xFF.mp3",
                             "abcdefgh~.mp3",
                             "abcdefghijklmnop\xE9.mp3",
                             "abcdefghijklmnop .mp3"};
  // And groups large enough to be split word by word, sharing beginnings
  // that end before, at and after a word's edge, some names a beginning
  // of others.
  for (const char* shared : {"", "x", "abcdefg", "abcdefgh", "abcdefghijklmnopq", "The Artist - The Album (Live) - "})
    for (int i = 0; i < 40; ++i)
      names.push_back(std::string(shared) + std::to_string(i * 7 % 40) + (i % 3 == 0 ? "" : "\xE9") + ".mp3");
  // Every name is created, so the expected list is the whole of names once sorted.
  testing_support::ScopedWorkDir dir;
  for (const Text& name : names) WriteFile(name, "");
  SortNames(names, static_cast<long long>(names.size()));
  platform::Folder here = testing_support::HereFolder();
  FolderPlan plan(Options());
  plan.Start(here);
  EXPECT_EQ(plan.FileList(), names);
}

// Revisiting "one" after "two", and "big" after both, shows that entries of an earlier folder
// neither linger in nor vanish from the tables.
TEST(FolderPlanTest, OnePlanServesFolderAfterFolder) {
  // The plan keeps its tables and texts from one folder to the next: each
  // folder must still see only its own names. "big" has more files than
  // the list holds (a small list here: Wine creates files slowly); "one"
  // has an entry that takes the new name of its file, "two" has not.
  constexpr std::size_t kCapacity = 300;
  testing_support::ScopedWorkDir dir;
  const std::filesystem::path top = std::filesystem::current_path();
  std::vector<Text> big_list;
  std::filesystem::create_directory("big");
  std::filesystem::current_path("big");
  // Counts i down from 302 to 0, so 303 files are created from the highest number to the lowest.
  // The zero-padded numbers ("00000 x.mp3", "00001 yy.mp3") make byte order follow the number, so
  // the 300 names under the capacity are the ones with i below 300.
  for (std::size_t i = kCapacity + 3; i-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu %s.mp3", i, i % 2 == 0 ? "x" : "yy");
    WriteFile(name, "");
    if (i < kCapacity) big_list.push_back(name);
  }
  // The names were pushed from high numbers to low, so they are sorted before being compared with
  // the plan's list.
  std::sort(big_list.begin(), big_list.end());
  std::filesystem::current_path(top);
  for (const char* folder : {"one", "two"}) {
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    WriteFile("a B.mp3", "");
    // Only "one" gets the subfolder "B.mP3", the new name that Options("1") gives "a B.mp3", as in
    // the first rename case.
    if (std::string(folder) == "one") std::filesystem::create_directory("B.mP3");
    std::filesystem::current_path(top);
  }
  struct Step {
    const char* Folder;
    std::vector<Expected> Outcomes;  // none for "big"
  };
  const std::vector<Step> steps = {
      {"one", {{"a B.mp3", "B.mP3", PlanAction::Refused, RefusalReason::NameTakenByOtherFile}}},
      {"big", {}},
      {"two", {{"a B.mp3", "B.mP3", PlanAction::Rename}}},
      {"one", {{"a B.mp3", "B.mP3", PlanAction::Refused, RefusalReason::NameTakenByOtherFile}}},
      {"big", {}},
  };
  // One plan serves every step; each Start() rescans its folder into the tables kept from the step
  // before.
  FolderPlan plan(Options("1"), kCapacity);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Folder);
    std::filesystem::current_path(top / step.Folder);
    platform::Folder here = testing_support::HereFolder();
    plan.Start(here);
    if (std::string(step.Folder) == "big") {
      EXPECT_EQ(plan.FileList(), big_list);
    } else {
      std::vector<PlannedChange> changes;
      while (plan.HasNext()) changes.push_back(plan.Next());
      ExpectPlan(changes, step.Outcomes);
    }
  }
  std::filesystem::current_path(top);
}

// The '*' of the prefix reaches the new name, so the new name is at fault and the character is
// reported. The 130-character prefix then pushes the new name past the 127-character limit.
TEST(FolderPlanTest, NamesTheProgramOrTheSystemRefusesAreReportedWithTheirCause) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a b.mp3", "x");
  RenameOptions options = Options();
  options.ArtistPrefix = "AC*DC";
  std::vector<PlannedChange> changes = PlanAll(options);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Action, PlanAction::Refused);
  EXPECT_EQ(changes[0].Reason, RefusalReason::InvalidName);
  EXPECT_FALSE(changes[0].OldNameAtFault);
  EXPECT_EQ(changes[0].BadCharacter, '*');

  options.ArtistPrefix = std::string(130, 'x');
  changes = PlanAll(options);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Reason, RefusalReason::NameTooLong);
  EXPECT_FALSE(changes[0].OldNameAtFault);
}

// The list in byte order starts with "ABBa" (uppercase sorts first), then "a b.mp3" (a blank sorts
// before 'b'). "ABBa -- Waterloo.mp3" keeps its own name and loses its tag, so it is rewritten in
// place and still holds the name that "abba - waterloo.mp3" wants. "abc_-_def.mp3" wants the name
// the earlier copy took.
TEST(FolderPlanTest, CopiesSayWhatIsCutAndWhichNamesAreTaken) {
  testing_support::ScopedWorkDir dir;
  const std::string audio = Frames(kMpeg1, 30);
  WriteFile("abc - def.mp3", Id3v2(3, 0, 1000) + audio + Id3v1());
  WriteFile("abc_-_def.mp3", audio);
  WriteFile("ghi - jkl.mp3", audio);
  // Its own new name with ".MP" off: rewritten without its tag.
  WriteFile("ABBa -- Waterloo.mp3", Id3v2(3, 0, 100) + audio);
  WriteFile("abba - waterloo.mp3", audio);
  // Its own new name, and nothing to cut.
  WriteFile("a b.mp3", audio);
  const std::vector<PlannedChange> changes = PlanAll(Options("", 0, 1));
  ExpectPlan(changes,
             {{"ABBa -- Waterloo.mp3", "ABBa -- Waterloo.mp3", PlanAction::Copy},
              {"a b.mp3", "a b.mp3", PlanAction::Unchanged},
              {"abba - waterloo.mp3", "ABBa -- Waterloo.mp3", PlanAction::Refused, RefusalReason::NameTakenByOtherFile},
              {"abc - def.mp3", "ABC -- Def.mp3", PlanAction::Copy},
              {"abc_-_def.mp3", "ABC -- Def.mp3", PlanAction::Refused, RefusalReason::NameTakenByEarlierFile},
              {"ghi - jkl.mp3", "GHI -- Jkl.mp3", PlanAction::CopyUnchanged}});
  // The leading cut is 1010 bytes, the fixture's 1000 plus the ten-byte ID3v2 header. The trailing
  // ID3v1 block is 128 bytes, cut after the leading one.
  ASSERT_EQ(changes[3].Cuts.size(), 2u);
  EXPECT_EQ(changes[3].Cuts[0].Kind, CutKind::Leading);
  EXPECT_EQ(changes[3].Cuts[0].Size, 1010);
  EXPECT_EQ(changes[3].Cuts[1].Kind, CutKind::Id3v1);
  EXPECT_EQ(changes[3].Cuts[1].Size, 128);
}

// The hook fails every file open the copy check makes ("openat" on Linux, "CreateFileW" on
// Windows) with access denied. The hook is cleared before the expectations, so a failed assertion
// cannot leave it set for later tests.
TEST(FolderPlanTest, AnUnreadableFileIsRefusedForACopy) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a b.mp3", "x");
  platform::SetFileFaultHook([](const char* call) {
    return std::string(call) == "openat" || std::string(call) == "CreateFileW" ? platform::FileFault::AccessDenied
                                                                               : platform::FileFault::None;
  });
  const std::vector<PlannedChange> changes = PlanAll(Options("", 0, 1));
  platform::SetFileFaultHook(nullptr);
  ExpectPlan(changes, {{"a b.mp3", "a b.mp3", PlanAction::Refused, RefusalReason::NotReadable}});
}

}  // namespace
