// SPDX-License-Identifier: MIT
// The Linux write path: what a killed run leaves, what the rewrite of a file
// in place keeps, and how it treats a file another program saves meanwhile.
// File systems without O_TMPFILE, no-replace renames, exchanges or links
// are played by replacing entries of the system-call table.
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_faults.h"
#include "platform/posix/posix_calls.h"
#include "testing/scoped_calls.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using testing_support::ListNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Opens from in the current folder and copies its bytes from start to the end into to, returning
// false if the open or the write fails. The input is closed after any write that was attempted.
bool CopyRange(const std::string& from, std::int64_t start, const std::string& to) {
  const Folder here = testing_support::HereFolder();
  InputFile source;
  if (!OpenInputFile(here, from, &source).Ok()) return false;
  // A to that names the file being read turns the copy into a rewrite in place; any other name
  // must be found unoccupied when the copy is published.
  const OutputName expected =
      CheckOutputName(source, to) == OutputName::SameFile ? OutputName::SameFile : OutputName::Free;
  const bool written = WriteFileRange(source, start, source.Size, to, expected).Ok();
  CloseInputFile(&source);
  return written;
}

// ---------------------------------------------------------------------------
// A run ended by a signal in the middle of a copy.

int g_kill_signal = 0;
// Counts the write or copy_file_range calls still allowed before the signal. Because of the
// post-decrement, a value of 1 lets the first call pass and raises on the second (1 is not 0 and
// becomes 0; the next check sees 0).
int g_writes_before_kill = 0;
// Fault hook that raises g_kill_signal in the middle of the copy. It returns None, so every call
// before the signal goes ahead normally.
FileFault KillAtWrite(const char* call) {
  if (std::string(call) == "write" || std::string(call) == "copy_file_range") {
    if (g_writes_before_kill-- == 0) raise(g_kill_signal);
  }
  return FileFault::None;
}

