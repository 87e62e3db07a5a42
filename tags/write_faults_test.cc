// SPDX-License-Identifier: MIT
// A write that fails part of the way (a full disk, a source that shrinks)
// must leave no trace: no new name, no temporary file, the source as it was.
// Every other failing call is tried by the commit-pass fault walk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_io.h"
#include "tags/tag_free_copy.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace {

using namespace tag_fixtures;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A small file system of its own, mounted for the test and gone after it.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(const std::string& size) {
    path_ = std::filesystem::temp_directory_path() / ("mp3tidy-full-" + std::to_string(getpid()));
    std::filesystem::create_directory(path_);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) umount(path_.c_str());
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

TEST(WriteFaultsTest, FullDiskLeavesNoTraceAndTheNextFileIsCopied) {
  ScopedTmpfs disk("384k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root; the full-disk case is not tried";
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(disk.path());
  const std::string big = Id3v2(3, 0, 4000) + Frames(kMpeg1, 500);  // about 210 KB: no room for a copy
  const std::string small = Id3v2(3, 0, 100) + Frames(kMpeg1, 20);
  WriteFile("big.mp3", big);
  WriteFile("small.mp3", small);
  EXPECT_EQ(CopyWithoutTags(testing_support::HereFolder(), "big.mp3", "big copy.mp3").Outcome,
            CopyOutcome::WriteFailed);
  // The rewrite in place needs the room too.
  EXPECT_EQ(CopyWithoutTags(testing_support::HereFolder(), "big.mp3", "big.mp3").Outcome, CopyOutcome::WriteFailed);
  EXPECT_EQ(CopyWithoutTags(testing_support::HereFolder(), "small.mp3", "small copy.mp3").Outcome,
            CopyOutcome::Written);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"big.mp3", "small copy.mp3", "small.mp3"}));
  EXPECT_EQ(ReadFile("big.mp3"), big);
  EXPECT_EQ(ReadFile("small.mp3"), small);
  EXPECT_EQ(ReadFile("small copy.mp3"), Frames(kMpeg1, 20));
  std::filesystem::current_path(previous);
}

TEST(WriteFaultsTest, SourceShrinkingDuringTheCopyFailsCleanly) {
  // The size taken at opening no longer holds: whether the copy starts on a
  // page boundary or not, the write fails without a signal and leaves nothing.
  for (const std::int64_t start : {0, 138, 5000}) {
    SCOPED_TRACE(start);
    testing_support::ScopedWorkDir dir;
    WriteFile("old.mp3", Frames(kMpeg1, 3000));  // about 1.25 MB
    const platform::Folder here = testing_support::HereFolder();
    platform::InputFile source;
    ASSERT_TRUE(platform::OpenInputFile(here, "old.mp3", &source).Ok());
    std::filesystem::resize_file("old.mp3", 200000);
    EXPECT_FALSE(platform::WriteFileRange(source, start, source.Size, "new.mp3", platform::OutputName::Free).Ok());
    platform::CloseInputFile(&source);
    EXPECT_EQ(ListNames(), std::vector<std::string>{"old.mp3"});
  }
}

TEST(WriteFaultsTest, SourceThatIsNoPlainFileIsLeftAlone) {
  // A pipe (which would block a reader) or a symbolic link under the old name.
  testing_support::ScopedWorkDir dir;
  ASSERT_EQ(mkfifo("pipe.mp3", 0600), 0);
  WriteFile("target.mp3", Id3v2(3, 0, 100) + Frames(kMpeg1, 10));
  ASSERT_EQ(symlink("target.mp3", "link.mp3"), 0);
  for (const char* name : {"pipe.mp3", "link.mp3"}) {
    const CopyReport report = CopyWithoutTags(testing_support::HereFolder(), name, std::string("new ") + name);
    EXPECT_EQ(report.Outcome, CopyOutcome::NotOpened) << name;
    EXPECT_FALSE(report.TagFound) << name;
  }
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"link.mp3", "pipe.mp3", "target.mp3"}));
}

}  // namespace

}  // namespace mp3tidy
