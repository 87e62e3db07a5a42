// SPDX-License-Identifier: MIT
#include "normaliser/option_edits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mp3tidy {

namespace {

// One row holds a starting name, the options, the name expected after ApplyOptionEdits and the
// prefix it should return; Name labels a failure.
struct EditCase {
  const char* Name;
  const char* WorkName;
  NameOptions Options;
  const char* ExpectedName;
  const char* ExpectedPrefix;
};

// Arguments in order: code, artist, suffix, delete text, delete count, TypeMP; other fields keep
// their defaults.
NameOptions Options(const char* code,
                    const char* artist,
                    const char* suffix,
                    const char* del_text,
                    const char* del_count,
                    int type_mp) {
  NameOptions o;
  o.CategoryCode = code;
  o.ArtistPrefix = artist;
  o.Suffix = suffix;
  o.DeleteText = del_text;
  o.DeleteCount = del_count;
  o.TypeMP = type_mp;
  return o;
}

TEST(OptionEditsTest, Table) {
  // Counts trace through p = nearbyint(1 + count): "2.5" gives 4 and keeps from "Sommerwind", ".5"
  // gives 2, "99" and "1e3" pass the end and leave an empty name, and "\r3" reads 0 and cuts
  // nothing. In the last row count 3 leaves "Lindenbande - Sommerwind.mp3", the suffix and ".MP"
  // give "Lindenbande - Sommerwind (neu).MP", and deleting "Lindenbande - " leaves "Sommerwind
  // (neu).MP".
  const EditCase cases[] = {
      {"all empty", "07 Sommerwind.mp3", Options("XX  ", "", "", "", "", 0), "07 Sommerwind.mp3", "XX  "},
      {"no code, no artist", "a.mp3", Options("", "", "", "", "", 0), "a.mp3", ""},
      {"artist only", "a.mp3", Options("", "Lindenbande", "", "", "", 0), "a.mp3", "Lindenbande -- "},
      {"code and artist", "a.mp3", Options("SO  ", "Lindenbande", "", "", "", 0), "a.mp3", "SO  Lindenbande -- "},
      {"artist a blank", "a.mp3", Options("XX  ", " ", "", "", "", 0), "a.mp3", "XX    -- "},
      {"count 3", "07 Sommerwind.mp3", Options("", "", "", "", "3", 0), "Sommerwind.mp3", ""},
      {"count 2.5 rounds to even 4", "07 Sommerwind.mp3", Options("", "", "", "", "2.5", 0), "Sommerwind.mp3", ""},
      {"comma ends the number", "07 Sommerwind.mp3", Options("", "", "", "", "3,5", 0), "Sommerwind.mp3", ""},
      {"count 1.5 rounds to even 2", "07 Sommerwind.mp3", Options("", "", "", "", "1.5", 0), "7 Sommerwind.mp3", ""},
      {"count .5", "07 Sommerwind.mp3", Options("", "", "", "", ".5", 0), "7 Sommerwind.mp3", ""},
      {"no number", "07 Sommerwind.mp3", Options("", "", "", "", "abc", 0), "07 Sommerwind.mp3", ""},
      {"count -1 gives p 0", "07 Sommerwind.mp3", Options("", "", "", "", "-1", 0), "", ""},
      {"count -4 keeps three", "07 Sommerwind.mp3", Options("", "", "", "", "-4", 0), "mp3", ""},
      {"count past the end", "07 Sommerwind.mp3", Options("", "", " (neu)", "", "99", 1), "", ""},
      {"exponent", "07 Sommerwind.mp3", Options("", "", "", "", "1e3", 0), "", ""},
      {"beyond 32 bits", "07 Sommerwind.mp3", Options("", "", "", "", "3e9", 0), "", ""},
      {"huge exponent", "07 Sommerwind.mp3", Options("", "", "", "", "1e999", 0), "", ""},
      {"below 32 bits", "07 Sommerwind.mp3", Options("", "", "", "", "-3e9", 0), "", ""},
      {"hex", "07 Sommerwind.mp3", Options("", "", "", "", "&H3", 0), "Sommerwind.mp3", ""},
      {"leading blanks, tab, line feed",
       "07 Sommerwind.mp3",
       Options("", "", "", "", " \t\n3", 0),
       "Sommerwind.mp3",
       ""},
      {"carriage return is not skipped",
       "07 Sommerwind.mp3",
       Options("", "", "", "", "\r3", 0),
       "07 Sommerwind.mp3",
       ""},
      {"type MP", "Sommerwind.mp3", Options("", "", "", "", "", 1), "Sommerwind.MP", ""},
      {"type MP with suffix", "Sommerwind.mp3", Options("", "", " (neu)", "", "", 1), "Sommerwind (neu).MP", ""},
      {"suffix", "Sommerwind.mp3", Options("", "", " (neu)", "", "", 0), "Sommerwind (neu).mp3", ""},
      {"suffix keeps the case", "Sommerwind.MP3", Options("", "", " (neu)", "", "", 0), "Sommerwind (neu).MP3", ""},
      {"every occurrence", "Mix.mp3 Teil 2.mp3", Options("", "", "X", "", "", 0), "MixX.mp3 Teil 2X.mp3", ""},
      {"short name replaced whole", "07ab", Options("", "", "", "", "2", 1), ".MP", ""},
      {"delete text after the extension", "Sommerwind.mp3", Options("", "", "", "MP", "", 1), "Sommerwind.", ""},
      {"empty name stays empty", "", Options("", "", "X", "", "", 1), "", ""},
      {"every option at once",
       "07 Lindenbande - Sommerwind.mp3",
       Options("SO  ", "Lindenbande", " (neu)", "Lindenbande - ", "3", 1),
       "Sommerwind (neu).MP",
       "SO  Lindenbande -- "},
  };
  // Each case edits its own copy, since ApplyOptionEdits changes the name in place.
  for (const EditCase& c : cases) {
    Text work = c.WorkName;
    const Text prefix = ApplyOptionEdits(work, c.Options);
    EXPECT_EQ(work, c.ExpectedName) << c.Name;
    EXPECT_EQ(prefix, c.ExpectedPrefix) << c.Name;
  }
}

// Checks NumericValue alone, without the rounding and cut done by ReadLeadingCut.
TEST(OptionEditsTest, NumericValue) {
  struct Row {
    const char* Text;
    double Expected;
  };
  // Rows trace where the parser stops: "1.2.3" ends at the second point, "25d-1" is 25 times ten
  // to the minus 1, "- 7" has a blank after the sign and reads 0, "&q8" and "&9" start with a
  // non-octal digit, and the long zero-padded row still reads 1.
  const Row rows[] = {
      {"", 0},       {"abc", 0},    {"3", 3},
      {"+3", 3},     {"-3", -3},    {"2.5", 2.5},
      {".5", 0.5},   {"3,5", 3},    {"1.2.3", 1.2},
      {"1e3", 1000}, {"1E+2", 100}, {"25d-1", 2.5},
      {"2D1", 20},   {"1e", 1},     {"1ex", 1},
      {"  7x", 7},   {"\t\n 7", 7}, {"\r7", 0},
      {"- 7", 0},    {"-.5", -0.5}, {"&H1F", 31},
      {"&hff", 255}, {"&B101", 5},  {"&b12", 1},
      {"&O17", 15},  {"&Q17", 15},  {"&q8", 0},
      {"&17", 15},   {"&9", 0},     {"&", 0},
      {"&X1", 0},    {" &H10", 16}, {"0000000000000000000000000000000000000000001", 1},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, so parsed fractions such as 1.2 need
  // not match bit for bit.
  for (const Row& row : rows) EXPECT_DOUBLE_EQ(NumericValue(row.Text), row.Expected) << row.Text;
  // Out-of-range results come from the magnitude rule, not from from_chars: 1 + 999 is positive,
  // giving infinity, and 1 - 999 gives exactly 0.
  EXPECT_TRUE(std::isinf(NumericValue("1e999")));
  EXPECT_EQ(NumericValue("1e-999"), 0);
}

}  // namespace

}  // namespace mp3tidy
