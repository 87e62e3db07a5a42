// SPDX-License-Identifier: MIT
#include "normaliser/swap_suffix.h"
#include "normaliser/plain_chain.h"

#include <gtest/gtest.h>

namespace mp3tidy {

namespace {

// Swap is passed as SwapArtistTitle; 1 swaps artist and title, and 0 keeps the order.
struct FinishCase {
  const char* Rule;
  const char* NewName;
  const char* Code;
  int Swap;
  const char* Expected;
};

// Several expectations pin quirks rather than ideal output. A name without a separator doubles its
// code and extension, a full stop in the title ends it, and " -- Live" also matches in the middle
// of a title. Remarks written in capitals stay untouched.
TEST(SwapAndSuffixTest, RulesAndTheirEdges) {
  // In the cover case, " (Cover)", " (cover)" and " -- cover" each become " - cover", which leaves
  // three suffixes in a row.
  const FinishCase cases[] = {
      {"swap", "DE  Nena -- Luftballons.mp3", "DE  ", 1, "DE  Luftballons -- Nena.mp3"},
      {"the remark travels with the title",
       "DE  Nena -- 99 Luftballons (live).mp3",
       "DE  ",
       1,
       "DE  99 Luftballons - live -- Nena.mp3"},
      {"swap with an empty code", "Artist -- Title.mp3", "", 1, "Title -- Artist.mp3"},
      {"only the first separator splits", "XX  A -- Ha -- Take On Me.mp3", "XX  ", 1, "XX  Ha -- Take On Me -- A.mp3"},
      {"a full stop in the title ends it", "XX  Artist -- Mr. Blue.mp3", "XX  ", 1, "XX  Mr -- Artist. Blue.mp3"},
      {"no separator: artist and rest are the whole name", "DE  Song.mp3", "DE  ", 1, "DE  DE  Song -- Song.mp3.mp3"},
      {"no full stop after the separator", "XX  A -- B", "XX  ", 1, "XX  B -- A.B"},
      {"the code is deleted wherever it stands in the artist",
       "XX  Band XX  Two -- T.mp3",
       "XX  ",
       1,
       "XX  T -- Band Two.mp3"},
      {"an empty name swapped", "", "XX  ", 1, "XX   -- ."},
      {"no swap keeps the order", "DE  Nena -- Luftballons.mp3", "DE  ", 0, "DE  Nena -- Luftballons.mp3"},
      {"a remark matches at the separator",
       "XX  Beatles -- Live And Let Die.mp3",
       "XX  ",
       0,
       "XX  Beatles - live And Let Die.mp3"},
      {"remix and DJ", "SO  Dj Bobo -- Chihuahua -- Remix.mp3", "SO  ", 0, "SO  DJ Bobo -- Chihuahua - remix.mp3"},
      {"ABBA inside a word", "XX  Abbau -- X.mp3", "XX  ", 0, "XX  ABBAu -- X.mp3"},
      {"DJ inside a word", "KL  Djembe -- X.mp3", "KL  ", 0, "KL  DJembe -- X.mp3"},
      {"contractions", "EN  Its My Life -- Bon Jovi.mp3", "EN  ", 0, "EN  It's My Life -- Bon Jovi.mp3"},
      {"contractions need the blank behind",
       "EN  Aint No -- Dont Go Dont.mp3",
       "EN  ",
       0,
       "EN  Ain't No -- Don't Go Dont.mp3"},
      {"a small its stays", "EN  its my life -- x.mp3", "EN  ", 0, "EN  its my life -- x.mp3"},
      {"case matters", "XX  Artist -- Title -- LIVE.mp3", "XX  ", 0, "XX  Artist -- Title -- LIVE.mp3"},
      {"case matters in brackets", "XX  Artist -- Title (LIVE).mp3", "XX  ", 0, "XX  Artist -- Title (LIVE).mp3"},
      {"extended",
       "DE  Nena -- Nur Getr\xE4umt (Extended).mp3",
       "DE  ",
       0,
       "DE  Nena -- Nur Getr\xE4umt - extended.mp3"},
      {"re-recorded", "XX  Artist -- Song (re-rec).mp3", "XX  ", 0, "XX  Artist -- Song - remix.mp3"},
      {"NDW", "XX  Artist -- Song -- Ndw.mp3", "XX  ", 0, "XX  Artist -- Song - NDW.mp3"},
      {"the encoder remark from an artist prefix",
       "XX  Band_320_lame_cbr -- Song.mp3",
       "XX  ",
       0,
       "XX  Band -- Song.mp3"},
      {"cover, both writings",
       "XX  A -- B (Cover) (cover) -- cover.mp3",
       "XX  ",
       0,
       "XX  A -- B - cover - cover - cover.mp3"},
  };
  // Both implementations change the name in place, so each one gets its own copy of the input.
  for (const FinishCase& c : cases) {
    Text fast = c.NewName;
    // This is the three-argument overload, which makes its own scratch buffer before taking the
    // general way.
    ApplySwapAndSuffixRules(fast, c.Code, c.Swap);
    Text slow = c.NewName;
    ApplySwapAndSuffixRulesPlain(slow, c.Code, c.Swap);
    EXPECT_EQ(fast, c.Expected) << c.Rule;
    // The " (plain)" tail tells a failure of the reference implementation apart from one of the
    // fast way.
    EXPECT_EQ(slow, c.Expected) << c.Rule << " (plain)";
  }
}

}  // namespace

}  // namespace mp3tidy
