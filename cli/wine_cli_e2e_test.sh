#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of mp3tidy-cli.exe under Wine, as a console program: a
# dry run (aligned text and JSON), --apply with a journal, the undo's dry
# run and the undo, and a usage error, each checked by its output, exit
# status and the folder it leaves.
# Usage: wine_cli_e2e_test.sh WORK PROGRAM
#   WORK     a directory of the build tree; its Wine prefix is used unless
#            WINEPREFIX is set
#   PROGRAM  mp3tidy-cli.exe
set -euo pipefail

work=$(mkdir -p "$1" && cd "$1" && pwd)
program=$(realpath "$2")
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run=$(mktemp -d "$work/cli-e2e.XXXXXX")
trap 'rm -rf "$run"' EXIT
mkdir "$run/music"
cd "$run/music"
printf 'one' >"03 - the beatles - let it be (live).mp3"
printf 'two' >"abc - def.mp3"
printf 'three' >"abc -- def.mp3"
printf 'four' >"$(printf '\xc3\x84rger - zz.mp3')"
listing() { ls | LC_ALL=C sort | tr '\n' '|'; }
before=$(listing)

cli() {  # runs the program; its output in $out, its status in $status
  status=0
  out=$("$wine" "$program" "$@" 2>"$run/stderr" | tr -d '\r') || status=$?
}

cli --category EN --no-mp
[ "$status" -eq 1 ] || fail "dry run: status $status (one file is refused)"
expected="umbenennen  03 - the beatles - let it be (live).mp3  -> EN  Beatles -- Let It Be - live.mp3
umbenennen  abc - def.mp3                            -> EN  Abc -- Def.mp3
abgelehnt   abc -- def.mp3                           -> EN  Abc -- Def.mp3  (eine frühere Datei dieses Laufs bekommt den neuen Namen)
umbenennen  Ärger - zz.mp3                           -> EN  Ärger -- Zz.mp3
Probelauf, nichts geändert: 3 umzubenennen, 1 abgelehnt, 0 unverändert
Ausführen: mp3tidy-cli --category EN --no-mp --apply"
[ "$out" = "$expected" ] || fail "dry run printed:
$out"
[ "$(listing)" = "$before" ] || fail "the dry run changed the folder"

cli --category EN --no-mp --json
echo "$out" | grep -qF '{"folder":".","old":"Ärger - zz.mp3","new":"EN  Ärger -- Zz.mp3","action":"rename","reason":""}' ||
  fail "JSON: $out"
planned=$out

cli --category EN --no-mp --json --apply --journal 'Z:'"$(echo "$run/journal.txt" | tr / '\\')"
[ "$status" -eq 1 ] || fail "apply: status $status"
[ "$out" = "$planned" ] || fail "apply did other than planned:
$out"
[ -f "EN  Beatles -- Let It Be - live.mp3" ] && [ -f "$(printf 'EN  \xc3\x84rger -- Zz.mp3')" ] &&
  [ -f "abc -- def.mp3" ] || fail "after apply: $(listing)"
after=$(listing)

cli --undo 'Z:'"$(echo "$run/journal.txt" | tr / '\\')"
[ "$status" -eq 0 ] || fail "undo dry run: status $status"
echo "$out" | grep -q "Probelauf" || fail "undo dry run printed: $out"
[ "$(listing)" = "$after" ] || fail "the undo's dry run changed the folder"

cli --undo 'Z:'"$(echo "$run/journal.txt" | tr / '\\')" --apply
[ "$status" -eq 0 ] || fail "undo: status $status: $out $(cat "$run/stderr")"
[ "$(listing)" = "$before" ] || fail "after undo: $(listing)"
[ "$(cat "$(printf '\xc3\x84rger - zz.mp3')")" = four ] || fail "contents after undo"

cli --category QQ
[ "$status" -eq 2 ] || fail "usage error: status $status"
grep -q "Unbekannter Kategorie-Code" "$run/stderr" || fail "usage error said: $(cat "$run/stderr")"
echo "mp3tidy-cli under Wine: ok"
