// SPDX-License-Identifier: MIT
// What undo touches and what it refuses: journals that are not the user's,
// damaged records, copies that are no longer what was written, and runs
// taken back one after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/journal.h"
#include "testing/cli_test_support.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"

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

// Reads the whole file in binary mode, so no newline is translated; a file that cannot be opened
// gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites in binary mode, so an edited journal holds exactly the bytes and "\n"
// endings the test built.
void Spill(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The journal's lines.
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text that ends in '\n' becomes a line: "a\nb" gives {"a"}, and an empty text gives no
  // lines at all.
  for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(content.substr(start, end - start));
  return lines;
}

// Puts back the "\n" after every line, so Joined(Lines(x)) equals x whenever x ends in a newline.
std::string Joined(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\n";
  return content;
}

// One run renames ten files. Each case then breaks one rename record, either by altering one byte
// under its old checksum or by removing the whole record. Undo with --apply must exit 1, name the
// problem on stderr, and still take the other nine back.
TEST_F(CliTest, ADamagedOrMissingRecordIsNamedAndEveryOtherFileStillComesBack) {
  for (int i = 0; i < 10; ++i) WriteFile("abc - def " + std::to_string(i) + ".mp3", std::to_string(i));
  const Folder before = ReadFolder();
  struct Case {
    const char* What;
    bool Delete;  // the record goes, instead of one byte of it changing
    const char* Said;
  };
  // Both cases share one folder. The rename at the end of the loop puts the one file that stays
  // renamed back, so the second case starts from the same ten names.
  for (const Case& c : {Case{"changed",
                             false,
                             "ist besch\xC3\xA4"
                             "digt"},
                        Case{"deleted", true, "fehlt"}}) {
    SCOPED_TRACE(c.What);
    const Result applied = RunCaught({"--apply"});
    ASSERT_EQ(applied.Status, 0) << applied.Err;
    const std::string journal = JournalOf(applied);
    std::vector<std::string> lines = Lines(Slurp(journal));
    // The fourth rename's record: "<n>\tR\t..." becomes "<n>\tS\t...", or goes.
    int renames = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The short-circuit counts only rename records. The fourth one belongs to "abc - def 3.mp3",
      // as the expected folder below shows.
      if (lines[i].find("\tR\t") == std::string::npos || ++renames != 4) continue;
      if (c.Delete)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      else
        lines[i][lines[i].find("\tR\t") + 1] = 'S';
      break;
    }
    Spill(journal, Joined(lines));

    const Result undone = RunCaught({"--undo", journal, "--apply"});
    EXPECT_EQ(undone.Status, 1) << undone.Err;
    EXPECT_NE(undone.Err.find(c.Said), std::string::npos) << undone.Err;
    EXPECT_NE(undone.Out.find("9 zur\xC3\xBC"
                              "ckgenommen"),
              std::string::npos)
        << undone.Out;
    // Only the file whose record is lost keeps its new name.
    Folder expected = before;
    expected.erase("abc - def 3.mp3");
    expected["ABC -- Def 3.MP"] = "3";
    EXPECT_EQ(ReadFolder(), expected);
    // The broken record cannot bring this file back, so the test renames it by hand before the
    // next case's run.
    fs::rename(testing_support::NativePath("ABC -- Def 3.MP"), testing_support::NativePath("abc - def 3.mp3"));
  }
}

// The first copy is altered in its last bit only, keeping its size and its write time. Undo must
// keep that copy and exit 1, yet still delete the untouched second copy.
TEST_F(CliTest, UndoDeletesACopyOnlyWhileItsContentIsTheContentWritten) {
  const std::string audio = Frames(kMpeg1, 3);
  WriteFile("abc - def.mp3", Id3v2(3, 0, 100) + audio);
  WriteFile("ghi - jkl.mp3", Id3v2(3, 0, 100) + audio);
  ASSERT_EQ(RunCaught({"--copy-without-tags", "--no-mp", "--apply"}).Status, 0);
  // The copy without tags holds exactly the audio frames, with the 100-byte ID3v2 tag gone.
  ASSERT_EQ(ReadFile("ABC -- Def.mp3"), audio);
  // Same size, same time, other bytes: no longer the copy that was made.
  const fs::path edited = testing_support::NativePath("ABC -- Def.mp3");
  const auto time = fs::last_write_time(edited);
  std::string changed = audio;
  changed[changed.size() - 1] ^= 1;
  WriteFile("ABC -- Def.mp3", changed);
  // Once the time is restored, size and time alone would pass the file; the expected refusal shows
  // undo compares the content.
  fs::last_write_time(edited, time);

  const Result undone = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(undone.Status, 1);
  EXPECT_NE(undone.Out.find("nicht mehr die Kopie des Journals"), std::string::npos) << undone.Out;
  EXPECT_EQ(ReadFile("ABC -- Def.mp3"), changed);
  EXPECT_FALSE(testing_support::FileExists("GHI -- Jkl.mp3"));
}

