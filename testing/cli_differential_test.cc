// SPDX-License-Identifier: MIT
// mp3tidy-cli --apply against the window's commit pass: for generated
// folders (collisions between new names, names taken by other entries,
// names too long or with refused characters, tagged and untagged files)
// and for sets of options, both leave the folder byte-identical, names and
// contents; and the dry run's lines are exactly what --apply then reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/driver.h"
#include "normaliser/normaliser.h"
#include "plan/plan.h"
#include "platform/headless/headless_window.h"
#include "testing/cli_test_support.h"
#include "testing/seeded_random.h"
#include "testing/tag_fixtures.h"
#include "testing/temp_dir.h"
#include "text/cp1252.h"

namespace mp3tidy {

namespace {

namespace fs = std::filesystem;
using namespace tag_fixtures;
using headless::Action;
using headless::ActionKind;

using Folder = std::map<std::string, std::string>;  // native name -> content

struct OptionSet {
  const char* Name;
  RenameOptions Options;
  std::vector<std::string> Arguments;  // the same, for mp3tidy-cli (UTF-8)
};

RenameOptions Window(int type_mp, int delete_tag) {
  RenameOptions o;
  o.TypeMP = type_mp;
  o.DeleteTag = delete_tag;
  return o;
}

std::vector<OptionSet> OptionSets() {
  std::vector<OptionSet> sets;
  sets.push_back({"renames as the window starts", Window(1, 0), {}});
  sets.push_back({"tag-free copies as the window starts", Window(1, 1), {"--copy-without-tags"}});
  sets.push_back({"copies keeping .mp3", Window(0, 1), {"--copy-without-tags", "--no-mp"}});
  RenameOptions english = Window(0, 0);
  english.CategoryCode = "EN  ";
  english.SwapArtistTitle = 1;
  sets.push_back({"category and swap", english, {"--category", "EN", "--swap", "--no-mp"}});
  RenameOptions edits = Window(0, 0);
  edits.DeleteCount = "3";
  edits.DeleteText = "the";
  edits.ArtistPrefix = "\xC4rzte";
  edits.Suffix = " x";
  sets.push_back({"text edits",
                  edits,
                  {"--delete-count", "3", "--delete", "the", "--artist", "\xC3\x84rzte", "--suffix", " x", "--no-mp"}});
  return sets;
}

std::string Content(testing_support::SeededRandom& random) {
  const std::string audio = Frames(kMpeg1, 4);
  switch (random.Below(5)) {
    case 0:
      return audio;
    case 1:
      return Id3v2(3, 0, 300) + audio + Id3v1();
    case 2:
      return audio + Apev2(true) + Id3v1();
    case 3:
      return "";
    default:
      return "not audio " + std::to_string(random.Next() % 1000);
  }
}

// Names built to collide: parts the rules turn into the same new name,
// refused characters, and lengths around the limit.
std::vector<std::string> Names(testing_support::SeededRandom& random) {
  static const std::array<std::string, 14> kParts = {"03 - ",
                                                     "the ",
                                                     "beatles",
                                                     " - ",
                                                     "let it be",
                                                     " (live)",
                                                     "_",
                                                     "ABBA",
                                                     "\xC4rger",
                                                     "abc",
                                                     " -- ",
                                                     "  ",
#ifdef _WIN32
                                                     "x",
                                                     "what"};  // Windows holds no "?" in a name
#else
                                                     "x",
                                                     "what?"};
#endif
  static const std::array<std::string, 3> kExtensions = {".mp3", ".MP3", ".mP3"};
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    std::string name;
    const std::size_t parts = 1 + random.Below(4);
    for (std::size_t p = 0; p < parts; ++p) name += random.Pick(kParts);
    names.push_back(name + random.Pick(kExtensions));
  }
  names.push_back(std::string(124, 'a') + ".mp3");  // 128 characters: too long already
  names.push_back(std::string(120, 'b') + ".mp3");  // grows past the limit under some options
  return names;
}

// Whether a name can stand beside the others: where the file system ignores
// case, no two may differ in case only.
bool Fits(std::set<Text>& taken, const Text& name) {
#ifdef _WIN32
  return taken.insert(mp3tidy::FoldedName(name)).second;
#else
  return taken.insert(name).second;
#endif
}

Folder MakeFolder(std::uint64_t seed, const RenameOptions& options) {
  testing_support::SeededRandom random{seed};
  Folder folder;
  std::set<Text> taken{mp3tidy::FoldedName(ComputeNewName("abc.mp3", options)),
                       ComputeNewName("abc.mp3", options)};  // the folder's
  for (const std::string& name : Names(random))
    if (Fits(taken, name)) folder[mp3tidy::Cp1252ToUtf8(name)] = Content(random);
  // Other entries under some of the new names: files, and one folder.
  std::vector<std::string> listed;
  for (const auto& [name, content] : folder) listed.push_back(mp3tidy::Utf8ToCp1252(name));
  for (const std::string& name : listed)
    if (const Text other = ComputeNewName(name, options);
        random.Percent(15) && other.size() <= 127 && Fits(taken, other))
      folder[mp3tidy::Cp1252ToUtf8(other)] = "bystander";
  return folder;
}

