// SPDX-License-Identifier: MIT
#include "normaliser/normaliser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "normaliser/fixed_cleanup.h"
#include "normaliser/plain_chain.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"
#include "testing/seeded_random.h"

namespace mp3tidy {

namespace {

// The fast chain as the driver runs it: one pass reused for every case, so
// that nothing may carry over from one name to the next.
void ComputeWithPass(NamePass& pass, const Text& name, const NameOptions& options, Text& into) {
  pass.Restart(options);
  into.assign(pass.ComputeNewNameView(name));
}

NameOptions Options(const char* code,
                    const char* artist = "",
                    int type_mp = 0,
                    int swap = 0,
                    const char* suffix = "",
                    const char* delete_text = "",
                    const char* delete_count = "") {
  NameOptions o;
  o.CategoryCode = code;
  o.ArtistPrefix = artist;
  o.Suffix = suffix;
  o.DeleteText = delete_text;
  o.DeleteCount = delete_count;
  o.TypeMP = type_mp;
  o.SwapArtistTitle = swap;
  return o;
}

struct ChainCase {
  const char* What;
  const char* OldName;
  NameOptions Options;
  const char* Expected;
};

TEST(ComputeNewNameTest, WholeChain) {
  const ChainCase cases[] = {
      {"numbered name with an article and a remark, code EN",
       "03 - the beatles - let it be (live).mp3",
       Options("EN  "),
       "EN  Beatles -- Let It Be - live.mp3"},
      {"clean-up of a ripped name, no code",
       "Kuschelrock_CD2 - 05 - Die Lindenbande - Sommerwind (album version).mp3",
       Options("", "", 1),
       "DIE Lindenbande -- Sommerwind.MP"},
      {"clean-up of a ripped name, code SO",
       "Kuschelrock_CD2 - 05 - Die Lindenbande - Sommerwind (album version).mp3",
       Options("SO  ", "", 1),
       "SO  Die Lindenbande -- Sommerwind.MP"},
      {"every option at once",
       "07 Lindenbande - Sommerwind.mp3",
       Options("SO  ", "Lindenbande", 1, 0, " (neu)", "Lindenbande - ", "3"),
       "SO  Lindenbande -- Sommerwind (neu).MP"},
      {"artist prefix and swap",
       "99 luftballons (live).mp3",
       Options("DE  ", "Nena", 0, 1),
       "DE  Luftballons - live -- Nena.mp3"},
      {"umlauts, separator, title",
       "die_aerzte-maenner_sind_schweine.mp3",
       Options("DE  "),
       "DE  Die \xE4rzte -- M\xE4nner sind schweine.mp3"},
      {"a name already tidy stays", "ABC -- Def.mp3", Options(""), "ABC -- Def.mp3"},
      {"all deleted", "song.mp3", Options("XX  ", "", 0, 0, "", "", "99"), "XX  "},
  };
  NamePass pass;
  Text into;
  for (const ChainCase& c : cases) {
    EXPECT_EQ(ComputeNewName(c.OldName, c.Options), c.Expected) << c.What;
    EXPECT_EQ(ComputeNewNamePlain(c.OldName, c.Options), c.Expected) << c.What << " (plain)";
    ComputeWithPass(pass, c.OldName, c.Options, into);
    EXPECT_EQ(into, c.Expected) << c.What << " (reused buffers)";
  }
}

// --- Generated names -------------------------------------------------------

using Random = testing_support::SeededRandom;

constexpr std::array<std::string_view, 44> kPieces = {
    " - ",      " -- ",     "-",       " -",      "- ",        "_",  "__",  "  ",   "   ",  "    ",        ".",
    ".mp3",     ".MP3",     ".mp",     "(",       ")",         "[",  "]",   "the ", "THE ", "The",         "Mc",
    "Mcdonald", "MCDONALD", "Michael", "Raphael", "Mich\xE4l", "ae", "oe",  "Ue",   "AE",   "01",          "7",
    "31",       "32",       "00",      "EN",      "CO",        "XM", "Its", "Dj",   "Abba", "Kuschelrock", "CD"};
constexpr std::array<std::string_view, 12> kWords = {
    "beatles", "Sommerwind", "let it be", "Live", "cover", "Remix", "Jay", "Z", "a", "Ndw", "Its ", "x"};
constexpr std::array<std::string_view, 13> kCodes = {
    "", "CO  ", "DD  ", "DE  ", "EN  ", "HB  ", "IN  ", "KB  ", "KL  ", "SO  ", "WI  ", "XM  ", "XX  "};
constexpr std::array<std::string_view, 12> kArtists = {"",
                                                       "",
                                                       " ",
                                                       "ENYA",
                                                       "Enya",
                                                       "COldplay",
                                                       "XMas Band",
                                                       "Dj_Bobo",
                                                       "Mc Fly - X",
                                                       "Abba",
                                                       "the Mcdonald brothers and their Big Band",
                                                       "A -- B"};
constexpr std::array<std::string_view, 6> kSuffixes = {"", "", "", " (neu)", " (Live)", "X"};
constexpr std::array<std::string_view, 7> kDeleteTexts = {"", "", "", "MP", " ", "-", "e"};
constexpr std::array<std::string_view, 9> kDeleteCounts = {"", "", "", "3", "-4", "1.5", "99", "abc", "-1"};

// Names built to meet every rule: each table's search texts planted among
// separators, runs of blanks, digits, letters and bytes of all values.
std::vector<Text> GenerateNames(std::uint64_t seed, std::size_t count) {
  std::vector<std::string_view> planted;
  for (const auto& rule : BracketTagRules) planted.push_back(rule.Search);
  for (const auto& rule : CleanupRules) planted.push_back(rule.Search);
  for (const auto& rule : UmlautRules) planted.push_back(rule.Search);
  for (const auto& rule : SuffixRules) planted.push_back(rule.Search);
  Random random{seed};
  std::vector<Text> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Text name;
    const std::size_t parts = random.Below(14);
    for (std::size_t k = 0; k < parts; ++k) {
      switch (random.Below(6)) {
        case 0:
          name += planted[random.Below(planted.size())];
          break;
        case 1:
          name += random.Pick(kPieces);
          break;
        case 2:
          name += random.Pick(kWords);
          break;
        case 3:
          name += static_cast<char>(0x80 + random.Below(0x30));
          break;  // code page 437 letters and more
        case 4:
          name += static_cast<char>(1 + random.Below(255));
          break;
        default:
          name += static_cast<char>('0' + random.Below(10));
          break;
      }
    }
    if (random.Below(3) != 0) name += random.Below(4) == 0 ? ".MP3" : ".mp3";
    names.push_back(name);
  }
  return names;
}

NameOptions GenerateOptions(Random& random) {
  NameOptions o;
  o.CategoryCode = random.Pick(kCodes);
  o.ArtistPrefix = random.Pick(kArtists);
  o.Suffix = random.Pick(kSuffixes);
  o.DeleteText = random.Pick(kDeleteTexts);
  o.DeleteCount = random.Pick(kDeleteCounts);
  o.TypeMP = static_cast<std::int32_t>(random.Below(2));
  o.SwapArtistTitle = static_cast<std::int32_t>(random.Below(2));
  return o;
}

// The fast path against the plain one, byte for byte, stage by stage and
// for the whole chain. Under the sanitizer build the same run shows that no
// generated name makes the chain read or write outside its texts.
TEST(ComputeNewNameTest, FastPathMatchesPlainChainOnGeneratedNames) {
  const std::vector<Text> names = GenerateNames(20261212, 6000);
  Random random{77};
  NamePass pass;
  Text into;
  std::size_t mismatches = 0;
  for (const Text& name : names) {
    const NameOptions options = GenerateOptions(random);

    Text fast = name;
    ApplyFixedCleanup(fast);
    Text slow = name;
    ApplyFixedCleanupPlain(slow);
    EXPECT_EQ(fast, slow) << "clean-up of '" << name << "'";

    const Text prefix = options.CategoryCode + options.ArtistPrefix + (options.ArtistPrefix.empty() ? "" : " -- ");
    EXPECT_EQ(ApplySeparatorAndCaseRules(name, prefix, options.CategoryCode),
              ApplySeparatorAndCaseRulesPlain(name, prefix, options.CategoryCode))
        << "separators and case of '" << name << "' with '" << prefix << "'";

    fast = options.CategoryCode + name;
    ApplySwapAndSuffixRules(fast, options.CategoryCode, options.SwapArtistTitle);
    slow = options.CategoryCode + name;
    ApplySwapAndSuffixRulesPlain(slow, options.CategoryCode, options.SwapArtistTitle);
    EXPECT_EQ(fast, slow) << "swap and suffixes of '" << name << "'";

    const Text expected = ComputeNewNamePlain(name, options);
    ComputeWithPass(pass, name, options, into);
    if (into != expected || ComputeNewName(name, options) != expected) {
      ADD_FAILURE() << "chain on '" << name << "' code '" << options.CategoryCode << "' artist '"
                    << options.ArtistPrefix << "': fast '" << into << "', plain '" << expected << "'";
      if (++mismatches > 20) break;
    }
  }
}

// The fast path reads names eight and sixteen bytes at a time, carries state
// from one word or chunk to the next (the byte before, the two bytes before,
// a scan's partial matches), keeps byte positions in two halves of 64, and
// takes names of up to 128 bytes the short way. Put each text that some
// stage reacts to at every offset of short names, and around the 64 and 128
// marks in longer ones, so that it straddles every boundary, and compare
// with the plain chain under options that switch each stage on.
TEST(ComputeNewNameTest, FastPathMatchesPlainChainAcrossWordEdges) {
  constexpr std::array<std::string_view, 22> kProbes = {
      " - ",     "-",         " -- ",          "Mcdonald",    "MCDONALD", "Mc",       "ae", "Ue",
      "Michael", "Mich\xE4l", "\xE4",          " (live)",     " (Live)",  "  ",       "(",  "the ",
      "- 07 -",  "Its ",      "_320_lame_cbr", "Kuschelrock", "\x84x",    " -- Remix"};
  constexpr std::array<std::string_view, 4> kFillers = {"x", " ", "A", "\x99"};
  const std::array<NameOptions, 5> options = {Options("DE  "),
                                              Options("EN  ", "Various Mcdonald Artists"),
                                              Options("XM  ", "", 1, 1),
                                              Options("", "a"),
                                              Options("KL  ", "Ab Cd Ef Gh -- Ij", 1, 0, " (Live)")};
  NamePass pass;
  Text into;
  std::size_t mismatches = 0;
  std::vector<std::size_t> offsets;
  for (std::size_t before = 0; before <= 17; ++before) offsets.push_back(before);
  for (std::size_t before = 40; before <= 70; ++before) offsets.push_back(before);
  for (std::size_t before = 100; before <= 130; ++before) offsets.push_back(before);
  for (std::string_view probe : kProbes) {
    for (std::string_view filler : kFillers) {
      for (std::size_t before : offsets) {
        Text name;
        for (std::size_t k = 0; k < before; ++k) name += filler;
        name += probe;
        for (std::size_t k = 0; k < 9 + before % 5; ++k) name += filler;
        name += before % 2 == 0 ? " - tail.mp3" : ".mp3";
        for (const NameOptions& o : options) {
          const Text expected = ComputeNewNamePlain(name, o);
          ComputeWithPass(pass, name, o, into);
          if (into != expected) {
            ADD_FAILURE() << "chain on '" << name << "' code '" << o.CategoryCode << "' artist '" << o.ArtistPrefix
                          << "': fast '" << into << "', plain '" << expected << "'";
            if (++mismatches > 20) return;
          }
        }
      }
    }
  }
}

// A row's text as the very end or the very start of a name, at every
// alignment: the scans run on past the end of a name in working space, and
// a row that ends where the name ends is the one they could miss.
TEST(ComputeNewNameTest, RowsAtTheEdgesOfTheName) {
  std::vector<std::string_view> searches;
  for (const auto& rule : BracketTagRules) searches.push_back(rule.Search);
  for (const auto& rule : CleanupRules) searches.push_back(rule.Search);
  for (const auto& rule : SuffixRules) searches.push_back(rule.Search);
  const std::array<NameOptions, 3> options = {Options(""), Options("EN  "), Options("DE  ", "Various")};
  NamePass pass;
  Text into;
  std::size_t mismatches = 0;
  for (std::string_view search : searches) {
    for (std::size_t filler = 0; filler <= 20; ++filler) {
      const Text words(filler, 'w');
      for (const Text& name : {words + " - x" + Text(search), Text(search) + words + " - x", words + Text(search)}) {
        for (const NameOptions& o : options) {
          const Text expected = ComputeNewNamePlain(name, o);
          ComputeWithPass(pass, name, o, into);
          if (into != expected) {
            ADD_FAILURE() << "chain on '" << name << "' code '" << o.CategoryCode << "': fast '" << into << "', plain '"
                          << expected << "'";
            if (++mismatches > 20) return;
          }
        }
      }
    }
  }
}

// With an artist prefix every result begins with the same cased prefix, and
// the suffix scan starts behind it: rows that start inside the prefix, at its
// first byte, seven bytes before its end, or run on into the name.
TEST(ComputeNewNameTest, SuffixRowsInsideAndAcrossTheArtistPrefix) {
  const std::array<NameOptions, 7> options = {Options("", "_320_lame_cbr"),
                                              Options("XX  ", "Bob Djx"),
                                              Options("EN  ", "Dj Bobo"),
                                              Options("DE  ", "Abba"),
                                              Options("", "x Its"),
                                              Options("XM  ", "Bob Djx", 1, 1),
                                              Options("CO  ", "The Cover")};
  const char* names[] = {"song.mp3", "live - x.mp3", "Cover.mp3", "Dance (Live).mp3", "a", "", "(cover) x"};
  NamePass pass;
  Text into;
  for (const NameOptions& o : options) {
    for (const char* name : names) {
      ComputeWithPass(pass, name, o, into);
      EXPECT_EQ(into, ComputeNewNamePlain(name, o)) << "'" << name << "' artist '" << o.ArtistPrefix << "'";
    }
  }
}

// The extension edit replaces every occurrence of the name's last four bytes;
// the fast path settles the usual case (no earlier occurrence) from the first
// of those bytes alone. Names where that byte, or the whole four, also come
// earlier, and names no longer than four bytes.
TEST(ComputeNewNameTest, ExtensionEditWithEarlierCopiesOfTheLastFourBytes) {
  const char* names[] = {"a.mp3",
                         ".mp3",
                         "mp3",
                         "",
                         "x",
                         "a.b.mp3",
                         "a.mp3.mp3",
                         ".mp3 - x.mp3",
                         "Mr. X - Y.mp3",
                         "a.mp .mp3",
                         "abab",
                         "ababab",
                         "aaaaa",
                         "a - b.mp",
                         "x.mp3x.mp3 - .mp3",
                         "Title.mp3a.mp3"};
  const std::array<NameOptions, 3> options = {
      Options("EN  ", "", 1), Options("", "", 0, 0, " (neu)"), Options("DE  ", "Nena", 1, 0, ".mp3")};
  NamePass pass;
  Text into;
  for (const char* name : names) {
    for (const NameOptions& o : options) {
      ComputeWithPass(pass, name, o, into);
      EXPECT_EQ(into, ComputeNewNamePlain(name, o)) << "'" << name << "' suffix '" << o.Suffix << "'";
    }
  }
}

// Option edits on names either way: over 128 bytes (the general way from
// the start), and short names the short way hands over to the general one
// (a suffix text too long for its room, an artist prefix too long for its
// padding) or keeps (a "[" brought in by the suffix text). Deleted counts
// cut long names down to a few bytes or, outside 32 bits, to nothing.
TEST(ComputeNewNameTest, OptionEditsOnLongNamesAndWhereTheShortWayGivesUp) {
  Text long_copies;
  for (int k = 0; k < 11; ++k) long_copies += "Mix.mp3 Teil ";
  long_copies += "2.mp3";
  Text long_tagged = "03 - the beatles - ";
  while (long_tagged.size() < 190) long_tagged += "let it be (live) [mp3city] - ";
  long_tagged += "x.mp3";
  Text all_copies;
  for (int k = 0; k < 40; ++k) all_copies += ".mp3";
  Text short_copies;
  for (int k = 0; k < 6; ++k) short_copies += "ab.mp3";
  const Text names[] = {long_copies, long_tagged, all_copies, short_copies, "07 Lindenbande - Sommerwind.mp3", "ab"};

  const Text suffix_beyond_room(100, 'S');
  const Text suffix_past_short_max = Text(150, 'x') + "[" + Text(150, 'y');
  const Text long_artist = "Ab Cd -- Ef " + Text(70, 'g');
  const std::array<NameOptions, 14> options = {
      Options("", "", 1, 0, "X"),
      Options("EN  ", "", 0, 0, suffix_beyond_room.c_str()),
      Options("", "", 0, 1, suffix_past_short_max.c_str()),
      Options("DE  ", "", 0, 0, " [mp3city]"),
      Options("", "", 1, 0, "", "MP"),
      Options("XX  ", "", 0, 0, " (neu)", " "),
      Options("", "", 0, 0, "X", "", "-2"),
      Options("EN  ", "", 1, 0, "", "", "-3e9"),
      Options("", "", 0, 0, "", "", "3e9"),
      Options("", "", 0, 0, "", "", "&HFFFFFFFF"),
      Options("", "", 0, 0, "", "", "-2147483649"),
      Options("", "", 1, 0, "", "", "2.5"),
      Options("EN  ", long_artist.c_str()),
      Options("SO  ", long_artist.c_str(), 1, 1, " (Live)", "e", "1"),
  };
  NamePass pass;
  Text into;
  for (const Text& name : names) {
    for (const NameOptions& o : options) {
      ComputeWithPass(pass, name, o, into);
      EXPECT_EQ(into, ComputeNewNamePlain(name, o))
          << "'" << name << "' suffix '" << o.Suffix << "' delete '" << o.DeleteText << "' count '" << o.DeleteCount
          << "' artist '" << o.ArtistPrefix << "'";
    }
  }
}

// The rule scan keeps a short list of the places where a row may start and,
// once the list is full, checks every place after the first that does not
// fit. Names with more such places than the list holds, the last of them in
// the few bytes the scan takes one at a time or tests against the end.
TEST(ComputeNewNameTest, MorePlacesWhereRowsMayStartThanTheScanLists) {
  NamePass pass;
  Text into;
  const NameOptions o = Options("EN  ");
  for (std::size_t places = 31; places <= 34; ++places) {
    for (std::size_t length = 129; length <= 145; ++length) {
      for (std::size_t from_end = 1; from_end <= 9; ++from_end) {
        // "_" starts a clean-up row; "x" starts none.
        Text name = Text(100, 'x') + Text(places, '_');
        name.resize(length, 'x');
        name[length - from_end] = '_';
        ComputeWithPass(pass, name, o, into);
        ASSERT_EQ(into, ComputeNewNamePlain(name, o)) << "'" << name << "'";
      }
    }
  }
}

TEST(ComputeNewNameTest, SameInputGivesSameNameInAnyOrder) {
  const std::vector<Text> names = GenerateNames(99, 2000);
  const NameOptions options = Options("EN  ", "Dj_Bobo", 1, 1, " (neu)");
  std::vector<Text> forward;
  NamePass pass;
  Text into;
  for (const Text& name : names) {
    ComputeWithPass(pass, name, options, into);
    forward.push_back(into);
  }
  // Backwards through the list with the same buffers: nothing may depend on
  // what the buffers held from another name.
  for (std::size_t i = names.size(); i-- > 0;) {
    ComputeWithPass(pass, names[i], options, into);
    ASSERT_EQ(into, forward[i]) << "'" << names[i] << "'";
  }
}

}  // namespace

}  // namespace mp3tidy