// Both sources are gone, and one is replaced by other bytes. Undo must keep both copies and must
// not touch the new file, exiting 1.
TEST_F(CliTest, UndoKeepsACopyWhoseSourceIsGoneOrReplaced) {
  const std::string audio = Frames(kMpeg1, 3);
  WriteFile("abc - def.mp3", Id3v2(3, 0, 100) + audio);
  WriteFile("ghi - jkl.mp3", Id3v2(3, 0, 100) + audio);
  ASSERT_EQ(RunCaught({"--copy-without-tags", "--no-mp", "--apply"}).Status, 0);
  fs::remove(testing_support::NativePath("abc - def.mp3"));
  fs::remove(testing_support::NativePath("ghi - jkl.mp3"));
  WriteFile("ghi - jkl.mp3", "another file");

  const Result undone = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(undone.Status, 1);
  EXPECT_EQ(ReadFolder(),
            (Folder{{"ABC -- Def.mp3", audio}, {"GHI -- Jkl.mp3", audio}, {"ghi - jkl.mp3", "another file"}}))
      << undone.Out;
  // The list of runs says that this undo left two changes.
  const Result list = RunCaught({"--journals"});
  EXPECT_NE(list.Out.find("ckgenommen, 2 geblieben"), std::string::npos) << list.Out;
}

// Two runs are stacked, the second adding a category. Each --undo without a journal named takes
// back the newest run not yet undone. A third --undo finds nothing and still exits 0.
TEST_F(CliTest, EachUndoStepsBackToTheNewestRunNotYetUndone) {
  WriteFile("abc - def.mp3", "one");
  WriteFile("ghi - jkl.mp3", "two");
  ASSERT_EQ(RunCaught({"--apply", "--no-mp"}).Status, 0);  // "ABC -- Def.mp3", "GHI -- Jkl.mp3"
  ASSERT_EQ(RunCaught({"--apply", "--no-mp", "--category", "EN"}).Status, 0);
  const Folder both = {{"EN  Abc -- Def.mp3", "one"}, {"EN  Ghi -- Jkl.mp3", "two"}};
  ASSERT_EQ(ReadFolder(), both);

  const Result list = RunCaught({"--journals"});
  EXPECT_EQ(list.Status, 0);
  // Three lines are a heading and one line per journal, so each run left exactly one journal.
  EXPECT_EQ(Lines(list.Out).size(), 3u) << list.Out;  // a heading and two runs

  EXPECT_EQ(RunCaught({"--undo", "--apply"}).Status, 0);
  EXPECT_EQ(ReadFolder(), (Folder{{"ABC -- Def.mp3", "one"}, {"GHI -- Jkl.mp3", "two"}}));
  EXPECT_EQ(RunCaught({"--undo", "--apply"}).Status, 0);
  EXPECT_EQ(ReadFolder(), (Folder{{"abc - def.mp3", "one"}, {"ghi - jkl.mp3", "two"}}));
  const Result nothing = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(nothing.Status, 0);
  EXPECT_NE(nothing.Err.find("Nichts mehr"), std::string::npos) << nothing.Err;
  EXPECT_NE(RunCaught({"--journals"})
                .Out.find(", zur\xC3\xBC"
                          "ckgenommen"),
            std::string::npos);
}

