// SPDX-License-Identifier: MIT
// The fixed list of deletions and replacements applied to every name: tags of
// download sites and rippers, version remarks, copy markers, track numbers
// between hyphens, and the clean-up of underscores, tildes, accents and blanks.
#pragma once

#include <array>

#include "normaliser/replace_rules.h"
#include "text/text.h"

namespace mp3tidy {

// Tags in square brackets. They run before CleanupRules, because its first
// row turns every "[" into "(" and nothing bracketed would be left to find.
extern const std::array<ReplaceRule, 3> BracketTagRules;
extern const std::array<ReplaceRule, 71> CleanupRules;

void ApplyFixedCleanup(Text& WorkName);
// The same with caller-owned scratch space, so that no call allocates once
// the buffers have grown.
void ApplyFixedCleanup(Text& WorkName, Text& spare);
// The same for a name with room (the clean-up never makes a name longer).
// `may_hold_bracket` false says the caller knows the name holds no "[",
// so no bracket tag needs looking for.
void ApplyFixedCleanup(RoomyText& WorkName, RoomyText& spare, bool may_hold_bracket = true);

}  // namespace mp3tidy
