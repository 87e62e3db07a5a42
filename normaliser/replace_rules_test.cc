// SPDX-License-Identifier: MIT
#include "normaliser/replace_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace mp3tidy {

namespace {

// The in-place replacement must give exactly what ReplaceAll gives, for each
// way the buffer can change: same length, shorter, longer, and the one-pass
// rules for overlapping occurrences.
TEST(ReplaceAllInPlaceTest, MatchesReplaceAll) {
  struct Case {
    const char* Text;
    const char* Search;
    const char* Replacement;
  };
  const Case cases[] = {
      {"aaa", "aa", "a"},           // one pass, no rescan
      {"aaaa", "aa", "b"},          // occurrences do not overlap
      {"a  b   c", "  ", " "},      // runs are halved once
      {"abcabc", "bc", "XY"},       // same length
      {"abcabc", "bc", "XYZW"},     // longer
      {"abcabc", "abc", ""},        // deleted to nothing
      {"- 1 - 2 -", "- 1 -", "-"},  // shorter, match at the start
      {"xyz", "xyz", "long replacement"},
      {"abc", "", "x"},   // empty search: unchanged
      {"", "a", "b"},     // empty text: unchanged
      {"ab", "abc", ""},  // search longer than text
      {"no match here", "zz", "y"},
      {"aXbXc", "X", "XX"},  // the replacement is never searched
  };
  for (const Case& c : cases) {
    Text text = c.Text;
    Text spare = "stale scratch content";
    ReplaceAllInPlace(text, c.Search, c.Replacement, spare);
    EXPECT_EQ(text, ReplaceAll(c.Text, c.Search, c.Replacement))
        << "text '" << c.Text << "' search '" << c.Search << "'";
  }
}

// The search tests eight positions at a time and lets its last block overlap
// the one before; put the text at every position of texts of every length
// around those block sizes and compare with the library's search.
TEST(FindTextTest, MatchesLibrarySearchAtEveryPosition) {
  for (const std::string_view search : {"x", " -", " - ", ".mp3", "Kuschelrock"}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at + search.size() <= length; ++at) {
        std::string text(length, 'a');
        text.replace(at, search.size(), search);
        for (std::size_t from = 0; from <= length + 1; ++from)
          ASSERT_EQ(FindText(text, search, from), std::string_view(text).find(search, from))
              << "'" << text << "' from " << from;
      }
    }
  }
}

// A table where later rows can only be found after earlier rows changed the
// text: the matcher must notice the new occurrences.
constexpr std::array<ReplaceRule, 6> kChainRules = {{
    {"_", " "},  // a byte map row, run before the first scan
    {"xy", ""},  // deleting can join "a" and "bc" into "abc"
    {"abc", "Q"},
    {"Q", "mn"},    // growing
    {"mnop", "Z"},  // appears only once "Q" became "mn"
    {"longer than five", "!"},
}};
constexpr RuleMatcher kChainMatcher = BuildRuleMatcher(kChainRules);

TEST(ApplyReplaceRulesTest, FindsTextsThatEarlierRowsCreate) {
  // The later inputs put a row's first occurrence after, before and across
  // the place an earlier row changes, and shift it by deleting in front.
  for (const char* input : {"axybc",
                            "axybcop",
                            "a_xybcop",
                            "Qop",
                            "longer than five_longer than fiv",
                            "",
                            "xy",
                            "axybc abc",
                            "abc axybc",
                            "xyxy abc",
                            "ab xyc abc",
                            "Qop mnop",
                            "mnop Q"}) {
    Text fast = input;
    Text spare;
    ApplyReplaceRules(fast, kChainRules, kChainMatcher, spare);
    Text slow = input;
    for (const ReplaceRule& rule : kChainRules) slow = ReplaceAll(slow, rule.Search, rule.Replacement);
    EXPECT_EQ(fast, slow) << "input '" << input << "'";
  }
}

