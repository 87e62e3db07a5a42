#pragma once

#include "text/text.h"

// The fixed list of deletions and replacements applied to every name.
void ApplyFixedCleanup(Text& WorkName);
