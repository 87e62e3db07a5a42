/* The baseline of bench/cli_perftest.sh: a plain rename() loop over a list
   of "old<TAB>new" path pairs, one a line, as fast as a program can rename.
   With --check, each file is first looked at with lstat(), as a renamer
   that makes sure of what it renames must: the floor of such a renamer.
   Usage: rename_loop [--check] LIST */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
  const int check = argc == 3 && strcmp(argv[1], "--check") == 0;
  if (argc != 2 + check) return 2;
  FILE* list = fopen(argv[1 + check], "r");
  if (list == NULL) return 2;
  static char line[8192];
  long failed = 0;
  while (fgets(line, sizeof line, list) != NULL) {
    char* tab = strchr(line, '\t');
    char* end = strchr(line, '\n');
    if (tab == NULL || end == NULL) continue;
    *tab = 0;
    *end = 0;
    struct stat st;
    if (check && lstat(line, &st) != 0) {
      ++failed;
      continue;
    }
    if (rename(line, tab + 1) != 0) ++failed;
  }
  fclose(list);
  if (failed > 0) fprintf(stderr, "rename_loop: %ld renames failed\n", failed);
  return failed > 0;
}
