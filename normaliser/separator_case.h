// Brings a cleaned name into the shape category code, artist, " -- ", title,
// extension: umlauts for the German categories, one uniform separator,
// leading numbering and article dropped, the prefix in front, the artist in
// title case and capitals for the title.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "normaliser/replace_rules.h"
#include "text/text.h"

// Letter pairs written for umlauts, for the German-language categories.
extern const std::array<ReplaceRule, 7> UmlautRules;

// Returns NewName.
Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
// Working space for names of at most kNameMax bytes (nearly all): the name
// with room around it for reading whole words, and the result with room
// behind it for writing them.
struct SeparatorScratch {
  static constexpr std::size_t kNameMax = 128;
  static constexpr std::size_t kPrefixMax = 64;
  static constexpr std::size_t kLead = 16;
  static constexpr std::size_t kRoom = 160;
  std::array<char, kLead + kNameMax + kRoom> Input{};
  std::array<char, kLead + kPrefixMax + 4 * kNameMax + kRoom> Output{};
};

// What the steps need of the prefix and the code, the same for every name of
// a pass: worked out once.
struct CategorySetting {
  Text CategoryPrefix;
  bool Umlauts = false;     // a German-language code
  bool WordStarts = false;  // the prefix begins with CO, EN or XM
  std::size_t PrefixSeparator = std::string_view::npos;  // the first " -- " in the prefix
  // The prefix again, with zero bytes behind it to read it in whole words.
  std::array<char, SeparatorScratch::kPrefixMax + 8> Padded{};
};

CategorySetting PrepareCategory(std::string_view CategoryPrefix, std::string_view CategoryCode);

// The same into caller-owned buffers: WorkName is used up as scratch space.
void ApplySeparatorAndCaseRules(Text& WorkName, const CategorySetting& category, Text& NewName, Text& spare,
                                SeparatorScratch& scratch);

// The steps written out with the plain text operations, one after another.
Text ApplySeparatorAndCaseRulesStepByStep(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
