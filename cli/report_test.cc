// SPDX-License-Identifier: MIT
#include "cli/report.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using namespace mp3tidy;

// Each character is put at every position of names 1 to 19 bytes long, after text already in out.
// For example, size 9 with at 8 expects "kept ", then eight 'a', then the character's UTF-8. So
// the conversion must append rather than overwrite, and must catch a non-ASCII byte in the tail
// behind a whole eight-byte run.
TEST(ReportTest, AppendUtf8ConvertsAfterWhatIsThereWhereverTheAsciiRunsEnd) {
  // ASCII runs are taken eight bytes at a time and the last bytes in one
  // overlapping word: a non-ASCII byte at every position of names of every
  // length around a word.
  struct Character {
    char Cp1252;
    const char* Utf8;
  };
  // The three need different numbers of UTF-8 bytes, and the last is a byte Windows-1252 leaves
  // undefined, which comes out as the C1 control of the same number.
  const Character characters[] = {{'\xE4', "\xC3\xA4"}, {'\x80', "\xE2\x82\xAC"}, {'\x9D', "\xC2\x9D"}};
  for (const Character& character : characters) {
    for (std::size_t size = 1; size < 20; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string cp1252(size, 'a');
        cp1252[at] = character.Cp1252;
        const std::string expected = "kept " + std::string(at, 'a') + character.Utf8 + std::string(size - at - 1, 'a');
        std::string out = "kept ";
        AppendCp1252AsUtf8(cp1252, &out);
        // Size and position go into the message, so a failing case names itself.
        EXPECT_EQ(out, expected) << size << " " << at;
      }
    }
  }
}

TEST(ReportTest, JsonNamesEscapeQuotesBackslashesAndControlsAndConvertTheRest) {
  struct Row {
    const char* Cp1252;
    const char* Json;
  };
  const Row rows[] = {
      {"a b.mp3", "\"a b.mp3\""},
      {"", "\"\""},
      {"\"q\".mp3", "\"\\\"q\\\".mp3\""},
      {"a\\b", "\"a\\\\b\""},
      {"\x01x\x1F", "\"\\u0001x\\u001f\""},
      {"\xC4rger \x80\x7F", "\"\xC3\x84rger \xE2\x82\xAC\x7F\""},
      {"x\xE4\"\\", "\"x\xC3\xA4\\\"\\\\\""},
      // Past the first eight bytes, and in the last few.
      {"abcdefghij\"klmnopq", "\"abcdefghij\\\"klmnopq\""},
      {"abcdefghijklmnopq\x1F", "\"abcdefghijklmnopq\\u001f\""},
      {"abcdefghijklmnop\\q", "\"abcdefghijklmnop\\\\q\""},
      {"abcdefgh !#[]~\x7F\xFF", "\"abcdefgh !#[]~\x7F\xC3\xBF\""},
      // The C1 controls of the bytes Windows-1252 leaves undefined.
      {"x\x9D\x81y", "\"x\\u009d\\u0081y\""},
  };
  // A default line has action unchanged, an empty reason and no cuts or detail, so only five keys
  // appear, ending with "reason":"".
  const ReportLine line;
  for (const Row& row : rows) {
    std::string out;
    // The folder goes in already as a JSON string, as JsonFolder makes it, and is written as it
    // stands.
    AppendJsonLine(&out, "\"f\"", row.Cp1252, "n", line, {});
    EXPECT_EQ(out,
              std::string("{\"folder\":\"f\",\"old\":") + row.Json +
                  ",\"new\":\"n\",\"action\":\"unchanged\",\"reason\":\"\"}\n")
        << row.Cp1252;
  }
}

TEST(ReportTest, TableAlignsOnTheCharactersNotTheBytesOfItsNames) {
  TextTable table;
  ReportLine rename;
  rename.Action = ReportAction::Rename;
  ReportLine same;
  table.Add(ActionWord(ReportAction::Rename, true), "\xC4rger.mp3", "\xC4rger.MP", rename);
  table.Add(ActionWord(ReportAction::Unchanged, true), "ab.mp3", "ab.mp3", same);
  table.Add(ActionWord(ReportAction::Rename, true), "x.mp3", "X.MP", rename);
  std::string out;
  table.AppendTo(&out);
  // The word column is as wide as the widest word (11 characters) plus two spaces. The old-name
  // column is 9 characters wide, so "x.mp3" gets six spaces even though the first old name is 11
  // bytes. An unchanged row ends after its old name.
  EXPECT_EQ(out,
            "umbenennen   \xC3\x84rger.mp3  -> \xC3\x84rger.MP\n"
            "unver\xC3\xA4ndert  ab.mp3\n"
            "umbenennen   x.mp3      -> X.MP\n");
}

