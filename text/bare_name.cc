#include "text/bare_name.h"

namespace mp3tidy {

bool IsBareName(const Text& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (Length(name) > kLongestName) return false;
  // One pass over the name (every file of a run is checked, some twice);
  // a search for any of five bytes would scan the five for every byte.
  for (const char c : name)
    if (c == '*' || c == '?' || c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace mp3tidy
