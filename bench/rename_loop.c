/* The baseline of bench/cli_perftest.sh: a plain rename() loop over a list
   of "old<TAB>new" path pairs, one a line, as fast as a program can rename.
   Usage: rename_loop LIST */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) return 2;
  static char line[8192];
  long failed = 0;
  while (fgets(line, sizeof line, list) != NULL) {
    char* tab = strchr(line, '\t');
    char* end = strchr(line, '\n');
    if (tab == NULL || end == NULL) continue;
    *tab = 0;
    *end = 0;
    if (rename(line, tab + 1) != 0) ++failed;
  }
  fclose(list);
  if (failed > 0) fprintf(stderr, "rename_loop: %ld renames failed\n", failed);
  return failed > 0;
}
