// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mp3tidy_version.h"
#include "plan/plan.h"
#include "platform/headless/headless_folder.h"
#include "platform/start.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// A UTF-8 path as the platform layer takes it.
std::string Utf8(const fs::path& path) {
  // Copies the path's UTF-8 bytes into a std::string, so a name such as "Ärzte - Album" reaches
  // the platform layer as UTF-8 on every system.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The content does not matter: only the file's kind and the ending of its name are checked.
void Touch(const fs::path& path) { std::ofstream(path, std::ios::binary) << "audio"; }

TEST(ReadCommandLineTest, NoArgumentRunsInTheCurrentDirectory) {
  const StartRequest request = ReadCommandLine({});
  EXPECT_EQ(request.Action, StartAction::Run);
  EXPECT_EQ(request.Path, "");
}

TEST(ReadCommandLineTest, OnePathIsTheFolderToRunIn) {
  const StartRequest request = ReadCommandLine({"Musik/Album"});
  EXPECT_EQ(request.Action, StartAction::Run);
  EXPECT_EQ(request.Path, "Musik/Album");
}

TEST(ReadCommandLineTest, HelpAndVersion) {
  EXPECT_EQ(ReadCommandLine({"--help"}).Action, StartAction::Help);
  EXPECT_EQ(ReadCommandLine({"-h"}).Action, StartAction::Help);
  EXPECT_EQ(ReadCommandLine({"--version"}).Action, StartAction::Version);
  EXPECT_EQ(ReadCommandLine({"-V"}).Action, StartAction::Version);
}

TEST(ReadCommandLineTest, ChooseFolderWithAndWithoutAFolder) {
  EXPECT_EQ(ReadCommandLine({"--choose-folder"}).Action, StartAction::ChooseFolder);
  EXPECT_EQ(ReadCommandLine({"--choose-folder"}).Path, "");
  const StartRequest request = ReadCommandLine({"--choose-folder", "/home/a/Musik"});
  EXPECT_EQ(request.Action, StartAction::ChooseFolder);
  EXPECT_EQ(request.Path, "/home/a/Musik");
}

TEST(ReadCommandLineTest, DoubleDashEndsTheOptions) {
  const StartRequest request = ReadCommandLine({"--", "-Album-"});
  EXPECT_EQ(request.Action, StartAction::Run);
  EXPECT_EQ(request.Path, "-Album-");
  // A lone "-" is not an option, so it becomes the path.
  EXPECT_EQ(ReadCommandLine({"-"}).Path, "-");
}

TEST(ReadCommandLineTest, RefusesUnknownOptionsTwoPathsAndEmptyPaths) {
  const StartRequest unknown = ReadCommandLine({"--verbose"});
  EXPECT_EQ(unknown.Action, StartAction::Refuse);
  // The reason must name the option that was refused.
  EXPECT_NE(unknown.Reason.find("--verbose"), std::string::npos);
  EXPECT_EQ(ReadCommandLine({"a", "b"}).Action, StartAction::Refuse);
  EXPECT_EQ(ReadCommandLine({"--choose-folder", "a", "b"}).Action, StartAction::Refuse);
  EXPECT_EQ(ReadCommandLine({""}).Action, StartAction::Refuse);
  // An unknown option is refused even when a valid option such as "--help" follows it.
  EXPECT_EQ(ReadCommandLine({"-x", "--help"}).Action, StartAction::Refuse);
}

class FollowCommandLineTest : public ::testing::Test {
 protected:
  // No chosen folder is set, so a dialog shown in a test acts as cancelled unless the test sets a
  // folder first.
  void SetUp() override { headless::SetChosenFolder(""); }
  fs::path Here() const { return fs::current_path(); }
  // fs::equivalent compares the folders themselves, so relative, absolute or differently spelled
  // paths to the same folder all pass.
  void ExpectIn(const fs::path& folder) const { EXPECT_TRUE(fs::equivalent(Here(), folder)) << Here(); }
  void ExpectRefused(const StartOutcome& outcome, const std::string& fragment) const {
    EXPECT_FALSE(outcome.Run);
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_TRUE(outcome.Error);
    // rfind with position 0 tests for the prefix only.
    EXPECT_EQ(outcome.Text.rfind("mp3tidy: ", 0), 0u) << outcome.Text;
    EXPECT_NE(outcome.Text.find(fragment), std::string::npos) << outcome.Text;
    // Every refusal must carry the whole usage text, not just the reason.
    EXPECT_NE(outcome.Text.find(UsageText()), std::string::npos) << outcome.Text;
    // A refusal must leave the current directory where the test started.
    ExpectIn(dir_.path());
  }

  // The work folder is the current directory when each test begins, which is why tests that move
  // away return to it at their end.
  testing_support::ScopedWorkDir dir_;
};

TEST_F(FollowCommandLineTest, NoArgumentRunsWhereItStands) {
  // An empty folder too: the window then says that it holds no MP3 file.
  const int shown = headless::FolderDialogsShown();
  const StartOutcome outcome = FollowCommandLine({});
  EXPECT_TRUE(outcome.Run);
  EXPECT_EQ(outcome.Text, "");
  EXPECT_EQ(headless::FolderDialogsShown(), shown);
  ExpectIn(dir_.path());
}

// Where the program was unpacked (or built: this test's own folder, which
// holds no MP3 file), a start without a folder asks for one.
TEST_F(FollowCommandLineTest, NoArgumentInTheProgramsFolderWithoutMp3AsksForTheFolder) {
  const fs::path album = dir_.path() / "Album";
  fs::create_directories(album);
  const struct {
    const char* Name;
    std::string Chosen;
    bool Run;
    fs::path EndsIn;
  } cases[] = {
      {"a folder chosen", Utf8(album), true, album},
      {"cancelled", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case enters the program's folder anew, because the first case leaves the process in the
    // album.
    ASSERT_TRUE(platform::EnterFolder(platform::ProgramFolder()));
    const fs::path program_folder = Here();
    // The test's premise: if the program's folder held an MP3 file, no dialog would appear and the
    // case would prove nothing.
    ASSERT_TRUE(ScanFileList(testing_support::HereFolder(), 1).empty()) << "an MP3 file in " << program_folder;
    headless::SetChosenFolder(c.Chosen);
    const int shown = headless::FolderDialogsShown();
    const StartOutcome outcome = FollowCommandLine({});
    // Exactly one dialog for each start, whether it is answered or cancelled.
    EXPECT_EQ(headless::FolderDialogsShown(), shown + 1);
    EXPECT_EQ(outcome.Run, c.Run);
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Text, "");
    // A cancelled dialog leaves the process in the program's folder.
    ExpectIn(c.Run ? c.EndsIn : program_folder);
  }
  // Returns to the work folder so that the fixture and later tests start from where they expect.
  fs::current_path(dir_.path());
}

TEST(IsSameFolderTest, SameFolderHoweverSpelled) {
  testing_support::ScopedWorkDir dir;
  fs::create_directories(dir.path() / "Album" / "CD1");
  fs::create_directories(dir.path() / "Other");
  Touch(dir.path() / "song.mp3");
  const std::string album = Utf8(dir.path() / "Album");
  // The cases cover missing folders, which never match, not even themselves; a file, which is no
  // folder; an empty path, which is not "."; and, on Windows, a difference only in letter case,
  // which is ignored.
  const struct {
    std::string A, B;
    bool Same;
  } cases[] = {
      {".", Utf8(dir.path()), true},
      {"Album", album, true},
      {"Album/", "Album/CD1/..", true},
      {"Album", "Other", false},
      {"Album", "Missing", false},
      {"Missing", "Missing", false},
      {"song.mp3", "song.mp3", false},  // a file is no folder
      {"", ".", false},
#ifdef _WIN32
      {"ALBUM", album, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.A + " | " + c.B);
    EXPECT_EQ(platform::IsSameFolder(c.A, c.B), c.Same);
  }
}

TEST_F(FollowCommandLineTest, AFolderBecomesTheCurrentDirectory) {
  // A non-ASCII folder name checks that the UTF-8 path reaches EnterFolder intact.
  const fs::path album = dir_.path() / fs::path(u8"Musik") / fs::path(u8"Ärzte - Album");
  fs::create_directories(album);
  // Starts elsewhere, so the result proves that the argument was entered, not that the process was
  // already there.
  fs::current_path(fs::temp_directory_path());
  const StartOutcome outcome = FollowCommandLine({Utf8(album)});
  EXPECT_TRUE(outcome.Run);
  EXPECT_EQ(outcome.Text, "");
  ExpectIn(album);
  // Returns to the work folder so that the fixture's cleanup starts from it.
  fs::current_path(dir_.path());
}

TEST_F(FollowCommandLineTest, ARelativeFolder) {
  fs::create_directories(dir_.path() / "Album");
  EXPECT_TRUE(FollowCommandLine({"Album"}).Run);
  ExpectIn(dir_.path() / "Album");
}

TEST_F(FollowCommandLineTest, AnMp3FileMeansItsFolder) {
  const fs::path album = dir_.path() / "Album";
  fs::create_directories(album);
  // An upper-case ".MP3" ending is accepted too.
  Touch(album / "01 - Song.MP3");
  EXPECT_TRUE(FollowCommandLine({Utf8(album / "01 - Song.MP3")}).Run);
  ExpectIn(album);
}

TEST_F(FollowCommandLineTest, AnMp3FileGivenByItsBareName) {
  Touch("song.mp3");
  // A bare file name resolves to ".", so the process stays in the work folder.
  EXPECT_TRUE(FollowCommandLine({"song.mp3"}).Run);
  ExpectIn(dir_.path());
}

TEST_F(FollowCommandLineTest, RefusesAFileThatIsNoMp3) {
  Touch("notes.txt");
  ExpectRefused(FollowCommandLine({"notes.txt"}), "notes.txt");
}

TEST_F(FollowCommandLineTest, RefusesAPathThatDoesNotExist) {
  ExpectRefused(FollowCommandLine({"Nirgends"}), "Nirgends");
  Touch("file.mp3");
  // A path that runs through a file is refused as well; the message quotes the whole path, which
  // ends in "sub".
  ExpectRefused(FollowCommandLine({Utf8(dir_.path() / "file.mp3" / "sub")}), "sub");
}

TEST_F(FollowCommandLineTest, RefusesTwoPathsAndUnknownOptions) {
  fs::create_directories(dir_.path() / "A");
  fs::create_directories(dir_.path() / "B");
  ExpectRefused(FollowCommandLine({"A", "B"}), "2 Pfade");
  // An unknown option is refused even when a valid folder follows it.
  ExpectRefused(FollowCommandLine({"--bunt", "A"}), "--bunt");
}

TEST_F(FollowCommandLineTest, HelpAndVersionAreShownAndEndTheProgram) {
  const StartOutcome help = FollowCommandLine({"--help"});
  EXPECT_FALSE(help.Run);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_FALSE(help.Error);
  EXPECT_EQ(help.Text, UsageText());
  EXPECT_EQ(help.Text.rfind("Aufruf: mp3tidy", 0), 0u);
  const StartOutcome version = FollowCommandLine({"--version"});
  EXPECT_FALSE(version.Run);
  EXPECT_EQ(version.ExitCode, 0);
  // The version, then the licence in one line, as LICENSE names it.
  EXPECT_EQ(version.Text.rfind(std::string("mp3tidy ") + MP3TIDY_VERSION + "\n", 0), 0u) << version.Text;
  // Everything after the first newline is the licence part.
  const std::string licence = version.Text.substr(version.Text.find('\n') + 1);
  EXPECT_EQ(licence.rfind("Lizenz: MIT, Copyright (c) ", 0), 0u) << version.Text;
  EXPECT_NE(licence.find(" the mp3tidy authors; ohne Gew\xC3\xA4hrleistung\n"), std::string::npos) << version.Text;
  // Its only newline is the last character, so the licence is exactly one line.
  EXPECT_EQ(licence.find('\n'), licence.size() - 1) << version.Text;
  ExpectIn(dir_.path());
}

TEST_F(FollowCommandLineTest, ChooseFolderAsksWhenNoFolderIsGiven) {
  const fs::path album = dir_.path() / "Album";
  fs::create_directories(album);
  headless::SetChosenFolder(Utf8(album));
  const int shown = headless::FolderDialogsShown();
  EXPECT_TRUE(FollowCommandLine({"--choose-folder"}).Run);
  EXPECT_EQ(headless::FolderDialogsShown(), shown + 1);
  ExpectIn(album);
}

TEST_F(FollowCommandLineTest, ChooseFolderCancelledEndsQuietly) {
  const int shown = headless::FolderDialogsShown();
  const StartOutcome outcome = FollowCommandLine({"--choose-folder"});
  EXPECT_EQ(headless::FolderDialogsShown(), shown + 1);
  EXPECT_FALSE(outcome.Run);
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Text, "");
  ExpectIn(dir_.path());
}

