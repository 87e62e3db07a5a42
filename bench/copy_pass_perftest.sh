#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the commit pass with tag-free copies: the real desktop program
# in a private X server, confirmed with Enter, against `cp` of the same files;
# with a second program given, that one (an older build, say) is timed in
# the same run, side by side.
# Usage: bench/copy_pass_perftest.sh PROGRAM [BASELINE_PROGRAM] [FILES]
# Prints the median of three rounds for each, from the Enter key to the end
# of the program (the scan and start-up are not counted).
set -euo pipefail

program=$(realpath "${1:?usage: $0 PROGRAM [BASELINE_PROGRAM] [FILES]}")
baseline=${2:+$(realpath "$2")}
count=${3:-2500}
rounds=3

work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Small tagged files: an ID3v2.3 block of 2 KB, 40 MPEG-1 frames, an ID3v1 block.
mkdir "$work/files"
/usr/bin/python3 - "$work/files" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
body = b"\0" * 2000
tag = b"ID3\x03\x00\x00" + bytes(((len(body) >> s) & 0x7F) for s in (21, 14, 7, 0)) + body
frame = b"\xff\xfb\x90\x64" + bytes(413)
id3v1 = b"TAG" + b"T" * 30 + bytes(95)
for i in range(count):
    with open(os.path.join(folder, "%05d - artist %d - title %d.mp3" % (i, i, i)), "wb") as f:
        f.write(tag + frame * 40 + id3v1)
PY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

now() { date +%s%N; }
# Seconds between two readings of now.
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'; }

# Seconds from Enter to the program's end, in a fresh copy of the files.
time_program() {
  local run=$work/run
  rm -rf "$run" && cp -r "$work/files" "$run"
  (cd "$run" && exec "$1") >/dev/null 2>&1 &
  local pid=$! id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "MP3" | head -n1)
  timeout 20 xdotool windowfocus --sync "$id"
  local start
  start=$(now)
  xdotool key Return
  wait "$pid"
  seconds_since "$start"
}

time_cp() {
  rm -rf "$work/copy"
  local start
  start=$(now)
  cp -r "$work/files" "$work/copy"
  seconds_since "$start"
}

median() { sort -g | sed -n "$(((rounds + 1) / 2))p"; }

measure() {
  for _ in $(seq "$rounds"); do "$@"; done | median
}

echo "tag-free copies of $count small tagged files, median of $rounds rounds:"
cp_time=$(measure time_cp)
printf '  %-10s %8.3f s\n' "cp" "$cp_time"
if [ -n "$baseline" ]; then
  base_time=$(measure time_program "$baseline")
  printf '  %-10s %8.3f s  (%.1f x cp)\n' "baseline" "$base_time" "$(awk "BEGIN { print $base_time / $cp_time }")"
fi
program_time=$(measure time_program "$program")
printf '  %-10s %8.3f s  (%.1f x cp)\n' "mp3tidy" "$program_time" "$(awk "BEGIN { print $program_time / $cp_time }")"
