// SPDX-License-Identifier: MIT
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text/bare_name.h"

namespace mp3tidy {

namespace {

// Each row is a pair and its expected order; "B" before "a" is plain byte order, since 'B' is 66
// and 'a' is 97.
TEST(TextTest, CompareTextIsUnsignedByteOrderWithShorterPrefixFirst) {
  struct Row {
    const char* A;
    const char* B;
    Order Expected;
  };
  const Row rows[] = {
      {"", "", Order::Equal},
      {"", "a", Order::Less},
      {"DE", "DE  ", Order::Less},
      {"B", "a", Order::Less},
      {"zz", "\xC4rger", Order::Less},  // bytes from 128 up sort after ASCII
      {"abc", "abd", Order::Less},
      {"abd", "abc", Order::Greater},
      {"abc", "abc", Order::Equal},
  };
  for (const Row& row : rows) EXPECT_EQ(CompareText(row.A, row.B), row.Expected) << row.A << " / " << row.B;
}

// The negative rows check the bound len + start + 1: for -4 on "abcabc" the bound is 3, and "bc"
// at position 2 ends there.
TEST(TextTest, FindFirst) {
  struct Row {
    long long S;
    const char* T;
    const char* F;
    long long Expected;
  };
  const Row rows[] = {
      {1, "abcabc", "bc", 2},
      {3, "abcabc", "bc", 5},
      {-1, "abcabc", "bc", 5},
      {-2, "abcabc", "bc", 2},  // the last occurrence must end by position 5
      {-5, "abcabc", "bc", 0},  // nothing ends by position 2
      {-4, "abcabc", "bc", 2},
      {-7, "abcabc", "bc", 0},
      {7, "abcabc", "c", 0},
      {0, "abcabc", "a", 0},
      {1, "", "", 0},
      {1, "", "a", 0},
      {2, "abc", "", 2},
      {4, "abc", "", 0},
      {1, "abc", "abcd", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FindFirst(row.S, row.T, row.F), row.Expected) << row.S << " " << row.T << " " << row.F;
  // The explicit length keeps the zero byte inside the view, so the search must run over it to
  // reach "b" at position 3.
  EXPECT_EQ(FindFirst(1, std::string_view("a\0b", 3), "b"), 3);
}

TEST(TextTest, CountOfDoesNotOverlap) {
  EXPECT_EQ(CountOf("aaaa", "aa"), 2);
  // Only one "aa" fits in "aaa", because counting resumes behind the first match.
  EXPECT_EQ(CountOf("aaa", "aa"), 1);
  EXPECT_EQ(CountOf("a -- b -- c", " -- "), 2);
  EXPECT_EQ(CountOf("abc", ""), 0);
  EXPECT_EQ(CountOf("", "a"), 0);
}

TEST(TextTest, ReplaceAllIsOnePassWithoutRescan) {
  struct Row {
    const char* T;
    const char* F;
    const char* R;
    const char* Expected;
  };
  // In the first row the match at offset 0 takes two bytes and the last "a" stays, giving "aa"; in
  // the last row both occurrences share a "-", which the first match uses up, so the second is
  // left.
  const Row rows[] = {
      {"aaa", "aa", "a", "aa"},
      {"abc", "", "x", "abc"},
      {"", "a", "x", ""},
      {"ab", "abc", "x", "ab"},
      {"a  b   c", "  ", " ", "a b  c"},
      {"aaaa", "a", "aa", "aaaaaaaa"},  // the replacement is never searched
      {"x.mp3 y.mp3", ".mp3", "", "x y"},
      {"- 1 - 2 -", "- 1 -", "-", "- 2 -"},
      {"Titel - 5 - 5 - Ende", "- 5 -", "-", "Titel - 5 - Ende"},
  };
  for (const Row& row : rows) EXPECT_EQ(ReplaceAll(row.T, row.F, row.R), row.Expected) << row.T;
  // The blanks between the parts survive: "XX  " goes from both places and "A " + "B" remains.
  EXPECT_EQ(RemoveAll("XX  A XX  B", "XX  "), "A B");
}

TEST(TextTest, Substring) {
  struct Row {
    const char* T;
    long long S;
    long long N;
    const char* Expected;
  };
  // Rows are text, start, count and result; "Sommerwind" with -4 starts at 10 - 4 + 1 = 7, and
  // "abc" with -2 starts at 2.
  const Row rows[] = {
      {"Sommerwind", -4, -1, "wind"},
      {"abc", 0, -1, ""},
      {"abc", 2, 99, "bc"},
      {"abc", 1, 2, "ab"},
      {"abc", 4, -1, ""},
      {"abc", 3, -1, "c"},
      {"abc", -3, -1, "abc"},
      {"abc", -4, -1, ""},
      {"abc", 1, 0, ""},
      {"abc", -2, 1, "b"},
  };
  for (const Row& row : rows) EXPECT_EQ(Substring(row.T, row.S, row.N), row.Expected) << row.T << " " << row.S;
}

TEST(TextTest, RightPart) {
  EXPECT_EQ(RightPart("ab", 4), "ab");
  // A count equal to the length takes the early return; a count of 0 reaches substr at the end
  // offset.
  EXPECT_EQ(RightPart("ab", 2), "ab");
  EXPECT_EQ(RightPart("song.mp3", 4), ".mp3");
  EXPECT_EQ(RightPart("ab", 0), "");
  EXPECT_EQ(RightPart("ab", -1), "ab");
}

TEST(TextTest, TextBeforeAndAfter) {
  EXPECT_EQ(TextAfter(1, "Artist -- Title", " -- "), "Title");
  EXPECT_EQ(TextAfter(1, "Title", " -- "), "Title");
  // The separator ends the text, so the position behind it is past the end and "" comes back.
  EXPECT_EQ(TextAfter(1, "Title -- ", " -- "), "");
  EXPECT_EQ(TextAfter(1, "Title", ""), "Title");
  EXPECT_EQ(TextAfter(9, "Title", "."), "");
  EXPECT_EQ(TextAfter(1, "", "."), "");
  EXPECT_EQ(TextBefore(1, "Title", " -- "), "Title");
  EXPECT_EQ(TextBefore(1, "Artist -- Title", " -- "), "Artist");
  // The search starts at position 3, so the "." at 2 is passed over and the one at 4 ends the
  // part.
  EXPECT_EQ(TextBefore(3, "a.b.c", "."), "b");
  EXPECT_EQ(TextBefore(3, "a.bc", "."), "bc");
  EXPECT_EQ(TextBefore(9, "Title", "."), "");
}

TEST(TextTest, CaseMapsUseAsciiAndTheSevenCodePage437Pairs) {
  // The bytes 0xFC and 0xC4 lie outside the seven pairs, so they keep their value while the ASCII
  // letters around them change.
  EXPECT_EQ(UpperCase("m\xFCller"), "M\xFCLLER");
  EXPECT_EQ(LowerCase("\xC4RGER"), "\xC4rger");
  // Each byte maps to the byte at the same place in the other string, in both directions.
  EXPECT_EQ(UpperCase("\x84\x94\x81\x82\xA4\x86\x87"), "\x8E\x99\x9A\x90\xA5\x8F\x80");
  EXPECT_EQ(LowerCase("\x8E\x99\x9A\x90\xA5\x8F\x80"), "\x84\x94\x81\x82\xA4\x86\x87");
  // Everything else maps to itself.
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool cp437 =
        std::string_view("\x84\x94\x81\x82\xA4\x86\x87\x8E\x99\x9A\x90\xA5\x8F\x80").find(static_cast<char>(c)) !=
        std::string_view::npos;
    // Every byte that is neither an ASCII letter nor one of the fourteen pair bytes must map to
    // itself in both maps.
    if (!ascii_letter && !cp437) {
      EXPECT_EQ(UpperCaseByte(b), b) << c;
      EXPECT_EQ(LowerCaseByte(b), b) << c;
    }
  }
}

TEST(TextTest, CharCodeAndNumberText) {
  EXPECT_EQ(CharCode(""), -1);
  EXPECT_EQ(CharCode("\xFF"), 255);
  EXPECT_EQ(CharCode("A"), 65);
  EXPECT_EQ(NumberText(25), " 25");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-7), "-7");
  // The 32-bit maximum comes back in full, with its leading blank.
  EXPECT_EQ(NumberText(2147483647), " 2147483647");
}