TEST(ReportTest, ControlCharactersInNamesAndPathsAreShownAsPicturesNotSentToTheTerminal) {
  // ESC, BEL and DEL as their pictures, the C1 controls (CSI, OSC) as
  // U+FFFD; one column each, so the table stays aligned.
  struct Row {
    const char* Cp1252;
    const char* Shown;
  };
  const Row rows[] = {
      {"a\x1B[2Jb.mp3", "a\xE2\x90\x9B[2Jb.mp3"},
      {"abcdefgh\x07.mp3", "abcdefgh\xE2\x90\x87.mp3"},
      {"abcdefghijklmno\x7F", "abcdefghijklmno\xE2\x90\xA1"},
      {"\x9D"
       "0;x\x07\xE4",
       "\xEF\xBF\xBD"
       "0;x\xE2\x90\x87\xC3\xA4"},
      {"plain \xE4.mp3", "plain \xC3\xA4.mp3"},
  };
  for (const Row& row : rows) {
    TextTable table;
    ReportLine rename;
    rename.Action = ReportAction::Rename;
    table.Add(ActionWord(ReportAction::Rename, true), row.Cp1252, "n", rename);
    // This row of 'x' has as many bytes as the raw name. Both rows get the same padding only if
    // each control's picture takes one column, as a plain byte does.
    table.Add(
        ActionWord(ReportAction::Rename, true), std::string(std::string_view(row.Cp1252).size(), 'x'), "n", rename);
    std::string out;
    table.AppendTo(&out);
    const std::string padding = "  -> n\n";
    EXPECT_EQ(out,
              "umbenennen  " + std::string(row.Shown) + padding + "umbenennen  " +
                  std::string(std::string_view(row.Cp1252).size(), 'x') + padding)
        << row.Cp1252;
  }
  // ShownText takes text already in the system's spelling: an encoded C1 control and an invalid
  // byte each become U+FFFD, and C0 controls become pictures.
  EXPECT_EQ(ShownText("/music/a\x1B]0;x\x07/\xC2\x9B"
                      "b\xFF"),
            "/music/a\xE2\x90\x9B]0;x\xE2\x90\x87/\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(ReportTest, OnlyTheShortestFormOfACharacterIsValidUtf8) {
  const struct {
    const char* Text;
    const char* Valid;
  } rows[] = {
      {"\xC3\xA4", "\xC3\xA4"},                                                  // ä
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // "/" in two bytes
      {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // in three
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},                                  // a note
  };
  // Each byte of a rejected sequence becomes its own U+FFFD, so a two-byte overlong form yields
  // two.
  for (const auto& row : rows) EXPECT_EQ(ValidUtf8(row.Text), row.Valid) << row.Text;
}

TEST(ReportTest, JsonGivesANameAsItIsOnDiskWhereTheCodePageCannotHoldIt) {
  ReportLine line;
  line.Action = ReportAction::Refused;
  std::string out;
  // The native name is valid UTF-8, so "old" carries it unchanged and no old_bytes key is written.
  AppendJsonLine(&out, "\".\"", "?? - x.mp3", "?? -- X.MP", line, {}, "\xD0\x9F\xD1\x80 - x.mp3");
  EXPECT_NE(out.find("\"old\":\"\xD0\x9F\xD1\x80 - x.mp3\","), std::string::npos) << out;
  EXPECT_EQ(out.find("old_bytes"), std::string::npos) << out;
  out.clear();
  AppendJsonLine(&out, "\".\"", "bad?.mp3", "BAD?.MP", line, {}, "bad\xFF.mp3");
  // The invalid native byte becomes U+FFFD in "old", and "old_bytes" follows directly with the
  // lowercase hex of all eight native bytes.
  EXPECT_NE(out.find("\"old\":\"bad\xEF\xBF\xBD.mp3\",\"old_bytes\":\"626164ff2e6d7033\""), std::string::npos) << out;
}

}  // namespace
