#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mp3tidy-cli on a terminal, through a pseudo-terminal of 80 columns
# (script from util-linux): the table fits the terminal, giving a new name
# that does not fit beside its old one a line of its own; the progress line
# is drawn only where both output and errors go to the terminal, never
# wider than it, and cleared at the end; output to a pipe keeps one line a
# file, whatever its length; and a report that cannot be written makes the
# run fail.
# Usage: terminal_test.sh MP3TIDY_CLI
set -euo pipefail
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "03 - the beatles - let it be (live at the rooftop concert 1969).mp3" "abc - def.mp3" "ghi - jkl.mp3"
export LANG=C.UTF-8 XDG_STATE_HOME=$work/state
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

on_terminal() {  # COMMAND: its output as the terminal got it, CR LF as LF
  script -qfec "stty cols 80 rows 24; $1" /dev/null | tr -d '\r'
}

# The table: the long row puts its new name on a line of its own; the
# short rows align their new names; nothing but the long old name itself is
# wider than the terminal.
table=$(on_terminal "$cli -c EN --no-mp --no-progress")
echo "$table" | grep -q '^            -> EN  Beatles -- Let It Be (Live At The Rooftop Concert 1969).mp3$' ||
  fail "the long row's new name is not on a line of its own: $table"
echo "$table" | grep -q '^umbenennen  abc - def.mp3  -> EN  Abc -- Def.mp3$' || fail "short rows not aligned: $table"
wide=$(echo "$table" | awk 'length($0) > 80 && !/rooftop/' | wc -l)
[ "$wide" -eq 0 ] || fail "$wide lines wider than the terminal: $table"

# To a pipe: one line a file.
piped=$("$cli" -c EN --no-mp)
[ "$(echo "$piped" | grep -c -- '->')" -eq 3 ] || fail "a pipe got more than one line a file: $piped"
echo "$piped" | grep -q 'Let It Be (Live At The Rooftop Concert 1969).mp3$' || fail "a pipe got a split row"

# Progress: drawn and cleared on the terminal, within its width.
drawn=$(script -qfec "stty cols 80 rows 24; $cli -c EN --no-mp" /dev/null | cat -v)
echo "$drawn" | grep -q '\^M\[' || fail "no progress line on a terminal: $drawn"
echo "$drawn" | grep -q '\^M\^\[\[K' || fail "the progress line is not cleared: $drawn"
progress=$(echo "$drawn" | grep -o '\^M\[[^^]*' | head -1)
[ "${#progress}" -le 82 ] || fail "the progress line is wider than the terminal: $progress"

# Output into a pager (a pipe) while errors still go to the terminal: no
# progress line over the pager's screen, unless asked for.
paged=$(script -qfec "stty cols 80 rows 24; $cli -c EN --no-mp | cat >/dev/null" /dev/null | cat -v)
echo "$paged" | grep -q '\^M\[' && fail "progress drawn over a pager: $paged"
forced=$(script -qfec "stty cols 80 rows 24; $cli -c EN --no-mp --progress | cat >/dev/null" /dev/null | cat -v)
echo "$forced" | grep -q '\^M\[' || fail "--progress drew nothing: $forced"

# Output that cannot be written (a full disk) is a failure the exit status
# must tell, not a run that went well.
status=0
"$cli" -c EN --no-mp >/dev/full 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "a report lost to a full disk ended with status $status"

exit "$failed"