// A later row is only looked for again where a replacement could have formed
// it: its text must overlap the replacement and agree with it there. These
// rows are formed across either end of a replacement, inside it, and next to
// texts that share bytes with a replacement without fitting over it.
constexpr std::array<ReplaceRule, 6> kOverlapRules = {{
    {"ab", "XY"},
    {"cX", "1"},    // ends in the replacement's first byte
    {"Yd", "2"},    // starts in its last byte
    {"qXYq", "3"},  // holds all of it
    {"YX", "4"},    // two replacements side by side
    {"Xc", "5"},    // shares a byte, never fits: only an old occurrence counts
}};
constexpr RuleMatcher kOverlapMatcher = BuildRuleMatcher(kOverlapRules);

TEST(ApplyReplaceRulesTest, FindsTextsFormedOverAReplacement) {
  static_assert(rule_matcher_detail::CanOverlap("cX", "XY") && rule_matcher_detail::CanOverlap("Yd", "XY") &&
                rule_matcher_detail::CanOverlap("qXYq", "XY") && rule_matcher_detail::CanOverlap("X", "XY") &&
                !rule_matcher_detail::CanOverlap("Xc", "XY") && !rule_matcher_detail::CanOverlap("ZZ", "XY"));
  for (const char* input : {"cab",
                            "abd",
                            "qabq",
                            "abab",
                            "cabd",
                            "Xcab",
                            "abXc",
                            "cabab",
                            "ab",
                            "cabXc",
                            "qababq",
                            "Xc",
                            "cX ab",
                            "abXcd",
                            "aab",
                            "abb"}) {
    Text fast = input;
    Text spare;
    ApplyReplaceRules(fast, kOverlapRules, kOverlapMatcher, spare);
    Text slow = input;
    for (const ReplaceRule& rule : kOverlapRules) slow = ReplaceAll(slow, rule.Search, rule.Replacement);
    EXPECT_EQ(fast, slow) << "input '" << input << "'";
  }
}

// The row scan looks eight bytes ahead of each place and steps two bytes at a
// time in blocks of eight: put texts from one to eleven bytes long at every
// place of texts up to 40 bytes, first and last bytes included, and ask for
// every window of places.
constexpr std::array<ReplaceRule, 8> kScanRules = {{
    {"-", "+"},  // a byte map row: the scan runs it as it goes
    {"q", ""},
    {" -- ", ""},
    {" -- Cover", ""},
    {" -- Coverage!", ""},
    {"ab", ""},
    {"abcdefgh", ""},
    {"abcdefghi", ""},
}};
constexpr RuleMatcher kScanMatcher = BuildRuleMatcher(kScanRules);

TEST(FindOccurringRulesTest, FindsEveryRowAtEveryPlaceAndWindow) {
  std::size_t mismatches = 0;
  for (std::size_t row = kScanMatcher.FirstScannedRow; row < kScanRules.size(); ++row) {
    const std::string_view search = kScanRules[row].Search;
    for (std::size_t length = search.size(); length <= 40; ++length) {
      for (std::size_t at = 0; at + search.size() <= length; ++at) {
        std::string text(length, 'a');
        text.replace(at, search.size(), search);
        // The whole table, its byte map row run in the same sweep.
        Text fast = text;
        Text spare;
        ApplyReplaceRules(fast, kScanRules, kScanMatcher, spare);
        Text slow = text;
        for (const ReplaceRule& rule : kScanRules) slow = ReplaceAll(slow, rule.Search, rule.Replacement);
        if (fast != slow && ++mismatches <= 20)
          ADD_FAILURE() << "'" << text << "': '" << fast << "', not '" << slow << "'";
        for (std::size_t from = 0; from <= length; ++from) {
          for (std::size_t to = from; to <= length + 1; ++to) {
            const RuleRowSet found = FindOccurringRules(text, kScanRules, kScanMatcher, from, to);
            for (std::size_t r = kScanMatcher.FirstScannedRow; r < kScanRules.size(); ++r) {
              const std::string_view s = kScanRules[r].Search;
              bool occurs = false;
              for (std::size_t p = from; p < to && p + s.size() <= length && !occurs; ++p)
                occurs = std::string_view(text).substr(p, s.size()) == s;
              const bool reported = (found.Words[r / 64] >> (r % 64) & 1) != 0;
              if (reported != occurs && ++mismatches <= 20)
                ADD_FAILURE() << "row '" << s << "' in '" << text << "' [" << from << ", " << to
                              << "): " << (occurs ? "missed" : "reported without occurring");
            }
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace mp3tidy