// A journal in the first format is written by hand. Whether undo finds it or is given its name,
// undo exits 2 and leaves the folder as it is; --journals marks it as well.
TEST_F(CliTest, AJournalOfTheFirstFormIsNamedAndNeverUsed) {
  // Its records carry no number, no checksum and no fingerprint: nothing in
  // it proves what a copy was.
  WriteFile("ABC -- Def.MP", "one");
  // A journal placed in the state folder's "mp3tidy" subfolder is one that undo finds when no
  // journal is named.
  std::filesystem::create_directories(state_ / "mp3tidy");
  Spill(state_ / "mp3tidy" / "journal-20261201-120000-000000.txt",
        "mp3tidy-journal 1\nF\t" + fs::current_path().string() + "\nR\t1\tabc - def.mp3\tABC -- Def.MP\t1:2\t3\t4\n");
  const Result found = RunCaught({"--undo", "--apply"});
  EXPECT_EQ(found.Status, 2);
  EXPECT_NE(found.Err.find("früheren Fassung"), std::string::npos) << found.Err;
  const Result named =
      RunCaught({"--undo", (state_ / "mp3tidy" / "journal-20261201-120000-000000.txt").string(), "--apply"});
  EXPECT_EQ(named.Status, 2);
  EXPECT_NE(named.Err.find("früheren Fassung"), std::string::npos) << named.Err;
  EXPECT_NE(RunCaught({"--journals"}).Out.find("früheren Fassung"), std::string::npos);
  EXPECT_EQ(ReadFolder(), (Folder{{"ABC -- Def.MP", "one"}}));
}

// The run exits 1 and changes nothing. Its state folder stays empty, so the dry-run --undo that
// follows has no journal and exits 2.
TEST_F(CliTest, ARunThatChangedNothingLeavesNoJournal) {
  WriteFile("ABC -- Def.MP", "one");  // already tidy
  WriteFile("abc - def.mp3", "two");  // its new name is taken
  EXPECT_EQ(RunCaught({"--apply"}).Status, 1);
  EXPECT_TRUE(fs::is_empty(state_ / "mp3tidy"));
  EXPECT_EQ(RunCaught({"--undo"}).Status, 2);
}

// The state folder itself is removed. A dry-run undo must fail with exit 2 and must not create it
// again.
TEST_F(CliTest, ADryRunUndoMakesNoStateFolder) {
  fs::remove(state_);
  const Result undone = RunCaught({"--undo"});
  EXPECT_EQ(undone.Status, 2);
  EXPECT_NE(undone.Err.find("Fensterprogramms"), std::string::npos) << undone.Err;
  EXPECT_FALSE(fs::exists(state_));
}

