// SPDX-License-Identifier: MIT
#include "normaliser/separator_case.h"
#include "normaliser/plain_chain.h"

#include <gtest/gtest.h>

#include <string>

namespace mp3tidy {

namespace {

// One case of the table: Rule is streamed into the failure message to name the case, WorkName,
// Prefix and Code are the inputs to the three-argument ApplySeparatorAndCaseRules, and Expected is
// the whole resulting name, byte for byte.
struct ShapeCase {
  const char* Rule;
  const char* WorkName;
  const char* Prefix;
  const char* Code;
  const char* Expected;
};

// Both implementations are held to the same expected string, so a case that passes also proves
// that the fast way and the step-by-step ApplySeparatorAndCaseRulesPlain agree on it.
void ExpectShape(const ShapeCase& c) {
  EXPECT_EQ(ApplySeparatorAndCaseRules(c.WorkName, c.Prefix, c.Code), c.Expected) << c.Rule;
  // The " (step by step)" tail tells which of the two implementations broke when only one of them
  // fails.
  EXPECT_EQ(ApplySeparatorAndCaseRulesPlain(c.WorkName, c.Prefix, c.Code), c.Expected) << c.Rule << " (step by step)";
}

// Umlauts are written only for some codes: DE and KL get them, while XX and EN keep the letter
// pairs. The cases also pin edge behaviour that looks surprising on its own, such as the position
// raises, the kept closing parenthesis and the empty results.
TEST(SeparatorAndCaseTest, RulesAndTheirEdges) {
  // How the prefix shifts the raised positions: "abba - waterloo.mp3" with an empty prefix raises
  // positions 1 to 3 and gives "ABBa". With prefix "DE  " the same fixed positions fall on the
  // code and its blank, so "Song.mp3" comes through unchanged.
  const ShapeCase cases[] = {
      {"umlauts first, then bare hyphens become the separator",
       "Die Aerzte-Maenner sind Schweine.mp3",
       "DE  ",
       "DE  ",
       "DE  Die \xC4rzte -- M\xE4nner sind Schweine.mp3"},
      {"an umlaut made here stays small",
       "ueber allen gipfeln - ruh.mp3",
       "DE  ",
       "DE  ",
       "DE  \xFC"
       "ber Allen Gipfeln -- Ruh.mp3"},
      {"Michael keeps its letters",
       "Michael Jackson - Thriller.mp3",
       "DE  ",
       "DE  ",
       "DE  Michael Jackson -- Thriller.mp3"},
      {"Raphael does not", "Raphael - x.mp3", "DE  ", "DE  ", "DE  Raph\xE4l -- X.mp3"},
      {"a capital E ends no pair", "AE OE UE Ae.mp3", "KL  ", "KL  ", "KL  AE OE UE \xC4.mp3"},
      {"other codes keep the pairs", "Die Aerzte-Maenner.mp3", "XX  ", "XX  ", "XX  Die Aerzte -- Maenner.mp3"},
      {"the English code switches no umlauts on",
       "Die Aerzte-Maenner.mp3",
       "EN  ",
       "EN  ",
       "EN  Die Aerzte -- Maenner.mp3"},
      {"the article goes and the artist is title-cased",
       "THE WHO - my generation.mp3",
       "XX  ",
       "XX  ",
       "XX  Who -- My generation.mp3"},
      {"only THE followed by a blank is the article",
       "Theatre of tragedy - x.mp3",
       "XX  ",
       "XX  ",
       "XX  Theatre Of Tragedy -- X.mp3"},
      {"Mc raises the next letter", "Mcdonald - x.mp3", "XX  ", "XX  ", "XX  McDonald -- X.mp3"},
      {"Mc is judged as the name stood before title case", "MCDONALD - x.mp3", "XX  ", "XX  ", "XX  Mcdonald -- X.mp3"},
      {"every hyphen becomes a separator; only the first part is title-cased",
       "a-ha-take on me.mp3",
       "XX  ",
       "XX  ",
       "XX  A -- Ha -- take on me.mp3"},
      {"hyphens stay when a separator exists",
       "Jay-Z - 99 Problems.mp3",
       "XX  ",
       "XX  ",
       "XX  Jay-z -- 99 Problems.mp3"},
      {"an artist that was only the article", "The - Song.mp3", "XX  ", "XX  ", "XX  -- Song.mp3"},
      {"the leading parenthesis goes, not its partner",
       "(hello) - (world).mp3",
       "XM  ",
       "XM  ",
       "XM  Hello) -- (World).mp3"},
      {"everything below A goes, the full stop included", "01 - 02.mp3", "XX  ", "XX  ", "XX  mp3"},
      {"positions 1 to 3 are always raised", "abba - waterloo.mp3", "", "", "ABBa -- Waterloo.mp3"},
      {"without a separator position 4 is raised", "Song.mp3", "", "", "SonG.mp3"},
      {"position 4 can be the code's blank", "Song.mp3", "DE  ", "DE  ", "DE  Song.mp3"},
      {"an empty code leaves the word starts to the artist prefix",
       "only time.mp3",
       "ENYA -- ",
       "",
       "ENYa -- Only Time.mp3"},
      {"the artist prefix brings the separator",
       "99 luftballons.mp3",
       "DE  Nena -- ",
       "DE  ",
       "DE  Nena -- Luftballons.mp3"},
      {"Windows-1252 letters are left alone",
       "Caf\xE9 del Mar - x.mp3",
       "XX  ",
       "XX  ",
       "XX  Caf\xE9 Del Mar -- X.mp3"},
      {"lower case maps the code page 437 pairs",
       "A\x80\x8E\x99\x9A\x90\xA5\x8F - x.mp3",
       "XX  ",
       "XX  ",
       "XX  A\x87\x84\x94\x81\x82\xA4\x86 -- X.mp3"},
      {"upper case maps them back at word starts", "\x87x - \x84y.mp3", "XX  ", "XX  ", "XX  \x80x -- \x8Ey.mp3"},
      {"cleaned ripped name with a code",
       " 2 - Die Lindenbande - Sommerwind.MP",
       "SO  ",
       "SO  ",
       "SO  Die Lindenbande -- Sommerwind.MP"},
      {"cleaned ripped name without a code",
       " 2 - Die Lindenbande - Sommerwind.MP",
       "",
       "",
       "DIE Lindenbande -- Sommerwind.MP"},
      {"nothing in, nothing out", "", "", "", ""},
      {"only characters below A", "01 - 02", "", "", ""},
      {"a short name without separator stays as it is", "ab", "", "", "ab"},
  };
  // Every case goes through both implementations. A failure message carries the case's Rule text,
  // so the order of the table does not matter.
  for (const ShapeCase& c : cases) ExpectShape(c);
}

// All steps in one name: the number "03 - " and the article "the" go, and the artist becomes
// "Beatles". Because the prefix begins with EN, every title word gets a capital, including the
// word behind "(".
TEST(SeparatorAndCaseTest, NumberAndArticleGoAndArtistAndTitleAreCased) {
  ExpectShape({"leading number and article dropped, artist and title cased",
               "03 - the beatles - let it be (live).mp3",
               "EN  ",
               "EN  ",
               "EN  Beatles -- Let It Be (Live).mp3"});
}

// Word starts are raised eight bytes at a time when the bytes are ASCII and
// one by one otherwise; the byte before a word start may lie in the word
// before. Each text is tried at every offset within two words.
TEST(SeparatorAndCaseTest, WordStartsAtEveryOffset) {
  // Each text puts a word start next to the bytes that sit just outside the letter ranges ('@',
  // '[', '`', '{') and next to digits, blanks and parentheses. The non-ASCII bytes force the
  // byte-by-byte way, so the case also covers mixing the two ways inside one name.
  const char* const texts[] = {
      "a b(c d) e",               // blanks and parentheses, small letters
      "zz(yy (9x A{ b` c@ d[ e",  // digits, capitals and the bytes next to the letters
      "\xE4 x \xFC(y \xF6 z",     // umlauts: the byte-by-byte way, in the same words
      "ab   (( cd",               // runs of blanks and parentheses
  };
  for (const char* text : texts) {
    // Padding of 0 to 15 'q' bytes moves the text across two eight-byte words, so each word start
    // and its preceding byte fall at every position and across a word boundary.
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // The blank ends the padding word, and " - end.mp3" supplies a separator for the title part.
      const Text name = std::string(offset, 'q') + " " + text + " - end.mp3";
      // The code stays "XM  " while the prefix varies: two bare codes, and a CO prefix that brings
      // its own " -- " separator.
      for (const char* prefix : {"XM  ", "EN  ", "CO  x -- "}) {
        // No fixed expectation is written for these inputs; the plain implementation serves as the
        // reference.
        EXPECT_EQ(ApplySeparatorAndCaseRules(name, prefix, "XM  "),
                  ApplySeparatorAndCaseRulesPlain(name, prefix, "XM  "))
            << name << " with " << prefix;
      }
    }
  }
}

}  // namespace

}  // namespace mp3tidy
