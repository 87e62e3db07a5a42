#include "normaliser/fixed_cleanup.h"

// Placeholder until the clean-up table lands: names pass unchanged.
void ApplyFixedCleanup(Text& WorkName) { (void)WorkName; }
