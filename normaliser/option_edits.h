// The head of the name chain: the edits the user sets in the window.
#pragma once

#include "normaliser/name_options.h"
#include "text/text.h"

// Edits WorkName (delete leading characters, text before the extension,
// ".MP", delete a text) and returns CategoryPrefix.
Text ApplyOptionEdits(Text& WorkName, const NameOptions& options);

// The number at the start of a text, read the way BASIC's VAL reads it:
// leading blanks, tabs and line feeds skipped; sign, digits, one decimal
// point, exponent E/e/D/d; "&H", "&B", "&O"/"&Q" and "&"+digits for other
// bases. No number gives 0.
double NumericValue(std::string_view text);
