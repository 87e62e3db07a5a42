// SPDX-License-Identifier: MIT
#include "app/strip_tags.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "platform/headless/headless_window.h"
#include "tags/tag_rules.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace {

using namespace tag_fixtures;
using testing_support::FileExists;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The counter label as ShowTagStatus writes it; NumberText adds its own leading blank, which is
// why the expected texts below read kCounterLabel + " 1".
const std::string kCounterLabel = " Dateien ID3-Tag gel\xF6scht: ";

// Each test runs in the working folder of dir_ with a fresh headless main window, so image and
// text writes can be read back for each control.
class StripTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    CreateMainWindow("mp3tidy", "", "", "");
  }
  // Only the writes to the tag status image, in call order, one for each StripTags call.
  std::vector<std::string> Images() {
    std::vector<std::string> names;
    for (const auto& [id, name] : headless::ImageWrites())
      if (id == kTagStatusImageId) names.push_back(name);
    return names;
  }

  testing_support::ScopedWorkDir dir_;
  RunCounters counters_;
  // audio_ is the content that every test expects to survive the cut unchanged.
  const std::string audio_ = Frames(kMpeg1Crc, 40);
};

// The source has an ID3v2 block before the audio and APEv2 and ID3v1 tags after it; only the audio
// reaches new.mp3, the source is left as it was, and one pump follows the counter update.
TEST_F(StripTagsTest, TaggedFileIsWrittenCutUnderTheNewNameAndCounted) {
  WriteFile("old.mp3", Id3v2(3, 0, 3000) + audio_ + Apev2(true) + Id3v1());
  StripTags(testing_support::HereFolder(), "old.mp3", "new.mp3", counters_);

  EXPECT_EQ(ReadFile("new.mp3"), audio_);
  EXPECT_EQ(ReadFile("old.mp3"), Id3v2(3, 0, 3000) + audio_ + Apev2(true) + Id3v1());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"new.mp3", "old.mp3"}));  // no temporary file left
  EXPECT_EQ(counters_.TagsDeleted, 1);
  EXPECT_EQ(Images(), std::vector<std::string>{"KREUZ_rt"});
  EXPECT_EQ(headless::TextsWrittenTo(kTagsDeletedTextId), std::vector<std::string>{kCounterLabel + " 1"});
  EXPECT_EQ(headless::PumpCount(), 1);
}

// Without any tag the copy equals the source and the green hook is shown; the counter is never
// written and nothing is pumped, because PumpPending runs only in the tagged branch.
TEST_F(StripTagsTest, UntaggedFileIsCopiedByteForByteWithoutCounting) {
  WriteFile("old.mp3", audio_);
  StripTags(testing_support::HereFolder(), "old.mp3", "new.mp3", counters_);

  EXPECT_EQ(ReadFile("new.mp3"), audio_);
  EXPECT_EQ(counters_.TagsDeleted, 0);
  EXPECT_EQ(Images(), std::vector<std::string>{"HAKEN_gr"});
  EXPECT_TRUE(headless::TextsWrittenTo(kTagsDeletedTextId).empty());
  EXPECT_EQ(headless::PumpCount(), 0);
}

// A trailing "APE" without a full tag still counts as a found tag, yet the whole source is written
// unchanged.
TEST_F(StripTagsTest, ApeWithoutApetagCountsAndWritesTheContentUnchanged) {
  const std::string content = audio_ + "APE" + Filler(50);
  WriteFile("old.mp3", content);
  StripTags(testing_support::HereFolder(), "old.mp3", "new.mp3", counters_);
  EXPECT_EQ(ReadFile("new.mp3"), content);
  EXPECT_EQ(counters_.TagsDeleted, 1);
}