TEST(PosixWriteTest, RunEndedBySignalDuringACopyLeavesNoTemporaryFile) {
  const std::string content(3 << 20, 'a');  // several pieces of copying
  struct Case {
    const char* What;
    int SignalNumber;
    bool WithoutTmpfile;
    const char* NewName;
  };
  // WithoutTmpfile plays a file system without unnamed temporary files or links, so the copy goes
  // through a named temporary file. A NewName of old.mp3 makes the case a rewrite in place.
  const Case cases[] = {
      {"TERM, unnamed file", SIGTERM, false, "new.mp3"},
      {"KILL, unnamed file", SIGKILL, false, "new.mp3"},
      {"TERM, named file", SIGTERM, true, "new.mp3"},
      {"INT, named file", SIGINT, true, "new.mp3"},
      {"HUP, named file", SIGHUP, true, "new.mp3"},
      {"TERM, rewrite in place, named file", SIGTERM, true, "old.mp3"},
      {"TERM, rewrite in place, unnamed file", SIGTERM, false, "old.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing_support::ScopedWorkDir dir;
    WriteFile("old.mp3", content);
    // Only the forked child is killed by the signal. The parent survives to inspect the folder the
    // child left behind.
    const pid_t child = fork();
    if (child == 0) {
      // The fake system-call table, hook and globals are set in the child alone, so the parent's
      // checks use the real calls.
      if (c.WithoutTmpfile) PlayFileSystemWithoutLinksOrFlags();
      g_kill_signal = c.SignalNumber;
      g_writes_before_kill = 1;
      SetFileFaultHook(KillAtWrite);
      CopyRange("old.mp3", 100, c.NewName);
      // Reached only if the signal did not end the child, which the parent's WIFSIGNALED check
      // then reports. _exit skips the test framework's exit handlers inside the child.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die by its signal";
    EXPECT_EQ(WTERMSIG(status), c.SignalNumber);
    // Even a killed rewrite in place must leave exactly the old file with its old content, and no
    // temporary name beside it.
    EXPECT_EQ(ListNames(), std::vector<std::string>{"old.mp3"});
    EXPECT_EQ(ReadFile("old.mp3"), content);
  }
}

TEST(PosixWriteTest, IgnoredSignalStaysIgnoredDuringACopy) {
  // Started with nohup, a hang-up must not end the run.
  ScopedCalls calls;
  testing_support::ScopedWorkDir dir;
  WriteFile("old.mp3", std::string(3 << 20, 'a'));
  const pid_t child = fork();
  if (child == 0) {
    // With SIGHUP ignored, the raise in KillAtWrite has no effect, so the copy must run to its
    // end.
    signal(SIGHUP, SIG_IGN);
    PlayFileSystemWithoutLinksOrFlags();
    g_kill_signal = SIGHUP;
    g_writes_before_kill = 1;
    SetFileFaultHook(KillAtWrite);
    // The exit status carries CopyRange's result to the parent.
    _exit(CopyRange("old.mp3", 100, "new.mp3") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The 100 skipped bytes are missing from the copy: 3145728 minus 100 is 3145628 bytes.
  EXPECT_EQ(ReadFile("new.mp3").size(), (3u << 20) - 100);
}

// ---------------------------------------------------------------------------
// The rewrite of a file in place.

TEST(PosixWriteTest, RewriteInPlaceKeepsOwnerModeAndExtendedAttributes) {
  // Both the unnamed and the named temporary-file paths must carry the same metadata over.
  for (const bool without_tmpfile : {false, true}) {
    SCOPED_TRACE(without_tmpfile ? "named temporary file" : "unnamed temporary file");
    ScopedCalls calls;
    if (without_tmpfile) PlayFileSystemWithoutLinksOrFlags();
    testing_support::ScopedWorkDir dir;
    WriteFile("same.mp3", "TAGaudio");
    ASSERT_EQ(chmod("same.mp3", 0640), 0);
    // Only root can give the file to uid and gid 65534, so the owner checks run only as root.
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown("same.mp3", 65534, 65534), 0);
    }
    // setxattr fails on file systems without user attributes, and the attribute check is then
    // skipped.
    const bool xattrs = setxattr("same.mp3", "user.comment", "kept", 4, 0) == 0;

    // Starting at byte 3 drops "TAG" and leaves "audio".
    ASSERT_TRUE(CopyRange("same.mp3", 3, "same.mp3"));
    EXPECT_EQ(ReadFile("same.mp3"), "audio");
    EXPECT_EQ(ListNames(), std::vector<std::string>{"same.mp3"});
    struct stat st;
    ASSERT_EQ(stat("same.mp3", &st), 0);
    // The 07777 mask drops the file-type bits and keeps the permission, setuid, setgid and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    if (xattrs) {
      char value[16] = {};
      EXPECT_EQ(getxattr("same.mp3", "user.comment", value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
    }
  }
}

TEST(PosixWriteTest, RewriteIsDroppedWhenTheOwnerCannotBeKept) {
  ScopedCalls calls;
  // Every fchown fails with EPERM. The test requires the whole rewrite to be refused, leaving the
  // original bytes and no temporary name behind.
  posix::SystemCalls().fchown = [](int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
  };
  testing_support::ScopedWorkDir dir;
  WriteFile("same.mp3", "TAGaudio");
  EXPECT_FALSE(CopyRange("same.mp3", 3, "same.mp3"));
  EXPECT_EQ(ReadFile("same.mp3"), "TAGaudio");
  EXPECT_EQ(ListNames(), std::vector<std::string>{"same.mp3"});
}

// Another program saves its own file under the name, the way editors save:
// a new file renamed over the name.
void SaveNewcomer() {
  // The newcomer is written under a dot name and then renamed over same.mp3, so same.mp3 becomes a
  // different file from the one being rewritten.
  WriteFile(".newcomer", "NEWCOMER");
  rename(".newcomer", "same.mp3");
}

// Used as the fsync of the copy: the newcomer appears while the copy is being written, before the
// real fsync runs.
int SaveNewcomerThenSync(int fd) {
  SaveNewcomer();
  return posix::RealCalls().fsync(fd);
}

// The last moment: between the check of the name and the exchange itself.
bool g_newcomer_saved = false;
// Saves the newcomer only on the first exchanging rename, so a later renameat2 call runs
// untouched. The test case describes that later call as the one that undoes the exchange.
int SaveNewcomerThenExchange(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (!g_newcomer_saved && (flags & RENAME_EXCHANGE) != 0) {
    g_newcomer_saved = true;
    SaveNewcomer();
  }
  return posix::RealCalls().renameat2(from_dir, from, to_dir, to, flags);
}

TEST(PosixWriteTest, RewriteInPlaceNeverReplacesAFileSavedMeanwhile) {
  struct Case {
    const char* What;
    bool WithoutExchange;
    bool AtExchange;
  };
  for (const Case& c : {Case{"while the copy is written", false, false},
                        Case{"while the copy is written, no exchange on this file system", true, false},
                        Case{"just before the exchange, which is then undone", false, true}}) {
    SCOPED_TRACE(c.What);
    ScopedCalls calls;
    if (c.WithoutExchange) PlayFileSystemWithoutLinksOrFlags();
    // The flag is global and must be cleared for each case.
    g_newcomer_saved = false;
    if (c.AtExchange)
      posix::SystemCalls().renameat2 = SaveNewcomerThenExchange;
    else
      posix::SystemCalls().fsync = SaveNewcomerThenSync;
    testing_support::ScopedWorkDir dir;
    WriteFile("same.mp3", "TAGaudio");
    // In every case the rewrite fails, the newcomer's content stays under the name, and no
    // temporary file is left.
    EXPECT_FALSE(CopyRange("same.mp3", 3, "same.mp3"));
    EXPECT_EQ(ReadFile("same.mp3"), "NEWCOMER");
    EXPECT_EQ(ListNames(), std::vector<std::string>{"same.mp3"});
  }
}

// ---------------------------------------------------------------------------
// File systems without O_TMPFILE, no-replace renames or links.

TEST(PosixWriteTest, CopiesWorkWithoutTmpfileRenameFlagsOrLinks) {
  ScopedCalls calls;
  PlayFileSystemWithoutLinksOrFlags();
  testing_support::ScopedWorkDir dir;
  WriteFile("old.mp3", "TAGaudio");
  WriteFile("taken.mp3", "other");
  EXPECT_TRUE(CopyRange("old.mp3", 3, "new.mp3"));
  // taken.mp3 exists, so the copy is refused and "other" is kept.
  EXPECT_FALSE(CopyRange("old.mp3", 3, "taken.mp3"));
  // A start of 0 copies the whole file.
  EXPECT_TRUE(CopyRange("old.mp3", 0, "whole.mp3"));
  EXPECT_EQ(ReadFile("new.mp3"), "audio");
  EXPECT_EQ(ReadFile("taken.mp3"), "other");
  EXPECT_EQ(ReadFile("whole.mp3"), "TAGaudio");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"new.mp3", "old.mp3", "taken.mp3", "whole.mp3"}));
}

TEST(PosixWriteTest, NameTakenJustBeforeThePublishingIsNeverReplaced) {
  // With unnamed files the link itself refuses; with named ones on a file
  // system without links the check right before the rename does.
  for (const bool without_tmpfile : {false, true}) {
    SCOPED_TRACE(without_tmpfile ? "named temporary file" : "unnamed temporary file");
    ScopedCalls calls;
    if (without_tmpfile) PlayFileSystemWithoutLinksOrFlags();
    // The fchmod of the copy creates new.mp3 before the copy is published. This makes the name
    // taken at the last moment.
    posix::SystemCalls().fchmod = [](int fd, mode_t mode) {
      WriteFile("new.mp3", "NEWCOMER");
      return posix::RealCalls().fchmod(fd, mode);
    };
    testing_support::ScopedWorkDir dir;
    WriteFile("old.mp3", "TAGaudio");
    EXPECT_FALSE(CopyRange("old.mp3", 3, "new.mp3"));
    EXPECT_EQ(ReadFile("new.mp3"), "NEWCOMER");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"new.mp3", "old.mp3"}));
  }
}

}  // namespace
}  // namespace platform
