#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the desktop program at rest: the real program in a private X
# server, on a folder of 25,000 MP3 names, its window open and untouched;
# the processor time it takes over a stretch of seconds, as a share of one
# core. A baseline program is measured in the same run, in alternating
# rounds, and printed beside it: by default the program as it was before
# the preview stopped working out every name in every pass, built once from
# git into build/idle-baseline-REVISION.
#
# Usage: bench/idle_perftest.sh [PROGRAM [BASELINE]]
#   PROGRAM   the program to measure (default build/release/mp3tidy)
#   BASELINE  a program, or a git revision to build one from
#             (default a451c3c, where every preview pass computed every name)
# Environment: ROUNDS (default 5), SECONDS_MEASURED (default 10),
#              FILES (default 25000).
# Needs Xvfb, xdotool, python3, and for a baseline built from git: cmake,
# ninja and the build dependencies of tools/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

program=$(realpath "${1:-build/release/mp3tidy}")
baseline=${2:-a451c3c}
rounds=${ROUNDS:-5}
measured=${SECONDS_MEASURED:-10}
count=${FILES:-25000}
[ -x "$program" ] || { echo "no program $program (build the release preset first)" >&2; exit 2; }

# A revision becomes a program: that tree, unpacked from git and built with
# the same compiler and build type, the window program only.
if [ ! -x "$baseline" ]; then
  revision=$(git rev-parse --short "$baseline^{commit}")
  build=$root/build/idle-baseline-$revision
  if [ ! -x "$build/bin/mp3tidy" ]; then
    echo "building the baseline $revision in $build ..." >&2
    rm -rf "$build"
    mkdir -p "$build/src"
    git archive "$revision" | tar -x -C "$build/src"
    cmake -S "$build/src" -B "$build/out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TIDY_TESTS=OFF >/dev/null
    cmake --build "$build/out" --target mp3tidy -j "$(nproc)" >/dev/null
    mkdir -p "$build/bin"
    cp "$build/out/mp3tidy" "$build/bin/mp3tidy"
  fi
  baseline=$build/bin/mp3tidy
fi
baseline=$(realpath "$baseline")

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Names such as a collection holds, each taking the long way through the
# rules now and then; the files themselves are empty, since a preview never
# opens one.
mkdir "$work/files"
python3 - "$work/files" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
shapes = ["%02d - the artist %d - a title %d (live).mp3", "Artist_%02d_%d_-_Title_%d_(Radio_Edit).mp3",
          "%02d. kuenstler %d - titel %d [www.example.com].mp3", "%02d ARTIST %d -- TITLE %d (album version).mp3"]
for i in range(count):
    name = shapes[i % len(shapes)] % (i % 100, i, i * 7)
    open(os.path.join(folder, name), "wb").close()
PY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

# Nanoseconds of processor time the process has taken, all its threads
# (the scheduler's count: finer than the clock ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }
now_ns() { date +%s%N; }

# Share of a core, in per cent, that the program takes while its window
# stands untouched: measured after the window is up and the scan is done.
idle_percent() {
  (cd "$work/files" && exec "$1") >"$work/program.log" 2>&1 &
  app_pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name "MP3  -  Dateien umbenennen" >/dev/null
  # The scan of the folder and the first passes.
  sleep 3
  local t0 c0 t1 c1
  t0=$(now_ns) c0=$(cpu_ns "$app_pid")
  sleep "$measured"
  t1=$(now_ns) c1=$(cpu_ns "$app_pid")
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  awk -v c="$((c1 - c0))" -v ns="$((t1 - t0))" 'BEGIN { printf "%.2f\n", 100 * c / ns }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "idle CPU of the window program, ${count} files, ${measured} s a round, % of one core"
printf '%-6s %10s %10s\n' round program baseline
: >"$work/program.txt"
: >"$work/baseline.txt"
for round in $(seq "$rounds"); do
  # Alternating order, so that a drift in the machine's load meets both.
  if [ $((round % 2)) -eq 1 ]; then
    p=$(idle_percent "$program") b=$(idle_percent "$baseline")
  else
    b=$(idle_percent "$baseline") p=$(idle_percent "$program")
  fi
  echo "$p" >>"$work/program.txt"
  echo "$b" >>"$work/baseline.txt"
  printf '%-6s %10s %10s\n' "$round" "$p" "$b"
done
printf '%-6s %10s %10s\n' median "$(median <"$work/program.txt")" "$(median <"$work/baseline.txt")"
echo "program:  $program"
echo "baseline: $baseline"
