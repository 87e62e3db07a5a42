// SPDX-License-Identifier: MIT
// Strips tags from files of the current directory as the commit pass does:
//   strip_tags_tool OLD NEW [OLD NEW ...]
// and prints, for each pair, whether a tag was found.
#include <cstdio>

#include "tags/tag_free_copy.h"

using namespace mp3tidy;

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s OLD NEW [OLD NEW ...]\n", argv[0]);
    return 2;
  }
  platform::Folder here;
  if (!here.OpenCurrent().Ok()) {
    std::fprintf(stderr, "%s: the current directory cannot be opened\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const CopyReport report = CopyWithoutTags(here, argv[i], argv[i + 1]);
    std::printf("%s: %s\n", argv[i], report.TagFound ? "tag found" : "no tag");
  }
  return 0;
}
