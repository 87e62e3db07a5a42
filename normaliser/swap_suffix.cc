// SPDX-License-Identifier: MIT
#include "normaliser/swap_suffix.h"

namespace mp3tidy {

namespace {

// Each entry maps a searched text to its replacement, and matching is case-sensitive and not bound
// to word edges. So "Abba" also turns "Abbau" into "ABBAu", and " -- Live" changes "Beatles --
// Live And Let Die" even though it is not at the end. "Its " needs the blank behind it, and
// "_320_lame_cbr" is deleted outright.
constexpr std::array<ReplaceRule, 32> kSuffixRules = {{
    {"Its ", "It's "},
    {"Aint ", "Ain't "},
    {"Dont ", "Don't "},
    {"Abba", "ABBA"},
    {" (Extended)", " - extended"},
    {" -- Cover", " - cover"},
    {" -- cover", " - cover"},
    {" (Cover)", " - cover"},
    {" (cover)", " - cover"},
    {" -- Live", " - live"},
    {" -- live", " - live"},
    {" (Live)", " - live"},
    {" (live)", " - live"},
    {" -- Remix", " - remix"},
    {" -- remix", " - remix"},
    {" (re-rec)", " - remix"},
    {" -- Techno", " - techno"},
    {" -- techno", " - techno"},
    {" -- Dance", " - dance"},
    {" -- dance", " - dance"},
    {" -- Disco", " - disco"},
    {" -- disco", " - disco"},
    {" -- Movie", " - movie"},
    {" -- movie", " - movie"},
    {" -- Party", " - party"},
    {" -- party", " - party"},
    {" -- Soft", " - soft"},
    {" -- soft", " - soft"},
    {" -- Ndw", " - NDW"},
    {" -- NDW", " - NDW"},
    {"_320_lame_cbr", ""},
    {"Dj", "DJ"},
}};

// Built at compile time from this very table; every call below passes the two together, so they
// must stay in step.
constexpr RuleMatcher kSuffixMatcher = BuildRuleMatcher(kSuffixRules);

constexpr std::string_view kSeparator = " -- ";

// Appends `text` with every occurrence of `search` removed (RemoveAll).
template <typename Buffer>
void AppendWithout(Buffer& out, std::string_view text, std::string_view search) {
  // With an empty search (a swap with code "") the artist is appended whole. The loop below needs
  // a non-empty search, because only then does read move past each match.
  if (search.empty()) {
    out.append(text);
    return;
  }
  std::size_t read = 0;
  // Copies the bytes between matches and skips each match. For example, "XX  Band XX  Two" without
  // "XX  " finds the code at 0 and 9, appends "" and "Band ", and leaves "Two" for the tail,
  // giving "Band Two".
  for (std::size_t q = FindText(text, search); q != std::string_view::npos; q = FindText(text, search, read)) {
    out.append(text.substr(read, q - read));
    read = q + search.size();
  }
  // The tail after the last match, or the whole text when there was none.
  out.append(text.substr(read));
}

// TextBefore(1, text, separator) and TextAfter(1, text, separator): without
// the separator both are the whole text.
void SplitAtFirst(std::string_view text,
                  std::string_view separator,
                  std::string_view& before,
                  std::string_view& after) {
  const std::size_t q = FindText(text, separator);
  // Without a separator, before and after are both the whole text. In the swap, this turns "DE
  // Song.mp3" into "DE  DE  Song -- Song.mp3.mp3".
  if (q == std::string_view::npos) {
    before = text;
    after = text;
  } else {
    before = text.substr(0, q);
    after = text.substr(q + separator.size());
  }
}

}  // namespace

// Gives the header's extern SuffixRules the same entries as the local table; the matcher stays
// local.
const std::array<ReplaceRule, 32> SuffixRules = kSuffixRules;

namespace {

// One body serves both Text and RoomyText buffers.
template <typename Buffer>
void ApplySwapAndSuffixRulesTo(Buffer& NewName,
                               std::string_view CategoryCode,
                               std::int32_t SwapArtistTitle,
                               Buffer& spare) {
  // Only the value 1 swaps; 0 and any other value leave the order alone.
  if (SwapArtistTitle == 1) {
    // Category code, title, separator, artist (its code deleted), full stop,
    // extension. The artist part is everything before the first separator,
    // the title everything after it up to the first full stop.
    std::string_view artist, rest, title, extension;
    // Worked through with "DE  Nena -- 99 Luftballons (live).mp3": artist is "DE  Nena" and title
    // is "99 Luftballons (live)". The title stops at the first full stop, so "Mr. Blue" yields
    // only "Mr".
    SplitAtFirst(NewName, kSeparator, artist, rest);
    SplitAtFirst(rest, ".", title, extension);
    // The result is built in spare because artist, title and extension are views into NewName, and
    // writing NewName in place would overwrite bytes they still read.
    spare.assign(CategoryCode);
    spare.append(title);
    spare.append(kSeparator);
    AppendWithout(spare, artist, CategoryCode);
    // The full stop is written even when there is no extension, so an empty name becomes "XX   --
    // .".
    spare.append(".");
    spare.append(extension);
    using std::swap;
    // After the swap NewName holds the result, and spare holds the old bytes and serves as scratch
    // for the rules.
    swap(NewName, spare);
  }
  // The rules run after the swap as well, so a remark that moved with the title, such as "
  // (live)", still becomes " - live".
  ApplyReplaceRules(NewName, kSuffixRules, kSuffixMatcher, spare);
}

}  // namespace

void ApplySwapAndSuffixRules(Text& NewName, std::string_view CategoryCode, std::int32_t SwapArtistTitle, Text& spare) {
  ApplySwapAndSuffixRulesTo(NewName, CategoryCode, SwapArtistTitle, spare);
}

void ApplySwapAndSuffixRules(RoomyText& NewName,
                             std::string_view CategoryCode,
                             std::int32_t SwapArtistTitle,
                             RoomyText& spare,
                             const ScanHead* head) {
  // With a head and no swap, the scan can start behind the head's bytes. A swap rewrites the front
  // of the name, so after it the name need not begin with those bytes any more, and the head is
  // not used.
  if (head != nullptr && SwapArtistTitle != 1) {
    ApplyReplaceRules(NewName, kSuffixRules, kSuffixMatcher, spare, *head);
    return;
  }
  ApplySwapAndSuffixRulesTo(NewName, CategoryCode, SwapArtistTitle, spare);
}

// The head is prepared from the same table and matcher that the scan later receives, which keeps
// the two consistent.
ScanHead PrepareSuffixHead(std::string_view head) { return PrepareScanHead(head, kSuffixRules, kSuffixMatcher); }

// Convenience form that gives each call its own scratch buffer.
void ApplySwapAndSuffixRules(Text& NewName, const Text& CategoryCode, std::int32_t SwapArtistTitle) {
  Text spare;
  ApplySwapAndSuffixRules(NewName, std::string_view(CategoryCode), SwapArtistTitle, spare);
}

}  // namespace mp3tidy
