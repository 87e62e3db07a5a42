// Strips tags from files of the current directory as the commit pass does:
//   strip_tags_tool OLD NEW [OLD NEW ...]
// and prints, for each pair, whether a tag was found.
#include <cstdio>

#include "app/run_state.h"
#include "tags/strip_tags.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s OLD NEW [OLD NEW ...]\n", argv[0]);
    return 2;
  }
  RunCounters counters;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int before = counters.TagsDeleted;
    StripTags(argv[i], argv[i + 1], counters);
    std::printf("%s: %s\n", argv[i], counters.TagsDeleted != before ? "tag found" : "no tag");
  }
  return 0;
}