TEST_F(FollowCommandLineTest, ChooseFolderTakesTheFolderGivenWithoutAsking) {
  const fs::path album = dir_.path() / "Album";
  fs::create_directories(album);
  // A folder is set for the dialog on purpose: if the dialog were wrongly shown, the process would
  // end in dir_ instead of the album.
  headless::SetChosenFolder(Utf8(dir_.path()));
  const int shown = headless::FolderDialogsShown();
  EXPECT_TRUE(FollowCommandLine({"--choose-folder", Utf8(album)}).Run);
  EXPECT_EQ(headless::FolderDialogsShown(), shown);
  ExpectIn(album);
}

TEST(FolderOfPathTest, FolderOfAFile) {
  // A name without a folder gives ".".
  EXPECT_EQ(platform::FolderOfPath("song.mp3"), ".");
  EXPECT_EQ(platform::FolderOfPath("a/b/song.mp3"), "a/b");
  // Doubled separators are dropped, so "a//song.mp3" gives "a".
  EXPECT_EQ(platform::FolderOfPath("a//song.mp3"), "a");
  // The root keeps its separator and is not cut to an empty string.
  EXPECT_EQ(platform::FolderOfPath("/song.mp3"), "/");
#ifdef _WIN32
  EXPECT_EQ(platform::FolderOfPath("C:\\Musik\\song.mp3"), "C:\\Musik");
  EXPECT_EQ(platform::FolderOfPath("C:\\song.mp3"), "C:\\");
  // A drive-relative name keeps just the drive, not a root.
  EXPECT_EQ(platform::FolderOfPath("C:song.mp3"), "C:");
  EXPECT_EQ(platform::FolderOfPath("\\\\server\\share\\song.mp3"), "\\\\server\\share");
#endif
}

}  // namespace

}  // namespace mp3tidy
