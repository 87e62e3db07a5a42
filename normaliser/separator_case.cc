#include "normaliser/separator_case.h"

// Placeholder until the separator and case rules land.
Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode) {
  (void)CategoryCode;
  return CategoryPrefix + WorkName;
}