fs::path Utf8Path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

void Write(const fs::path& dir, const Folder& folder, const std::string& folder_entry) {
  fs::create_directories(dir);
  for (const auto& [name, content] : folder) {
    std::ofstream file(dir / Utf8Path(name), std::ios::binary);
    ASSERT_TRUE(file) << name;
    file << content;
  }
  if (!folder_entry.empty()) fs::create_directory(dir / Utf8Path(folder_entry));
}

Folder Read(const fs::path& dir) {
  Folder folder;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::u8string utf8 = entry.path().filename().u8string();
    const std::string name(utf8.begin(), utf8.end());
    if (entry.is_directory()) {
      folder[name + "/"] = "";
      continue;
    }
    std::ifstream file(entry.path(), std::ios::binary);
    folder[name] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return folder;
}

// The window: the options set while it starts, then "ok".
void RunWindow(const fs::path& dir, const RenameOptions& options) {
  headless::Reset();
  int pump = 1;
  const auto at = [&](ActionKind kind, int id, const std::string& text = "") {
    headless::ScheduleAt(pump++, Action{kind, id, text});
  };
  if (!options.CategoryCode.empty())
    for (int id = kFirstCategoryBoxId; id <= kLastCategoryBoxId; ++id)
      if (options.CategoryCode == CategoryCodes[id - kFirstCategoryBoxId]) at(ActionKind::Toggle, id);
  if (!options.ArtistPrefix.empty()) at(ActionKind::Type, kArtistPrefixBoxId, options.ArtistPrefix);
  if (!options.Suffix.empty()) at(ActionKind::Type, kSuffixBoxId, options.Suffix);
  if (!options.DeleteText.empty()) at(ActionKind::Type, kDeleteTextBoxId, options.DeleteText);
  if (!options.DeleteCount.empty()) at(ActionKind::Type, kDeleteCountBoxId, options.DeleteCount);
  if (options.TypeMP == 0) at(ActionKind::Toggle, kTypeMPBoxId);
  if (options.DeleteTag == 0) at(ActionKind::Toggle, kDeleteTagBoxId);
  if (options.SwapArtistTitle == 1) at(ActionKind::Toggle, kSwapBoxId);
  at(ActionKind::Click, kOkButtonId);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  RunProgram();
  fs::current_path(previous);
}

// Runs mp3tidy-cli; its standard output and exit status.
std::string RunCli(const std::vector<std::string>& arguments, int* status) {
  const cli_testing::Result result = cli_testing::RunCaught(arguments);
  *status = result.Status;
  return result.Out;
}

TEST(CliDifferentialTest, ApplyLeavesEveryFolderAsTheWindowsCommitPassAndDoesWhatTheDryRunSaid) {
  testing_support::ScopedWorkDir work;
  int runs = 0;
  for (const OptionSet& set : OptionSets()) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(set.Name) + ", seed " + std::to_string(seed));
      const Folder folder = MakeFolder(seed * 7919 + static_cast<std::uint64_t>(runs), set.Options);
      const std::string blocked_by_folder = mp3tidy::Cp1252ToUtf8(ComputeNewName("abc.mp3", set.Options));
      const fs::path window = work.path() / ("window-" + std::to_string(runs));
      const fs::path cli = work.path() / ("cli-" + std::to_string(runs));
      ++runs;
      Write(window, folder, blocked_by_folder);
      Write(cli, folder, blocked_by_folder);
      const Folder before = Read(cli);
      ASSERT_EQ(Read(window), before);

      RunWindow(window, set.Options);

      std::vector<std::string> arguments = set.Arguments;
      arguments.push_back("--json");
      const std::u8string cli_path = cli.u8string();
      arguments.push_back(std::string(cli_path.begin(), cli_path.end()));
      int dry_status = -1;
      const std::string planned = RunCli(arguments, &dry_status);
      EXPECT_EQ(Read(cli), before) << "a dry run touches nothing";
      const std::u8string journal = (work.path() / ("journal-" + std::to_string(runs))).u8string();
      arguments.insert(arguments.begin(), {"--apply", "--journal", std::string(journal.begin(), journal.end())});
      int apply_status = -1;
      const std::string done = RunCli(arguments, &apply_status);

      EXPECT_EQ(Read(cli), Read(window));
      EXPECT_EQ(done, planned);
      EXPECT_EQ(apply_status, dry_status);
      EXPECT_NE(planned.find("\"action\":\"refused\""), std::string::npos) << "the fixture should hold refusals";
    }
  }
}

}  // namespace

}  // namespace mp3tidy
