// SPDX-License-Identifier: MIT
// Brings a cleaned name into the shape category code, artist, " -- ", title,
// extension: umlauts for the German categories, one uniform separator,
// leading numbering and article dropped, the prefix in front, the artist in
// title case and capitals for the title.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "normaliser/replace_rules.h"
#include "normaliser/roomy_text.h"
#include "text/text.h"

namespace mp3tidy {

// Letter pairs written for umlauts, for the German-language categories.
extern const std::array<ReplaceRule, 7> UmlautRules;

// Whether a code is one of the German-language categories, whose names get
// umlauts.
bool IsUmlautCategory(std::string_view CategoryCode);
// Whether a prefix starts with a code whose titles get a capital at every
// word start.
bool RaisesWordStarts(std::string_view CategoryPrefix);

// Returns NewName.
Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
// The short-name way (names of at most kShortNameMax bytes after the clean-up,
// prefixes of at most kShortPrefixMax): nearly every name goes this way.
inline constexpr std::size_t kShortNameMax = 128;
inline constexpr std::size_t kShortPrefixMax = 64;
// Room enough for the result of the short-name way and of the rules after it.
inline constexpr std::size_t kShortResultCapacity = 1024;

// What the steps need of the prefix and the code, the same for every name of
// a pass: worked out once.
struct CategorySetting {
  Text CategoryPrefix;
  bool Umlauts = false;                                  // a German-language code
  bool WordStarts = false;                               // the prefix begins with CO, EN or XM
  std::size_t PrefixSeparator = std::string_view::npos;  // the first " -- " in the prefix
  // The prefix again, with zero bytes behind it to read it in whole words.
  std::array<char, kShortPrefixMax + 8> Padded{};
};

CategorySetting PrepareCategory(std::string_view CategoryPrefix, std::string_view CategoryCode);

// The same into caller-owned buffers, the general way: WorkName is used up
// as scratch space.
void ApplySeparatorAndCaseRules(Text& WorkName, const CategorySetting& category, Text& NewName, Text& spare);

// The short-name way: NewName (capacity kShortResultCapacity) from WorkName,
// whose room behind it is used. False, with WorkName unchanged, for a name
// or prefix too long and for the few shapes the general way handles.
bool ApplySeparatorAndCaseRulesShort(RoomyText& WorkName, const CategorySetting& category, RoomyText& NewName);

}  // namespace mp3tidy