// In a run of three files the icon follows each file, while the counter text and the pumps come
// only for the two tagged ones, reading 1 and then 2.
TEST_F(StripTagsTest, CounterAndIconFollowEachFileOfARun) {
  WriteFile("a.mp3", Id3v2(3, 0, 100) + audio_);
  WriteFile("b.mp3", audio_);
  WriteFile("c.mp3", audio_ + Id3v1());
  StripTags(testing_support::HereFolder(), "a.mp3", "A.mp3", counters_);
  StripTags(testing_support::HereFolder(), "b.mp3", "B.mp3", counters_);
  StripTags(testing_support::HereFolder(), "c.mp3", "C.mp3", counters_);

  EXPECT_EQ(Images(), (std::vector<std::string>{"KREUZ_rt", "HAKEN_gr", "KREUZ_rt"}));
  EXPECT_EQ(headless::TextsWrittenTo(kTagsDeletedTextId),
            (std::vector<std::string>{kCounterLabel + " 1", kCounterLabel + " 2"}));
  EXPECT_EQ(counters_.TagsDeleted, 2);
  EXPECT_EQ(headless::PumpCount(), 2);
  for (const char* name : {"A.mp3", "B.mp3", "C.mp3"}) EXPECT_EQ(ReadFile(name), audio_) << name;
}

// Writing under the source's own name replaces it with the cut content, and no second file is left
// behind.
TEST_F(StripTagsTest, NewNameEqualToOldNameRewritesTheFileToTheCutContent) {
  WriteFile("same.mp3", Id3v2(4, 0, 5000) + audio_ + Id3v1());
  StripTags(testing_support::HereFolder(), "same.mp3", "same.mp3", counters_);
  EXPECT_EQ(ReadFile("same.mp3"), audio_);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"same.mp3"});
  EXPECT_EQ(counters_.TagsDeleted, 1);
}

// With nothing to cut, the same-name case leaves the file in place: a hard link made beforehand
// must still share it afterwards, which replacing the file would break.
TEST_F(StripTagsTest, NewNameEqualToOldNameWithNothingToCutLeavesTheFileAlone) {
  for (const std::string& content : {audio_, audio_ + "APE" + Filler(10)}) {
    WriteFile("same.mp3", content);
    std::error_code no_links;
    // A failure to link is kept in no_links instead of being thrown, so the test still runs where
    // hard links can't be made and simply skips the check.
    std::filesystem::create_hard_link("same.mp3", "witness", no_links);
    StripTags(testing_support::HereFolder(), "same.mp3", "same.mp3", counters_);
    EXPECT_EQ(ReadFile("same.mp3"), content);
    // Still the very same file: the link made before still shares it.
    if (!no_links) {
      EXPECT_TRUE(std::filesystem::equivalent("same.mp3", "witness"));
    }
    std::filesystem::remove("witness", no_links);
  }
}

// A regular file, a folder and, where symlinks can be made, a dangling link under the target name
// must all survive. The icon and the counter still record each attempt.
TEST_F(StripTagsTest, ExistingOtherFileUnderTheNewNameIsNeverReplaced) {
  const std::string tagged = Id3v2(3, 0, 100) + audio_;
  struct Case {
    const char* Name;
    std::string Content;
    bool Tagged;
  };
  for (const Case& c : {Case{"tagged", tagged, true}, Case{"untagged", audio_, false}}) {
    SCOPED_TRACE(c.Name);
    headless::Reset();
    CreateMainWindow("mp3tidy", "", "", "");
    counters_ = RunCounters{};
    WriteFile("old.mp3", c.Content);
    WriteFile("taken.mp3", "another song");
    std::filesystem::create_directory("folder.mp3");
    std::vector<std::string> targets{"taken.mp3", "folder.mp3"};
    std::error_code no_symlinks;
    // A link to a target that does not exist; if it can't be made, the error is kept and that
    // target is dropped.
    std::filesystem::create_symlink("nowhere", "dangling.mp3", no_symlinks);
    if (!no_symlinks) targets.push_back("dangling.mp3");

    for (const std::string& target : targets) StripTags(testing_support::HereFolder(), "old.mp3", target, counters_);

    EXPECT_EQ(ReadFile("taken.mp3"), "another song");
    EXPECT_TRUE(std::filesystem::is_directory("folder.mp3"));
    EXPECT_TRUE(std::filesystem::is_empty("folder.mp3"));
    if (!no_symlinks) {
      EXPECT_EQ(std::filesystem::read_symlink("dangling.mp3"), "nowhere");
    }
    EXPECT_EQ(ReadFile("old.mp3"), c.Content);
    std::vector<std::string> names{"folder.mp3", "old.mp3", "taken.mp3"};
    if (!no_symlinks) names.insert(names.begin(), "dangling.mp3");
    EXPECT_EQ(ListNames(), names);
    // The window and the counter still tell what was found.
    EXPECT_EQ(counters_.TagsDeleted, c.Tagged ? static_cast<int>(targets.size()) : 0);
    EXPECT_EQ(Images(), std::vector<std::string>(targets.size(), c.Tagged ? "KREUZ_rt" : "HAKEN_gr"));
    // Clean up inside the loop so that the second case starts from the same names.
    std::filesystem::remove_all("folder.mp3");
    std::filesystem::remove("dangling.mp3", no_symlinks);
    std::filesystem::remove("taken.mp3");
  }
}

