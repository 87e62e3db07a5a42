#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the man pages of one program: each formats without a warning from
# man or groff (as lintian formats it), has the sections a reader looks
# for, in its language, and names every option the program's --help lists.
# Usage: man_pages_test.sh PROGRAM PAGE...
#   a page whose path has a "de" folder or ends in ".de.1" is German
set -euo pipefail
program=${1:?usage: $0 PROGRAM PAGE...}
shift

status=0
fail() {
  echo "FAIL ($page): $*" >&2
  status=1
}

# The options of the program's own help: long ones, and short ones as
# "-c, --category" shows them.
help=$("$program" --help)
mapfile -t options < <({
  grep -oE -- '--[a-z][a-z-]*' <<<"$help"
  grep -oE -- '(^| )-[A-Za-z],' <<<"$help" | tr -d ' ,'
} | sort -u)
[ ${#options[@]} -gt 0 ] || { echo "FAIL: no option found in the help of $program" >&2; exit 1; }

for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
  [ -z "$warnings" ] || fail "warnings: $warnings"
  case "$page" in
    */de/* | *.de.1) sections=("EXIT-STATUS" "UMGEBUNGSVARIABLEN" "DATEIEN" "BEISPIELE") ;;
    *) sections=("EXIT STATUS" "ENVIRONMENT" "FILES" "EXAMPLES") ;;
  esac
  for section in "${sections[@]}"; do
    grep -qx "\.SH $section" "$page" || fail "no section $section"
  done
  for option in "${options[@]}"; do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$option (from --help) is not described"
  done
done
[ "$status" -eq 0 ] && echo "man pages of $(basename "$program"): ok"
exit "$status"
