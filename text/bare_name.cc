#include "text/bare_name.h"

bool IsBareName(const Text& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (Length(name) > kLongestName) return false;
  return name.find_first_of(std::string_view("*?/\\\0", 5)) == Text::npos;
}
