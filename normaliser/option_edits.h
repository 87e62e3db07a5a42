// SPDX-License-Identifier: MIT
// The head of the name chain: the edits the user sets in the window.
#pragma once

#include "normaliser/name_options.h"
#include "text/text.h"

namespace mp3tidy {

// What goes in front of every name: the category code, the artist, and
// " -- " after an artist that is not empty.
Text MakeCategoryPrefix(const NameOptions& options);

// Deleting leading characters: the name is kept from position 1 + count
// on, the count read from its text and rounded half to even. A position
// outside 32 bits leaves nothing; position 1 keeps everything.
enum class LeadingCutKind { None, All, From };
struct LeadingCut {
  LeadingCutKind Kind = LeadingCutKind::None;
  long long Position = 1;  // 1-based; negative counts from the end
};
LeadingCut ReadLeadingCut(const Text& DeleteCount);

// Edits WorkName (delete leading characters, text before the extension,
// ".MP", delete a text) and returns CategoryPrefix.
Text ApplyOptionEdits(Text& WorkName, const NameOptions& options);

// The number at the start of a text, from its leading sign, digits and
// decimal point: leading blanks, tabs and line feeds skipped; sign, digits,
// one decimal point, exponent E/e/D/d; "&H", "&B", "&O"/"&Q" and
// "&"+digits for other bases. No number gives 0.
double NumericValue(std::string_view text);

}  // namespace mp3tidy