TEST(TextTest, TimeTextIsEightCharactersWithColons) {
  EXPECT_EQ(FormatTimeText(7, 5, 9), "07:05:09");
  EXPECT_EQ(FormatTimeText(23, 59, 59), "23:59:59");
  // Only the shape is checked here, since the digits depend on the clock.
  const Text now = TimeText();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
}

TEST(TextTest, SortNamesInByteOrderOnlyTheFirstN) {
  std::vector<Text> list = {"zz.mp3", "\xC4rger.mp3", "a.mp3", "B.mp3", "0", "keep-last"};
  // Only the first five entries are sorted: the byte 0xC4 sorts after "zz.mp3", and "keep-last"
  // stays where it was.
  SortNames(list, 5);
  const std::vector<Text> expected = {"0", "B.mp3", "a.mp3", "zz.mp3", "\xC4rger.mp3", "keep-last"};
  EXPECT_EQ(list, expected);
  // These calls only check that a count past the size or below 0 is clamped and does not reach
  // outside the list.
  SortNames(list, 99);  // clamped to the list
  SortNames(list, -1);
}

TEST(BareNameTest, RefusesEmptyDotsOverlongAndTheFiveBytesAnywhere) {
  struct Row {
    std::string Name;
    bool Expected;
  };
  // By these rows names of 1 to 127 bytes are accepted and 128 refused, while "", "." and ".." are
  // refused but "..." is accepted.
  std::vector<Row> rows = {
      {"", false},
      {".", false},
      {"..", false},
      {"...", true},
      {".a", true},
      {"a", true},
      {std::string(127, 'a'), true},
      {std::string(128, 'a'), false},
      // The same bytes with the top bit set are letters and signs of
      // Windows-1252, and welcome.
      {"\xAA\xBF\xAF\xDC\x80 \xAA\xBF\xAF\xDC\x80", true},
      {"01 - Abba - Waterloo (live) +x 2.mp3", true},
  };
  // Each refused byte at every position of names long and short, so that
  // every byte of a word and the overlapping last word are tried.
  for (const char refused : {'*', '?', '/', '\\', '\0'}) {
    for (const std::size_t size : {1u, 5u, 8u, 9u, 16u, 23u, 40u}) {
      for (std::size_t at = 0; at < size; ++at) {
        // Each name is filler with a single refused byte, so a false result comes from that byte
        // alone; a zero byte stays in because std::string keeps its length.
        std::string name(size, 'x');
        name[at] = refused;
        rows.push_back({name, false});
      }
    }
  }
  // The quotes in the message make an empty name or one with blanks visible when a row fails.
  for (const Row& row : rows) EXPECT_EQ(IsBareName(row.Name), row.Expected) << '"' << row.Name << '"';
}

}  // namespace

}  // namespace mp3tidy
