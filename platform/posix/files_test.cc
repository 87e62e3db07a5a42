// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "testing/scoped_calls.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

std::vector<std::string> Scan() {
  std::vector<std::string> names;
  ScanMp3Names(testing_support::HereFolder(), [&](const std::string& name) { names.push_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

bool Renamed(const std::string& old_name, const std::string& new_name) {
  return RenameNoReplace(testing_support::HereFolder(), old_name, new_name).Ok();
}

TEST(PosixFilesTest, ScanListsPlainVisibleMp3FilesCaseInsensitively) {
  testing_support::ScopedWorkDir dir;
  for (const char* name : {"a.mp3", "B.MP3", "c.Mp3", "x.mp3.txt", "y.mp4", ".hidden.mp3", "mp3"}) WriteFile(name, "");
  mkdir("folder.mp3", 0755);
  ASSERT_EQ(symlink("a.mp3", "link.mp3"), 0);
  ASSERT_EQ(mkfifo("pipe.mp3", 0600), 0);
  EXPECT_EQ(Scan(), (std::vector<std::string>{"B.MP3", "a.mp3", "c.Mp3"}));
}

TEST(PosixFilesTest, ScanConvertsUtf8NamesAndMarksForeignOnes) {
  testing_support::ScopedWorkDir dir;
  // Each file is created by opening it.
  { std::ofstream created("\xC3\x84rger.mp3"); }  // Ärger in UTF-8
  {
    std::ofstream created(
        "\xC4\x82"
        "b.mp3");
  }                                          // Ă: not in Windows-1252
  { std::ofstream created("bad\xFF.mp3"); }  // not UTF-8 at all
  EXPECT_EQ(Scan(), (std::vector<std::string>{"?b.mp3", "bad?.mp3", "\xC4rger.mp3"}));
}

TEST(PosixFilesTest, RenameNeverReplacesAndWritesUtf8Names) {
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  WriteFile("b.mp3", "B");
  EXPECT_FALSE(Renamed("a.mp3", "b.mp3"));
  EXPECT_EQ(ReadFile("a.mp3"), "A");
  EXPECT_EQ(ReadFile("b.mp3"), "B");
  EXPECT_TRUE(Renamed("a.mp3", "M\xFCller.mp3"));
  EXPECT_EQ(access("M\xC3\xBCller.mp3", F_OK), 0);
  EXPECT_FALSE(Renamed("missing.mp3", "c.mp3"));
  for (const char* bad : {"", ".", "..", "sub/c.mp3"}) EXPECT_FALSE(Renamed("b.mp3", bad)) << bad;
  EXPECT_EQ(ReadFile("b.mp3"), "B");
}

TEST(PosixFilesTest, RenameMovesOnlyPlainFiles) {
  // What took a listed name since the scan stays where it is.
  testing_support::ScopedWorkDir dir;
  WriteFile("target.bin", "T");
  ASSERT_EQ(mkdir("folder.mp3", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.mp3", 0600), 0);
  ASSERT_EQ(symlink("target.bin", "link.mp3"), 0);
  for (const char* name : {"folder.mp3", "pipe.mp3", "link.mp3"}) EXPECT_FALSE(Renamed(name, "new.mp3")) << name;
  EXPECT_EQ(testing_support::ListNames(),
            (std::vector<std::string>{"folder.mp3", "link.mp3", "pipe.mp3", "target.bin"}));
}

TEST(PosixFilesTest, RenameWithoutRenameFlagsOrLinksStillNeverReplaces) {
  // exFAT and FAT through FUSE, sshfs and the like.
  ScopedCalls calls;
  PlayFileSystemWithoutLinksOrFlags();
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  WriteFile("b.mp3", "B");
  EXPECT_FALSE(Renamed("a.mp3", "b.mp3"));
  EXPECT_TRUE(Renamed("a.mp3", "c.mp3"));
  EXPECT_EQ(testing_support::ListNames(), (std::vector<std::string>{"b.mp3", "c.mp3"}));
  EXPECT_EQ(ReadFile("b.mp3"), "B");
  EXPECT_EQ(ReadFile("c.mp3"), "A");
}

TEST(PosixFilesTest, RenameOntoAnotherNameOfTheSameFileChangesNothing) {
  // Two hard links, as a case-insensitive file system presents two
  // spellings of one name: the same file, so nothing can be lost; the
  // other name's file is never removed.
  testing_support::ScopedWorkDir dir;
  WriteFile("a.mp3", "A");
  ASSERT_EQ(link("a.mp3", "A.mp3"), 0);
  EXPECT_TRUE(Renamed("a.mp3", "A.mp3"));
  EXPECT_EQ(ReadFile("A.mp3"), "A");
}

}  // namespace
}  // namespace platform
