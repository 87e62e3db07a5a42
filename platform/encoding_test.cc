#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace platform {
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
  // ASCII runs are taken eight bytes at a time: a non-ASCII character at
  // every position of a word, and runs of every length around a word.
  for (std::size_t run = 0; run < 20; ++run) {
    for (const char* character : {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "\xFF"}) {
      const std::string ascii(run, 'a');
      const std::string utf8 = ascii + character + ascii;
      const std::string expected_middle = std::string(character) == "\xC3\xA4"       ? "\xE4"
                                          : std::string(character) == "\xE2\x82\xAC" ? "\x80"
                                                                                     : "?";
      std::string out = "kept ";
      AppendUtf8AsCp1252(utf8, &out);
      EXPECT_EQ(out, "kept " + ascii + expected_middle + ascii) << run << " " << character;
    }
  }
}

}  // namespace
}  // namespace platform
