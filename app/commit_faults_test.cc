// SPDX-License-Identifier: MIT
// Every file call of a commit pass failed in turn: a tag-free copy to a new
// name, a rewrite in place and an untagged copy, and the same folder in a
// rename run. Whatever call fails with whatever error, the folder ends as
// after a run without the fault, but for the one file being handled, which
// is left exactly as it was (its source byte-identical, nothing under its
// new name) or, where the fault hid its tags, copied whole; never a
// temporary file, never a part of a file, no other file touched.
#include <gtest/gtest.h>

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
using platform::FileFault;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

using Folder = std::map<std::string, std::string>;  // name -> content

struct Song {
  std::string Name;
  std::string Content;
  std::string Cut;  // the content without its tags
};

std::vector<Song> Songs() {
  const std::string audio = Frames(kMpeg1, 30);
  return {
      {"03 - queen - radio ga ga.mp3", Id3v2(3, 0, 2000) + audio + Id3v1(), audio},
      // Tidy already: with ".MP" off its new name is its own.
      {"ABBa -- Waterloo.mp3", Id3v2(4, 0, 500) + audio + Apev2(true), audio},
      {"07 - untagged - song.mp3", audio, audio},
  };
}

const Folder kBystanders = {{"notes.txt", "not an MP3 file"}};

Folder ReadFolder() {
  Folder folder;
  for (const std::string& name : ListNames()) folder[name] = ReadFile(name);
  return folder;
}

enum class Outcome {
  Done,
  Untouched,
  // A source that could not be read counts as untagged and is copied as it
  // is (a copy onto itself leaves it as it is).
  CopiedWhole,
};

// The folder after a commit pass in which the song at index odd (if any)
// ended as odd_outcome and all others as they should.
Folder ExpectedFolder(bool copies, int odd = -1, Outcome odd_outcome = Outcome::Done) {
  RenameOptions options;
  options.TypeMP = 0;
  options.DeleteTag = copies ? 1 : 0;
  Folder folder = kBystanders;
  const std::vector<Song> songs = Songs();
  for (int i = 0; i < static_cast<int>(songs.size()); ++i) {
    const Song& song = songs[i];
    const std::string new_name = ComputeNewName(song.Name, options);
    const Outcome outcome = i == odd ? odd_outcome : Outcome::Done;
    folder[song.Name] = song.Content;
    if (outcome == Outcome::Untouched) continue;
    if (!copies) {
      folder.erase(song.Name);
      folder[new_name] = song.Content;
    } else {
      // Over the source itself for the tidy name.
      folder[new_name] = outcome == Outcome::CopiedWhole ? song.Content : song.Cut;
    }
  }
  return folder;
}

// What a user does while the window starts up: taken one a pump, in the
// order given.
void AtStartUp(headless::ActionKind kind, int id = 0, const std::string& text = "") {
  headless::ScheduleWhen(headless::Trigger::FirstPump(), {kind, id, text});
}

void RunCommitPass(bool copies) {
  for (const auto& [name, content] : kBystanders) WriteFile(name, content);
  for (const Song& song : Songs()) WriteFile(song.Name, song.Content);
  headless::Reset();
  AtStartUp(headless::ActionKind::Toggle, kTypeMPBoxId);
  if (!copies) AtStartUp(headless::ActionKind::Toggle, kDeleteTagBoxId);
  AtStartUp(headless::ActionKind::Enter);
  RunProgram();
}

// The hook: counts the calls, fails the one numbered g_fail_at.
std::vector<std::string> g_calls;
std::size_t g_fail_at = 0;
FileFault g_fault = FileFault::None;

FileFault CountAndFail(const char* call) {
  g_calls.push_back(call);
  return g_calls.size() == g_fail_at ? g_fault : FileFault::None;
}

struct HookReset {
  ~HookReset() { platform::SetFileFaultHook(nullptr); }
};

TEST(CommitFaultsTest, AnyFailingFileCallLeavesItsFileAsItWasAndTheOthersDone) {
  HookReset reset;
  platform::SetFileFaultHook(CountAndFail);
  for (const bool copies : {true, false}) {
    SCOPED_TRACE(copies ? "tag-free copies" : "renames");
    // A run without a fault: how many calls there are to fail.
    std::size_t total = 0;
    {
      testing_support::ScopedWorkDir dir;
      g_calls.clear();
      g_fail_at = 0;
      RunCommitPass(copies);
      ASSERT_TRUE(ReadFolder() == ExpectedFolder(copies)) << ::testing::PrintToString(ListNames());
      total = g_calls.size();
    }
    ASSERT_GT(total, 3u);
    std::vector<Folder> allowed = {ExpectedFolder(copies)};
    for (int i = 0; i < static_cast<int>(Songs().size()); ++i) {
      allowed.push_back(ExpectedFolder(copies, i, Outcome::Untouched));
      if (copies) allowed.push_back(ExpectedFolder(copies, i, Outcome::CopiedWhole));
    }

    for (const FileFault fault :
         {FileFault::DiskFull, FileFault::AccessDenied, FileFault::IoError, FileFault::Vanished}) {
      for (std::size_t at = 1; at <= total; ++at) {
        testing_support::ScopedWorkDir dir;
        g_calls.clear();
        g_fail_at = at;
        g_fault = fault;
        RunCommitPass(copies);
        const std::string failed = at <= g_calls.size() ? g_calls[at - 1] : "(none)";
        const Folder folder = ReadFolder();
        bool found = false;
        for (const Folder& expected : allowed) found = found || folder == expected;
        // A folder that cannot be listed has no file to handle.
        if (failed == "getdents64") {
          Folder untouched = kBystanders;
          for (const Song& song : Songs()) untouched[song.Name] = song.Content;
          found = found || folder == untouched;
        }
        EXPECT_TRUE(found) << "fault " << static_cast<int>(fault) << " at call " << at << " (" << failed
                           << ") left: " << ::testing::PrintToString(ListNames());
      }
    }
  }
}

}  // namespace

}  // namespace mp3tidy
