#include "text/bare_name.h"

namespace mp3tidy {

bool IsBareName(const Text& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (Length(name) > kLongestName) return false;
  return name.find_first_of(std::string_view("*?/\\\0", 5)) == Text::npos;
}

}  // namespace mp3tidy
