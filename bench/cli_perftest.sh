#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# mp3tidy-cli at collection scale: a tree of FOLDERS folders with FILES small
# .mp3 files each (default 2,000 x 100 = 200,000) in a temporary folder,
# removed afterwards.
#  - the dry run of `mp3tidy-cli --recursive` against `find TREE -name '*.mp3'`
#    on the same tree (the walk is the floor);
#  - `mp3tidy-cli --recursive --apply` against bench/rename_loop.c, a plain
#    rename() loop over the very renames the run makes, and against the same
#    loop looking at each file (lstat) before renaming it, as the program
#    does right before each rename: the floor of a renamer that checks;
#  - `mp3tidy-cli --undo JOURNAL --apply` of that run against the apply, and
#    the peak memory of both (undo reads its journal as a stream: its memory
#    must not follow the number of entries);
#  - the peak memory (RSS) of the dry run on this tree and on one with a
#    tenth of its files, in as many folders: a run holds one folder's
#    entries at a time, so its memory follows the widest folder (here the
#    top one, with a subfolder per artist), not the number of files.
# Each time is the median of ROUNDS rounds, all warm (the tree in the page
# cache). The ratios are the last lines. Not run by the test command.
# Without FOLDERS and FILES it measures two shapes, one after the other:
# many small folders (2,000 x 100) and one wide folder (1 x 20,000).
# Usage: bench/cli_perftest.sh [MP3TIDY_CLI] [FOLDERS] [FILES] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -le 1 ]; then
  program=${1:-build/release/cli/mp3tidy-cli}
  echo "=== many small folders"
  "$0" "$program" 2000 100 3
  echo
  echo "=== one wide folder"
  "$0" "$program" 1 20000 5
  exit 0
fi