#ifndef _WIN32
// Each case alters the journal's mode or owner, or the state folder's mode, or makes the folder a
// link. Undo must then exit 2, naming the folder's path. Mend restores the setup, so each case
// starts from a journal that would otherwise be accepted.
TEST_F(CliTest, JournalsThatOthersCouldHavePlantedAreNeverUsed) {
  WriteFile("abc - def.mp3", "one");
  const Result applied = RunCaught({"--apply"});
  ASSERT_EQ(applied.Status, 0);
  const std::string journal = JournalOf(applied);
  const fs::path folder = state_ / "mp3tidy";
  struct Case {
    const char* What;
    void (*Plant)(const fs::path& folder, const std::string& journal);
    void (*Mend)(const fs::path& folder, const std::string& journal);
    bool NeedsRoot;
  };
  const Case cases[] = {
      {"a journal others may write",
       [](const fs::path&, const std::string& j) { chmod(j.c_str(), 0666); },
       [](const fs::path&, const std::string& j) { chmod(j.c_str(), 0600); },
       false},
      {"a journal of another user",
       [](const fs::path&, const std::string& j) { (void)!chown(j.c_str(), 65534, 65534); },
       [](const fs::path&, const std::string& j) { (void)!chown(j.c_str(), getuid(), getgid()); },
       true},
      {"a state folder others may write",
       [](const fs::path& f, const std::string&) { chmod(f.c_str(), 0777); },
       [](const fs::path& f, const std::string&) { chmod(f.c_str(), 0700); },
       false},
      {"a state folder that is a link",
       [](const fs::path& f, const std::string&) {
         fs::rename(f, f.string() + ".real");
         fs::create_directory_symlink(f.string() + ".real", f);
       },
       [](const fs::path& f, const std::string&) {
         fs::remove(f);
         fs::rename(f.string() + ".real", f);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Changing a file's owner needs root, so that case is skipped, not failed, for other users.
    if (c.NeedsRoot && geteuid() != 0) continue;
    c.Plant(folder, journal);
    // A journal that is not the user's is refused whether found or named;
    // one found in a folder that is not safe, when found there.
    std::vector<std::vector<std::string>> calls = {{"--undo", "--apply"}};
    if (std::string(c.What).find("journal") != std::string::npos) calls.push_back({"--undo", journal, "--apply"});
    for (const std::vector<std::string>& call : calls) {
      const Result undone = RunCaught(call);
      EXPECT_EQ(undone.Status, 2) << undone.Err;
      EXPECT_NE(undone.Err.find("nicht Ihr"), std::string::npos) << undone.Err;
      // The message names what it refuses, a link included.
      EXPECT_NE(undone.Err.find(folder.string()), std::string::npos) << undone.Err;
    }
    // After the refusals, the file still has the name the run gave it.
    EXPECT_EQ(ReadFolder(), (Folder{{"ABC -- Def.MP", "one"}}));
    c.Mend(folder, journal);
  }
  // A run refuses to journal into a state folder others may write.
  chmod(folder.c_str(), 0777);
  WriteFile("ghi - jkl.mp3", "two");
  const Result refused = RunCaught({"--apply"});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_NE(refused.Err.find(folder.string()), std::string::npos) << refused.Err;
  // Journaling is refused, so the run changes nothing and this file keeps its old name.
  EXPECT_TRUE(testing_support::FileExists("ghi - jkl.mp3"));
  chmod(folder.c_str(), 0700);
}
#endif

// A record holding the largest 64-bit size and a 19-digit time must read back exactly. The same
// record with its size one higher, under a checksum recomputed to match, must count as damaged.
TEST(JournalTest, NumbersOfEveryLengthAreReadOrRefusedWithoutOverflow) {
  testing_support::ScopedWorkDir dir;
  platform::Folder here = testing_support::HereFolder();
  const std::string path = (dir.path() / "j.txt").string();
  {
    JournalWriter writer;
    ASSERT_TRUE(writer.Create(path).Ok());
    const std::int64_t folder = writer.FolderNumber(here);
    platform::FileStamp stamp;
    stamp.Identity = "1:2";
    stamp.Size = INT64_MAX;
    stamp.Modified = 1797150043412774549;  // nanoseconds: 19 digits
    writer.WillRename(folder, "a.mp3", "b.mp3", stamp);
    writer.Sync();
  }
  JournalReader reader;
  ASSERT_TRUE(reader.Open(path).Ok());
  ASSERT_TRUE(reader.Check());
  std::vector<JournalEntry> entries;
  // Returning true asks for the next change. A single rename was written, so one entry is
  // expected.
  reader.ForEachChangeBackwards([&](const JournalEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Result.Size, INT64_MAX);
  EXPECT_EQ(entries[0].Result.Modified, 1797150043412774549);
  EXPECT_EQ(reader.DamagedRecords(), 0);

  // A size one past the largest number, under a checksum that fits: the
  // record is damaged, not read with a number that wrapped around.
  std::string content = Slurp(path);
  const std::string largest = std::to_string(INT64_MAX);
  // The first match is the size field, since the time's digits differ from INT64_MAX's.
  const std::size_t at = content.find(largest);
  ASSERT_NE(at, std::string::npos);
  // This is INT64_MAX + 1. It has the same 19 digits, so every offset in the line stays valid.
  content.replace(at, largest.size(), "9223372036854775808");
  // The checksum covers the line from its first byte up to the last tab before its newline. The
  // eight hex digits after that tab are the checksum itself.
  const std::size_t line_start = content.rfind('\n', at) + 1;
  const std::size_t crc_at = content.rfind('\t', content.find('\n', at));
  char crc[16];
  // The checksum is written as eight lowercase hex digits over the same eight characters, so the
  // damage can only come from the number being read.
  std::snprintf(crc, sizeof crc, "%08x", Crc32c(std::string_view(content).substr(line_start, crc_at - line_start)));
  content.replace(crc_at + 1, 8, crc);
  Spill(path, content);
  JournalReader again;
  ASSERT_TRUE(again.Open(path).Ok());
  ASSERT_TRUE(again.Check());
  EXPECT_EQ(again.DamagedRecords(), 1);
}

// 0xE3069283 is the standard check value of CRC-32C for "123456789". An empty input gives 0,
// because the initial value and the final XOR cancel out.
TEST(JournalTest, Crc32cIsTheCastagnoliChecksum) {
  EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);
  EXPECT_EQ(Crc32c(""), 0u);
}

}  // namespace
