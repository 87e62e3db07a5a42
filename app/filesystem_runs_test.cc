// SPDX-License-Identifier: MIT
// A rename run and a tag-free-copy run of a small folder, with the results
// every file system must give: names with umlauts, a new name that is
// taken, a change of case only, and a file created under a new name just
// before the commit. It runs in the temporary directory, which the file
// system matrix (platform/posix/filesystems_test.sh) points at mounted
// exFAT, NTFS and FAT images, natively and under Wine.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <map>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/driver.h"
#include "normaliser/normaliser.h"
#include "plan/rename_options.h"
#include "platform/file_faults.h"
#include "platform/headless/headless_window.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace {

using namespace tag_fixtures;
using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

using Folder = std::map<std::string, std::string>;

const std::string kAudio = Frames(kMpeg1, 12);
const std::string kTagged = Id3v2(3, 0, 300) + kAudio + Id3v1();

// Contents by what they are, so that a failure prints something readable.
std::string Described(const std::string& content) {
  if (content == kTagged) return "<tagged>";
  if (content == kAudio) return "<audio>";
  return content.size() <= 40 ? content : "<" + std::to_string(content.size()) + " other bytes>";
}

Folder ReadFolder() {
  Folder folder;
  for (const std::string& name : ListNames()) folder[name] = Described(ReadFile(name));
  return folder;
}

// Whether this directory takes names case-insensitively (exFAT, FAT, NTFS
// under Windows, SMB shares).
bool FoldsCase() {
  WriteFile("case probe", "");
  const bool folds = FileExists("CASE PROBE");
  std::remove(testing_support::NativePath("case probe").string().c_str());
  return folds;
}

// Wine keeps a name's spelling when a rename changes only its case.
bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Old name, new name (with ".MP" off), content.
struct Song {
  const char* OldName;
  const char* NewName;
};
const Song kSongs[] = {
    {"abba -- waterloo.mp3", "ABBa -- Waterloo.mp3"},  // case only
    {"m\xFCller - stra\xDF"
     "e.mp3",
     "M\xFCLler -- Stra\xDF"
     "e.mp3"},                                                     // umlauts
    {"03 - queen - radio ga ga.mp3", "QUEen -- Radio ga ga.mp3"},  // taken
};
const char kTakenContent[] = "another file";

void MakeFolder() {
  for (const Song& song : kSongs) WriteFile(song.OldName, kTagged);
  WriteFile("QUEen -- Radio ga ga.mp3", kTakenContent);
}

// What a user does while the window starts up: taken one a pump, in the
// order given.
void AtStartUp(headless::ActionKind kind, int id = 0, const std::string& text = "") {
  headless::ScheduleWhen(headless::Trigger::FirstPump(), {kind, id, text});
}

// The name taken just before the commit: by the first file call of the pass.
const char* g_take_name = nullptr;
platform::FileFault TakeNameAtFirstCall(const char*) {
  if (g_take_name != nullptr) {
    WriteFile(g_take_name, "saved meanwhile");
    g_take_name = nullptr;
  }
  return platform::FileFault::None;
}

void RunCommitPass(bool copies, const char* take_name = nullptr) {
  g_take_name = take_name;
  platform::SetFileFaultHook(TakeNameAtFirstCall);
  headless::Reset();
  AtStartUp(headless::ActionKind::Toggle, kTypeMPBoxId);
  if (!copies) AtStartUp(headless::ActionKind::Toggle, kDeleteTagBoxId);
  AtStartUp(headless::ActionKind::Enter);
  RunProgram();
  platform::SetFileFaultHook(nullptr);
}

TEST(FileSystemRunsTest, NewNamesAreTheOnesThisFolderExpects) {
  RenameOptions options;
  options.TypeMP = 0;
  for (const Song& song : kSongs) EXPECT_EQ(ComputeNewName(song.OldName, options), song.NewName);
}

TEST(FileSystemRunsTest, RenameRun) {
  testing_support::ScopedWorkDir dir;
  MakeFolder();
  RunCommitPass(false);
  const char* case_renamed = RunningUnderWine() ? kSongs[0].OldName : kSongs[0].NewName;
  EXPECT_EQ(ReadFolder(),
            (Folder{{case_renamed, "<tagged>"},
                    {kSongs[1].NewName, "<tagged>"},
                    {kSongs[2].OldName, "<tagged>"},
                    {kSongs[2].NewName, kTakenContent}}));
}

TEST(FileSystemRunsTest, CopyRun) {
  testing_support::ScopedWorkDir dir;
  MakeFolder();
  const bool folds = FoldsCase();
  RunCommitPass(true);
  Folder expected = {{kSongs[1].OldName, "<tagged>"},
                     {kSongs[1].NewName, "<audio>"},
                     {kSongs[2].OldName, "<tagged>"},
                     {kSongs[2].NewName, kTakenContent}};
  if (folds) {
    // The new name is the source itself: rewritten in place, under either
    // spelling.
    const std::vector<std::string> names = ListNames();
    const bool old_spelling = std::find(names.begin(), names.end(), kSongs[0].OldName) != names.end();
    expected[old_spelling ? kSongs[0].OldName : kSongs[0].NewName] = "<audio>";
  } else {
    expected[kSongs[0].OldName] = "<tagged>";
    expected[kSongs[0].NewName] = "<audio>";
  }
  EXPECT_EQ(ReadFolder(), expected);
}

TEST(FileSystemRunsTest, NameTakenJustBeforeTheCommitIsNeverReplaced) {
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "copies" : "renames");
    testing_support::ScopedWorkDir dir;
    MakeFolder();
    RunCommitPass(copies, kSongs[1].NewName);
    EXPECT_EQ(ReadFile(kSongs[1].NewName), "saved meanwhile");
    EXPECT_EQ(Described(ReadFile(kSongs[1].OldName)), "<tagged>");
    EXPECT_EQ(ReadFile(kSongs[2].NewName), kTakenContent);
    for (const std::string& name : ListNames()) EXPECT_NE(name[0], '.') << "left behind: " << name;
  }
}

TEST(FileSystemRunsTest, NamesTheFileSystemCannotHoldLeaveTheFileAlone) {
  // FAT and exFAT refuse these characters; elsewhere the names are fine.
  testing_support::ScopedWorkDir dir;
  WriteFile("song.mp3", kTagged);
  headless::Reset();
  AtStartUp(headless::ActionKind::Toggle, kTypeMPBoxId);
  AtStartUp(headless::ActionKind::Toggle, kDeleteTagBoxId);
  AtStartUp(headless::ActionKind::Type, kArtistPrefixBoxId, "a:b|c");
  AtStartUp(headless::ActionKind::Enter);
  RunProgram();
  const std::vector<std::string> names = ListNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(Described(ReadFile(names[0])), "<tagged>");
}

}  // namespace

}  // namespace mp3tidy