cli=$(realpath "${1:-build/release/cli/mp3tidy-cli}")
folders=${2:-2000}
files=${3:-100}
rounds=${4:-3}
[ -x "$cli" ] || { echo "no program $cli (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

cc -O2 -o "$work/rename_loop" bench/rename_loop.c

make_tree() {  # TREE FOLDERS FILES
  /usr/bin/python3 - "$@" <<'PY'
import os, sys
tree, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
artists = ["the beatles", "abba", "queen", "die \u00e4rzte", "pink floyd", "ac dc", "nena", "the who"]
titles = ["let it be", "waterloo", "radio ga ga", "m\u00e4nner sind schweine", "money (live)",
          "back in black", "99 luftballons", "my generation_remix"]
for f in range(folders):
    folder = os.path.join(tree, "artist %04d" % f, "album %d" % (f % 7))
    os.makedirs(folder)
    for i in range(files):
        name = "%02d - %s - %s %d.mp3" % (i % 20 + 1, artists[(f + i) % 8], titles[(f * 3 + i) % 8], i)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(b"\xff\xfb\x90\x64" + bytes(12))
PY
}

seconds() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

tree=$work/tree
echo "making $((folders * files)) files in $folders folders ..."
make_tree "$tree" "$folders" "$files"
find "$tree" -name '*.mp3' >/dev/null  # warm

# The renames the run makes, as absolute path pairs, and back.
"$cli" --recursive --json "$tree" 2>/dev/null | /usr/bin/python3 -c '
import json, os, sys
forward = open(sys.argv[1], "w"); back = open(sys.argv[2], "w")
for line in sys.stdin:
    o = json.loads(line)
    if o["action"] == "rename":
        a = os.path.join(o["folder"], o["old"]); b = os.path.join(o["folder"], o["new"])
        forward.write(a + "\t" + b + "\n"); back.write(b + "\t" + a + "\n")
' "$work/forward" "$work/back"
renames=$(wc -l <"$work/forward")

walk=() dry=() loop=() checked=() apply=() undo=()
for round in $(seq "$rounds"); do
  t0=$(seconds); find "$tree" -name '*.mp3' >/dev/null; t1=$(seconds)
  "$cli" --recursive --no-progress "$tree" >/dev/null; t2=$(seconds)
  walk+=("$(elapsed "$t0" "$t1")"); dry+=("$(elapsed "$t1" "$t2")")

  t0=$(seconds); "$work/rename_loop" "$work/forward"; t1=$(seconds)
  "$work/rename_loop" "$work/back"
  c0=$(seconds); "$work/rename_loop" --check "$work/forward"; c1=$(seconds)
  "$work/rename_loop" "$work/back"
  checked+=("$(elapsed "$c0" "$c1")")
  rm -f "$work/journal"
  t2=$(seconds); "$cli" --recursive --apply --no-progress --journal "$work/journal" "$tree" >/dev/null 2>&1; t3=$(seconds)
  "$cli" --undo "$work/journal" --apply --no-progress >/dev/null 2>&1; t4=$(seconds)
  loop+=("$(elapsed "$t0" "$t1")"); apply+=("$(elapsed "$t2" "$t3")"); undo+=("$(elapsed "$t3" "$t4")")
  echo "round $round: find ${walk[-1]} s, dry run ${dry[-1]} s, rename loop ${loop[-1]} s (checking ${checked[-1]} s), apply ${apply[-1]} s, undo ${undo[-1]} s"
done
walk_s=$(printf '%s\n' "${walk[@]}" | median)
dry_s=$(printf '%s\n' "${dry[@]}" | median)
loop_s=$(printf '%s\n' "${loop[@]}" | median)
checked_s=$(printf '%s\n' "${checked[@]}" | median)
apply_s=$(printf '%s\n' "${apply[@]}" | median)
undo_s=$(printf '%s\n' "${undo[@]}" | median)

peak_kb() { /usr/bin/time -f %M "$cli" --recursive --no-progress "$1" 2>&1 >/dev/null | tail -n1; }
peak_big=$(peak_kb "$tree")
rm -f "$work/journal"
apply_peak=$(/usr/bin/time -f %M "$cli" --recursive --apply --no-progress --journal "$work/journal" "$tree" 2>&1 >/dev/null | tail -n1)
undo_peak=$(/usr/bin/time -f %M "$cli" --undo "$work/journal" --apply --no-progress 2>&1 >/dev/null | tail -n1)
small=$work/small
make_tree "$small" "$folders" "$(((files + 9) / 10))"
peak_small=$(peak_kb "$small")

echo
echo "tree: $((folders * files)) files in $folders folders, $renames renames; medians of $rounds warm rounds"
echo "find $tree -name '*.mp3':            $walk_s s"
echo "mp3tidy-cli --recursive (dry run):   $dry_s s"
echo "rename_loop (bench/rename_loop.c):   $loop_s s"
echo "rename_loop --check (lstat first):   $checked_s s"
echo "mp3tidy-cli --recursive --apply:     $apply_s s"
echo "mp3tidy-cli --undo JOURNAL --apply:  $undo_s s"
echo "peak RSS of the dry run: $peak_small KiB at $((folders * ((files + 9) / 10))) files, $peak_big KiB at $((folders * files)) files"
if [ "$folders" -eq 1 ]; then
  echo "dry run / find:          $(ratio "$dry_s" "$walk_s") (goal <= 1.2)"
else
  echo "dry run / find:          $(ratio "$dry_s" "$walk_s") (goal <= 1.5)"
fi
echo "apply / rename loop:     $(ratio "$apply_s" "$loop_s") (goal <= 1.3)"
echo "checking loop / loop:    $(ratio "$checked_s" "$loop_s") (what looking before each rename costs)"
echo "undo / apply:            $(ratio "$undo_s" "$apply_s") (goal <= 2)"
echo "peak RSS of apply: $apply_peak KiB, of undo: $undo_peak KiB ($renames entries; goal for undo: < 50 MiB at 1,000,000)"
echo "peak RSS large / small:  $(ratio "$peak_big" "$peak_small") (goal: about 1)"
