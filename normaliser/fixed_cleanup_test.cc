// SPDX-License-Identifier: MIT
#include "normaliser/fixed_cleanup.h"
#include "normaliser/plain_chain.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tidy {

namespace {

// One row of the table: the rule's label, the input name and the name the clean-up must make of
// it.
struct CleanupCase {
  // Only printed beside a failure, to say which case broke.
  const char* Rule;
  const char* Before;
  const char* After;
};

// Both the fast clean-up (the overload that makes its own scratch text) and the plain chain must
// give After, so the two cannot drift apart; " (plain)" marks which one failed.
void ExpectCleanup(const CleanupCase& c) {
  Text fast = c.Before;
  ApplyFixedCleanup(fast);
  Text slow = c.Before;
  ApplyFixedCleanupPlain(slow);
  EXPECT_EQ(fast, c.After) << c.Rule;
  EXPECT_EQ(slow, c.After) << c.Rule << " (plain)";
}

// Each search resumes behind its last match: "a   b" matches "  " once and keeps the third blank,
// giving "a  b". In "Titel - 5 - 5 - Ende" the first match uses up the hyphen the second would
// need.
TEST(FixedCleanupTest, RulesAndTheirEdges) {
  const CleanupCase cases[] = {
      {"only opening square brackets change", "[Live]", "(Live]"},
      {"accents become apostrophes", "Don\xB4t Stop`n", "Don't Stop'n"},
      {"underscores and tildes become blanks", "a_b~c", "a b c"},
      {"ripper tags are deleted inside words too", "Tanz-model", "Tanzel"},
      {"CD is deleted anywhere", "ABCDE", "ABE"},
      {"a small cd stays", "abcde", "abcde"},
      {"version remarks are case-sensitive",
       "A (album version) B (Album Version) C (ALBUM VERSION)",
       "A B C (ALBUM VERSION)"},
      {"remark with its blank", "Song (Original Version).mp3", "Song.mp3"},
      {"download-site tags", "Song - www.mp3-archiv.example.mp3", "Song.mp3"},
      {"the second download site", "Song - www.musik-sauger.example.mp3", "Song.mp3"},
      {"encoder remark", "Song 320 lame cbr.mp3", "Song.mp3"},
      {"blank runs are halved once: three become two", "a   b", "a  b"},
      {"blank runs are halved once: four become two", "a    b", "a  b"},
      {"copy markers", "Song (1) (2) (3) (4).mp3", "Song (4).mp3"},
      {"a track number between hyphens", "Lindenbande - 05 - Sommerwind", "Lindenbande - Sommerwind"},
      {"the search goes on behind a match", "Titel - 5 - 5 - Ende", "Titel - 5 - Ende"},
      {"a chain of numbers shrinks row by row", "a - 1 - 2 - b", "a - b"},
      {"a rising chain against the row order", "a - 2 - 1 - b", "a - b"},
      {"numbers outside 1-9 and 01-31 stay", "- 0 - 00 - 32 - 007 -07-", "- 0 - 00 - 32 - 007 -07-"},
      {"Kuschelrock leaves a blank that the blank row halves", "Kuschelrock 2 - Lied", " 2 - Lied"},
      {"underscores that meet another rule's text", "Song_(1)", "Song"},
      {"deleting a tag can join a track number", "a -rpm- 7 - b", "a - b"},
      {"bracketed download-site tag", "Song-[www.mp3-boerse.example].mp3", "Song.mp3"},
      {"bracketed single tag", "Song [SINgle Version].mp3", "Song.mp3"},
      {"bracketed site name", "Song[mp3city].mp3", "Song.mp3"},
      {"other brackets only change their opening one", "Song [Remix].mp3", "Song (Remix].mp3"},
      {"empty name", "", ""},
  };
  // EXPECT rather than ASSERT, so one run reports every failing case.
  for (const CleanupCase& c : cases) ExpectCleanup(c);
}

// A name with an underscore, a CD marker, a track number between hyphens and
// a version remark: every kind of row acts on it, in order.
TEST(FixedCleanupTest, RowsOfEveryKindActInTurnOnOneName) {
  // Traced row by row: "_" becomes a blank, "Kuschelrock" a blank ("  CD2"), "CD" goes ("  2"),
  // the blank row halves the pair (" 2"), and "- 05 -" and " (album version)" shrink or go.
  ExpectCleanup({"underscore, CD marker, track number and version remark",
                 "Kuschelrock_CD2 - 05 - Die Lindenbande - Sommerwind (album version).MP",
                 " 2 - Die Lindenbande - Sommerwind.MP"});
}

// Rows 32 to 71 are typed out; check them against the rule that defines
// them, so a mistyped number cannot hide.
TEST(FixedCleanupTest, TrackNumberRowsFollowTheirPattern) {
  // ASSERT, because the loop below indexes rows up to 71.
  ASSERT_EQ(CleanupRules.size(), 71u);
  for (int row = 32; row <= 71; ++row) {
    // Rows 32 to 40 hold 1 to 9 (row 32 gives 1); rows 41 to 71 hold 01 to 31 (row 71 gives 31).
    const int number = row <= 40 ? row - 31 : row - 40;
    std::string digits = std::to_string(number);
    if (row > 40 && number < 10) digits = "0" + digits;
    // Rows are counted from 1, the array from 0.
    EXPECT_EQ(CleanupRules[row - 1].Search, "- " + digits + " -") << "row " << row;
    EXPECT_EQ(CleanupRules[row - 1].Replacement, "-") << "row " << row;
  }
}

}  // namespace

}  // namespace mp3tidy
