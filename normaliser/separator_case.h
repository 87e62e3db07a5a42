// Brings a cleaned name into the shape category code, artist, " -- ", title,
// extension: umlauts for the German categories, one uniform separator,
// leading numbering and article dropped, the prefix in front, the artist in
// title case and capitals for the title.
#pragma once

#include <array>
#include <string_view>

#include "normaliser/replace_rules.h"
#include "text/text.h"

// Letter pairs written for umlauts, for the German-language categories.
extern const std::array<ReplaceRule, 7> UmlautRules;

// Returns NewName.
Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
// The same into caller-owned buffers: WorkName is used up as scratch space.
void ApplySeparatorAndCaseRules(Text& WorkName, std::string_view CategoryPrefix, std::string_view CategoryCode,
                                Text& NewName, Text& spare);

// The steps written out with the plain text operations, one after another.
Text ApplySeparatorAndCaseRulesStepByStep(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
