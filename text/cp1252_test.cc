// SPDX-License-Identifier: MIT
#include "text/cp1252.h"

#include <gtest/gtest.h>

namespace mp3tidy {
namespace {

TEST(EncodingTest, EveryCp1252ByteRoundTripsThroughUtf8AndUtf16) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
}

TEST(EncodingTest, KnownCharacters) {
  EXPECT_EQ(Cp1252ToUtf8("\xC4rger \x80"), "\xC3\x84rger \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToCp1252("M\xC3\xBCller \xE2\x80\x93"), "M\xFCller \x96");
  EXPECT_EQ(Cp1252ToUtf16("\x9D"), u"\u009D");
}

TEST(EncodingTest, CharactersOutsideCp1252AndMalformedInputBecomeQuestionMarks) {
  struct Row {
    const char* Utf8;
    const char* Expected;
  };
  const Row rows[] = {
      {"\xC4\x82rger", "?rger"},  // Ă has no Windows-1252 byte
      {"a\xF0\x9F\x8E\xB5"
       "b",
       "a?b"},  // beyond the basic plane
      {"a\xFF"
       "b",
       "a?b"},  // invalid lead byte
      {"a\x80"
       "b",
       "a?b"},          // stray continuation byte
      {"a\xC3", "a?"},  // cut sequence at the end
      {"a\xC3"
       "b",
       "a?b"},                // cut sequence inside
      {"\xC0\xAF", "?"},      // overlong encoding of "/"
      {"\xED\xA0\x80", "?"},  // encoded surrogate
  };
  for (const Row& row : rows) EXPECT_EQ(Utf8ToCp1252(row.Utf8), row.Expected) << row.Utf8;
  EXPECT_EQ(Utf16ToCp1252(u"\u0102x\U0001F3B5"), "?x?");
}

TEST(EncodingTest, AppendingConvertsAfterWhatIsThereWhereverTheAsciiRunsEnd) {
  // ASCII runs are taken eight bytes at a time and the last few bytes in
  // one overlapping word: a character of each length at every position of
  // names of every length around a word.
  struct Character {
    const char* Utf8;
    const char* Cp1252;
  };
  const Character characters[] = {
      {"\xC3\xA4", "\xE4"}, {"\xE2\x82\xAC", "\x80"}, {"\xF0\x9F\x8E\xB5", "?"}, {"\xFF", "?"}};
  for (const Character& character : characters) {
    for (std::size_t size = 1; size < 20; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        const std::string before(at, 'a'), after(size - at - 1, 'b');
        std::string out = "kept ";
        AppendUtf8AsCp1252(before + character.Utf8 + after, &out);
        EXPECT_EQ(out, "kept " + before + character.Cp1252 + after) << size << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace mp3tidy
