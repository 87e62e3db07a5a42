#pragma once

#include "text/text.h"

// Umlauts, the " -- " separator, leading numbering and article, the prefix
// in front, and capitalisation. Returns NewName.
Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode);
