// A write that fails part of the way (here: the process's file size limit,
// as a full disk would) must leave no trace: no new name, no temporary file,
// the source as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/run_state.h"
#include "platform/file_io.h"
#include "tags/strip_tags.h"
#include "tags/tag_fixtures.h"
#include "testing/temp_dir.h"

namespace {

using namespace tag_fixtures;
using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs StripTags in a child process limited to files of at most limit bytes;
// gives the child's wait status.
int StripUnderSizeLimit(const std::string& old_name, const std::string& new_name, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit size_limit{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size_limit) != 0) _exit(3);
    RunCounters counters;
    StripTags(old_name, new_name, counters);
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return status;
}

TEST(WriteFaultsTest, WriteCutShortByASizeLimitLeavesNoTrace) {
  const std::string audio = Frames(kMpeg1, 800);  // about 330 KB
  struct Case {
    const char* what;
    std::string content;
    const char* new_name;
  };
  const Case cases[] = {
      {"tagged, new name", Id3v2(3, 0, 4000) + audio + Id3v1(), "new.mp3"},
      {"untagged copy", audio, "new.mp3"},
      {"tagged, same name", Id3v2(3, 0, 4000) + audio + Id3v1(), "old.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedWorkDir dir;
    WriteFile("old.mp3", c.content);
    const int status = StripUnderSizeLimit("old.mp3", c.new_name, 64 * 1024);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ListNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_EQ(ReadFile("old.mp3"), c.content);
  }
}

TEST(WriteFaultsTest, SameLimitWithRoomToSpareWrites) {
  // The control case: the limit itself does not stop a write that fits.
  testing_support::ScopedWorkDir dir;
  const std::string audio = Frames(kMpeg1, 100);
  WriteFile("old.mp3", Id3v2(3, 0, 4000) + audio);
  const int status = StripUnderSizeLimit("old.mp3", "new.mp3", 64 * 1024);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(ReadFile("new.mp3"), audio);
}

TEST(WriteFaultsTest, SourceShrinkingDuringTheCopyFailsCleanly) {
  // The size taken at opening no longer holds: whether the copy starts on a
  // page boundary or not, the write fails without a signal and leaves nothing.
  for (const std::int64_t start : {0, 138, 5000}) {
    SCOPED_TRACE(start);
    testing_support::ScopedWorkDir dir;
    WriteFile("old.mp3", Frames(kMpeg1, 3000));  // about 1.25 MB
    platform::InputFile source;
    ASSERT_TRUE(platform::OpenInputFile("old.mp3", &source));
    std::filesystem::resize_file("old.mp3", 200000);
    EXPECT_FALSE(platform::WriteFileRange(source, start, source.size, "new.mp3"));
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
  RunCounters counters;
  StripTags("pipe.mp3", "new pipe.mp3", counters);
  StripTags("link.mp3", "new link.mp3", counters);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"link.mp3", "pipe.mp3", "target.mp3"}));
  EXPECT_EQ(counters.TagsDeleted, 0);
}

}  // namespace
