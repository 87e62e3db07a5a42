#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Benchmark of the tag stripper, printed side by side with the physical floor:
#   - time to strip N tagged files of SIZE_MB each, against `cp` of the same files
#   - peak memory (max RSS) of one strip of a 1 GiB file, against `cp` of it
# Usage: bench/strip_perftest.sh [STRIP_TAGS_TOOL] [N] [SIZE_MB] [SCRATCH_DIR]
# Needs about 2 × N × SIZE_MB + 2 GiB of free space in SCRATCH_DIR; everything
# it writes there is deleted at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$root/build/tags/tags/strip_tags_tool}")
count=${2:-200}
size_mb=${3:-5}
scratch_parent=${4:-${TMPDIR:-/tmp}}
rounds=5

[ -x "$tool" ] || { echo "no strip_tags_tool at $tool: build the target strip_tags_tool first" >&2; exit 2; }
scratch=$(mktemp -d "$scratch_parent/mp3tidy-perf-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# One tagged file: an ID3v2.3 block with a 100 KB picture, SIZE_MB of MPEG-1
# frames (random payload behind each header), an APEv2 block and an ID3v1 block.
/usr/bin/python3 - "$size_mb" <<'EOF'
import os, sys
size = int(float(sys.argv[1]) * 1000 * 1000)
frame_length = 417
frames = bytearray()
payload = os.urandom(size)
for at in range(0, size - frame_length, frame_length):
    frames += b"\xff\xfb\x90\x64" + payload[at + 4:at + frame_length]
body = os.urandom(100000) + b"\0" * 2000
tag = b"ID3\x03\x00\x00" + bytes(((len(body) >> s) & 0x7F) for s in (21, 14, 7, 0)) + body
ape_frame = b"APETAGEX\xd0\x07\0\0" + bytes(20)
ape = ape_frame + b"\x05\0\0\0\0\0\0\0Title\0Hello" + ape_frame
id3v1 = b"TAG" + b"T" * 30 + bytes(95)
with open("base.mp3", "wb") as f:
    f.write(tag + frames + ape + id3v1)
EOF

mkdir src
names=()
for i in $(seq -w 1 "$count"); do
  cp base.mp3 "src/song $i.mp3"
  names+=("song $i.mp3" "EN  Song $i.mp3")
done
file_bytes=$(stat -c %s base.mp3)

calc() { awk "BEGIN { print $1 }"; }

# Wall-clock and CPU seconds (user + system) of one command.
measure() {
  local start end
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%U %S' -o cpu.txt "$@" >/dev/null
  else
    "$@" >/dev/null && echo "0 0" > cpu.txt
  fi
  end=$(date +%s.%N)
  read -r user sys < cpu.txt
  echo "$(calc "$end - $start") $(calc "$user + $sys")"
}
best() { printf '%s\n' "$@" | sort -g | head -1; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }


# The machine may be shared: rounds alternate which command goes first, and
# each starts with the page cache written back.
cp_wall=(); cp_cpu=(); strip_wall=(); strip_cpu=()
for round in $(seq 1 "$rounds"); do
  for which in $( ((round % 2)) && echo "cp strip" || echo "strip cp"); do
    rm -rf cp_out && mkdir cp_out && find src -name 'EN  *' -delete
    sync
    if [ "$which" = cp ]; then
      read -r wall cpu < <(measure cp -t cp_out src/song*.mp3); cp_wall+=("$wall"); cp_cpu+=("$cpu")
    else
      read -r wall cpu < <(measure env -C src "$tool" "${names[@]}"); strip_wall+=("$wall"); strip_cpu+=("$cpu")
    fi
  done
done
stripped=$(find src -name 'EN  *' | wc -l)
[ "$stripped" -eq "$count" ] || { echo "only $stripped of $count files were written" >&2; exit 1; }
rm -rf cp_out src

# Peak memory of one strip of a 1 GiB file (the 5 MB file repeated, then a tag).
big_files=$(( (1024 * 1024 * 1024 + file_bytes - 1) / file_bytes ))
: > big.mp3
for _ in $(seq 1 "$big_files"); do cat base.mp3 >> big.mp3; done
truncate -s $((1024 * 1024 * 1024)) big.mp3
tail -c 128 base.mp3 >> big.mp3
# GNU time (package "time"): a small parent, so that the child's figure is its own.
max_rss_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o rss.txt "$@" >/dev/null && cat rss.txt
  else
    echo "no /usr/bin/time (package time): peak memory not measured" >&2
    "$@" >/dev/null && echo 0
  fi
}
strip_rss=$(max_rss_kib "$tool" big.mp3 big_stripped.mp3)
[ -f big_stripped.mp3 ] || { echo "the 1 GiB file was not written" >&2; exit 1; }
big_out=$(stat -c %s big_stripped.mp3)
rm -f big_stripped.mp3
cp_rss=$(max_rss_kib cp big.mp3 big_copy.mp3)
big_in=$(stat -c %s big.mp3)
rm -f big.mp3 big_copy.mp3

total_mb=$(calc "$count * $file_bytes / 1000000")
row() {  # name, wall times..., then "--", cpu times...
  local name=$1; shift
  local walls=() cpus=()
  while [ "$1" != "--" ]; do walls+=("$1"); shift; done; shift
  cpus=("$@")
  local wall_best; wall_best=$(best "${walls[@]}")
  printf '  %-8s wall best %6.3f s (%5.0f MB/s), median %6.3f s;  cpu best %6.3f s, median %6.3f s\n' \
    "$name" "$wall_best" "$(calc "$total_mb / $wall_best")" "$(median "${walls[@]}")" \
    "$(best "${cpus[@]}")" "$(median "${cpus[@]}")"
  printf '           rounds, wall: %s\n' "$(printf '%.3f ' "${walls[@]}")"
}
printf 'files: %d x %.2f MB, tagged (%.0f MB in all); %d rounds each, page cache warm\n' \
  "$count" "$(calc "$file_bytes / 1000000")" "$total_mb" "$rounds"
row cp "${cp_wall[@]}" -- "${cp_cpu[@]}"
row strip "${strip_wall[@]}" -- "${strip_cpu[@]}"
printf '  strip / cp: wall (best) %.2f, wall (median) %.2f, cpu (best) %.2f   (goal: at most 1.10)\n' \
  "$(calc "$(best "${strip_wall[@]}") / $(best "${cp_wall[@]}")")" \
  "$(calc "$(median "${strip_wall[@]}") / $(median "${cp_wall[@]}")")" \
  "$(calc "$(best "${strip_cpu[@]}") / $(best "${cp_cpu[@]}")")"
printf 'one file of %d bytes (1 GiB + ID3v1), stripped to %d bytes\n' "$big_in" "$big_out"
printf '  %-28s %8.1f MiB    (goal: under 16 MiB)\n' "peak memory, strip" "$(calc "$strip_rss / 1024")"
printf '  %-28s %8.1f MiB\n' "peak memory, cp" "$(calc "$cp_rss / 1024")"