// A source that does not exist is shown as untagged: green hook, no count, and no file appears.
TEST_F(StripTagsTest, VanishedSourceIsNotRecreatedAndNothingIsWritten) {
  StripTags(testing_support::HereFolder(), "gone.mp3", "new.mp3", counters_);
  EXPECT_TRUE(ListNames().empty());
  EXPECT_EQ(Images(), std::vector<std::string>{"HAKEN_gr"});
  EXPECT_EQ(counters_.TagsDeleted, 0);
}

// Wildcards, paths into a subfolder or the parent, an empty name and a 128-character name are all
// refused as targets; old.mp3, sub and the parent folder stay as they were.
TEST_F(StripTagsTest, NamesTheProgramMayNotWriteAreRefused) {
  const std::string tagged = Id3v2(3, 0, 100) + audio_;
  WriteFile("old.mp3", tagged);
  std::filesystem::create_directory("sub");
  const std::string too_long = std::string(124, 'x') + ".mp3";  // 128 characters
  for (const std::string& bad : {std::string("a*.mp3"),
                                 std::string("a?.mp3"),
                                 std::string("sub/x.mp3"),
                                 std::string("../x.mp3"),
                                 std::string(""),
                                 too_long}) {
    StripTags(testing_support::HereFolder(), "old.mp3", bad, counters_);
  }
  // A bad source name is not even opened.
  StripTags(testing_support::HereFolder(), "o?d.mp3", "fine.mp3", counters_);

  EXPECT_EQ(ListNames(), (std::vector<std::string>{"old.mp3", "sub"}));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_FALSE(std::filesystem::exists("../x.mp3"));
  EXPECT_EQ(ReadFile("old.mp3"), tagged);
  // The source was readable, so each of the six counts as tagged.
  EXPECT_EQ(counters_.TagsDeleted, 6);
  // The last call, with the bad source name, shows the green hook.
  EXPECT_EQ(Images().back(), "HAKEN_gr");
}

// The names hold single Windows-1252 bytes; the copy must be found again under the new name, so
// both names reach the file system and come back intact.
TEST_F(StripTagsTest, WindowsNamesReachTheFileSystemAndBack) {
  const std::string old_name = "M\xFCller.mp3";      // Müller
  const std::string new_name = "EN  M\xDCLLER.mp3";  // MÜLLER
  WriteFile(old_name, Id3v2(3, 0, 100) + audio_);
  StripTags(testing_support::HereFolder(), old_name, new_name, counters_);
  EXPECT_EQ(ReadFile(new_name), audio_);
}

TEST_F(StripTagsTest, FileLongerThanAScanPieceWithAFrameAcrossThePieceBoundary) {
  // The first frame header starts one byte before the end of the first piece
  // that the scan reads behind the ID3v2 block.
  const std::string block = Id3v2(3, 0, 200);
  const std::string junk(kLeadingScanChunk - 1, '\0');
  const std::string body = Frames(kMpeg2, 2000, 208);  // about 400 KB
  WriteFile("big.mp3", block + junk + body + Apev2(true) + Id3v1());
  StripTags(testing_support::HereFolder(), "big.mp3", "cut.mp3", counters_);
  // Only the frames survive: the ID3v2 block, the zero filler before the first frame, and the
  // trailing APEv2 and ID3v1 tags are all cut.
  EXPECT_EQ(ReadFile("cut.mp3"), body);
}

}  // namespace

}  // namespace mp3tidy
