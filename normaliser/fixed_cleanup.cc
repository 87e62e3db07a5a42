// SPDX-License-Identifier: MIT
#include "normaliser/fixed_cleanup.h"

#include "normaliser/byte_classes.h"

namespace mp3tidy {

namespace {

// The download sites named by the site tags. The names that reach us carry
// them as " - www.site.domain" appended by the site, or "-[www.site.domain]".
// Each rule is applied once, in this order; the order decides the result.
constexpr std::array<ReplaceRule, 3> kBracketTagRules = {{
    {"-[www.mp3-boerse.example]", ""},
    {" [SINgle Version]", ""},
    {"[mp3city]", ""},
}};

constexpr std::array<ReplaceRule, 71> kCleanupRules = {{
    {"[", "("},
    {"\xB4", "'"},  // acute accent
    {"`", "'"},
    {"_", " "},
    {"~", " "},
    {"-ministry", ""},
    {"-syndikat", ""},
    {"-vibez", ""},
    {" - by MDS", ""},
    {"-usf", ""},
    {"-mod", ""},
    {"-mnd", ""},
    {"-rpm", ""},
    {"-tlt", ""},
    {"-gti", ""},
    {"-delta", ""},
    {" (Original Version)", ""},
    {" (cd version)", ""},
    {" (Video Version)", ""},
    {" (edit version)", ""},
    {" (album version)", ""},
    {" - www.mp3-archiv.example", ""},  // download-site tags
    {" - www.musik-sauger.example", ""},
    {" 320 lame cbr", ""},
    {"Kuschelrock", " "},
    {"CD", ""},
    {" (Album Version)", ""},
    {"  ", " "},   // one pass: halves runs of blanks once
    {" (1)", ""},  // copy markers
    {" (2)", ""},
    {" (3)", ""},
    // Track numbers between hyphens, 1 to 9, then 01 to 31. Running them in
    // ascending order lets a chain like "- 1 - 2 -" shrink step by step.
    {"- 1 -", "-"},
    {"- 2 -", "-"},
    {"- 3 -", "-"},
    {"- 4 -", "-"},
    {"- 5 -", "-"},
    {"- 6 -", "-"},
    {"- 7 -", "-"},
    {"- 8 -", "-"},
    {"- 9 -", "-"},
    {"- 01 -", "-"},
    {"- 02 -", "-"},
    {"- 03 -", "-"},
    {"- 04 -", "-"},
    {"- 05 -", "-"},
    {"- 06 -", "-"},
    {"- 07 -", "-"},
    {"- 08 -", "-"},
    {"- 09 -", "-"},
    {"- 10 -", "-"},
    {"- 11 -", "-"},
    {"- 12 -", "-"},
    {"- 13 -", "-"},
    {"- 14 -", "-"},
    {"- 15 -", "-"},
    {"- 16 -", "-"},
    {"- 17 -", "-"},
    {"- 18 -", "-"},
    {"- 19 -", "-"},
    {"- 20 -", "-"},
    {"- 21 -", "-"},
    {"- 22 -", "-"},
    {"- 23 -", "-"},
    {"- 24 -", "-"},
    {"- 25 -", "-"},
    {"- 26 -", "-"},
    {"- 27 -", "-"},
    {"- 28 -", "-"},
    {"- 29 -", "-"},
    {"- 30 -", "-"},
    {"- 31 -", "-"},
}};

constexpr RuleMatcher kCleanupMatcher = BuildRuleMatcher(kCleanupRules);

}  // namespace

const std::array<ReplaceRule, 3> BracketTagRules = kBracketTagRules;
const std::array<ReplaceRule, 71> CleanupRules = kCleanupRules;

namespace {

bool HasBracket(const Text& name) { return name.find('[') != Text::npos; }
bool HasBracket(const RoomyText& name) {
  const std::size_t n = name.size();
  if (n <= byte_classes::kBlockBytes) return byte_classes::HasByteInRoom(name.data(), n, '[');
  // Not reached from the name chain: its short way hands names of more than
  // kShortNameMax (= kBlockBytes) bytes to the general way before clean-up.
  return std::string_view(name).find('[') != std::string_view::npos;
}

template <typename Buffer>
void ApplyFixedCleanupTo(Buffer& WorkName, Buffer& spare, bool may_hold_bracket) {
  // Every bracket tag holds a "[", and deleting text creates none.
  if (may_hold_bracket && HasBracket(WorkName))
    for (const ReplaceRule& rule : kBracketTagRules) ReplaceAllInPlace(WorkName, rule.Search, rule.Replacement, spare);
  ApplyReplaceRules(WorkName, kCleanupRules, kCleanupMatcher, spare);
}

// The clean-up never makes a name longer, so a name with room keeps fitting.
constexpr bool NeverLonger() {
  for (const ReplaceRule& rule : kBracketTagRules)
    if (rule.Replacement.size() > rule.Search.size()) return false;
  for (const ReplaceRule& rule : kCleanupRules)
    if (rule.Replacement.size() > rule.Search.size()) return false;
  return true;
}
static_assert(NeverLonger());

}  // namespace

void ApplyFixedCleanup(Text& WorkName, Text& spare) { ApplyFixedCleanupTo(WorkName, spare, true); }
void ApplyFixedCleanup(RoomyText& WorkName, RoomyText& spare, bool may_hold_bracket) {
  ApplyFixedCleanupTo(WorkName, spare, may_hold_bracket);
}

void ApplyFixedCleanup(Text& WorkName) {
  Text spare;
  ApplyFixedCleanup(WorkName, spare);
}

}  // namespace mp3tidy
