// SPDX-License-Identifier: MIT
#include "normaliser/plain_chain.h"

#include "normaliser/fixed_cleanup.h"
#include "normaliser/option_edits.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"

namespace mp3tidy {

// The option edits run first and return the prefix, which is joined on only in the separator step,
// so the fixed cleanup never sees the code or artist; swapping and suffix rules run last on the
// full name.
Text ComputeNewNamePlain(const Text& OldName, const NameOptions& options) {
  Text WorkName = OldName;
  const Text CategoryPrefix = ApplyOptionEdits(WorkName, options);
  ApplyFixedCleanupPlain(WorkName);
  Text NewName = ApplySeparatorAndCaseRulesPlain(WorkName, CategoryPrefix, options.CategoryCode);
  ApplySwapAndSuffixRulesPlain(NewName, options.CategoryCode, options.SwapArtistTitle);
  return NewName;
}

void ApplyFixedCleanupPlain(Text& WorkName) {
  // All bracket-tag rules run before any cleanup rule, each on the result of the one before.
  for (const ReplaceRule& rule : BracketTagRules) WorkName = ReplaceAll(WorkName, rule.Search, rule.Replacement);
  for (const ReplaceRule& rule : CleanupRules) WorkName = ReplaceAll(WorkName, rule.Search, rule.Replacement);
}

Text ApplySeparatorAndCaseRulesPlain(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode) {
  Text w = WorkName;
  // 1. Umlauts.
  if (IsUmlautCategory(CategoryCode))
    for (const ReplaceRule& rule : UmlautRules) w = ReplaceAll(w, rule.Search, rule.Replacement);
  // 2. Separator.
  w = ReplaceAll(w, " - ", " -- ");
  // 3. Bare hyphens.
  if (CountOf(w, " -- ") == 0) w = ReplaceAll(w, "-", " -- ");
  // 4. Leading characters.
  while (CompareText(w, "") == Order::Greater && CharCode(w) < 65) w = Substring(w, 2);
  // 5. Leading article.
  if (UpperCase(Substring(w, 1, 4)) == "THE ") w = Substring(w, 5);
  // 6. Prefix.
  w = CategoryPrefix + w;
  // 7. Title case before the separator.
  const long long p = FindFirst(1, w, " -- ");
  // Cases only up to and including the blank that opens the first " -- "; the rest is copied
  // unchanged.
  if (p != 0) {
    const Text entry = w;
    Text cased;
    for (long long i = 1; i <= p; ++i) {
      const Text c = Substring(entry, i, 1);
      // The i <= 3 test comes first, so the lookups one and two places back only run from position
      // 4 on; "Mc" is checked in the uncased entry and raises the letter after it.
      const bool raise = i <= 3 || Substring(entry, i - 1, 1) == " " || Substring(entry, i - 2, 2) == "Mc";
      cased += raise ? UpperCase(c) : LowerCase(c);
    }
    w = cased + Substring(entry, p + 1);
  }
  // 8. First letter of the title.
  const long long t = p + 4;
  // t is the first character after the separator: in "SO  Abba -- song" p is 9 and t is 13,
  // raising "s"; with no separator p is 0 and the fourth character is raised.
  if (t <= Length(w)) w = Substring(w, 1, t - 1) + UpperCase(Substring(w, t, 1)) + Substring(w, t + 1);
  // 9. Capital word starts.
  if (!RaisesWordStarts(Substring(CategoryPrefix, 1, 2))) return w;
  Text NewName;
  for (long long i = 1; i <= Length(w); ++i) {
    const Text c = Substring(w, i, 1);
    // Raises the character after a blank or "(" but lowers nothing, unlike the casing before the
    // separator.
    const bool raise = i == 1 || Substring(w, i - 1, 1) == " " || Substring(w, i - 1, 1) == "(";
    NewName += raise ? UpperCase(c) : c;
  }
  return NewName;
}

void ApplySwapAndSuffixRulesPlain(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle) {
  if (SwapArtistTitle == 1) {
    const Text artist = TextBefore(1, NewName, " -- ");
    const Text rest = TextAfter(1, NewName, " -- ");
    const Text title = TextBefore(1, rest, ".");
    const Text extension = TextAfter(1, rest, ".");
    // "SO  Abba -- Song.mp3" becomes "SO  Song -- Abba.mp3": the code is removed from the artist
    // part and goes back in front.
    NewName = CategoryCode + title + " -- " + RemoveAll(artist, CategoryCode) + "." + extension;
  }
  for (const ReplaceRule& rule : SuffixRules) NewName = ReplaceAll(NewName, rule.Search, rule.Replacement);
}

}  // namespace mp3tidy
