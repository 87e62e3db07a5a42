#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Line and branch coverage of the code by the tests plus the fuzz targets run
# over their seed corpora (and over the corpora in any folder given, each
# holding one subfolder per target, such as build/fuzz/corpus from
# tools/fuzz.sh). Builds with clang's source-based coverage in
# build/coverage, prints one row per folder and writes the annotated sources
# to build/coverage/html/index.html.
#
#   tools/coverage.sh [CORPUS_FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh fuzz

build=build/coverage
targets=(tag_rules name_chain encoding delete_count)
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DMP3TIDY_FUZZ=ON -DMP3TIDY_WERROR=OFF -DMP3TIDY_TESTS=ON -DMP3TIDY_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

profiles=$PWD/$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
export LLVM_PROFILE_FILE="$profiles/%p-%m.profraw"

echo "== tests =="
(cd "$build" && ctest -j "$(nproc)" --output-on-failure | tail -n 3)

echo "== fuzz targets over their corpora =="
for target in "${targets[@]}"; do
  folders=("fuzz/corpus/$target")
  for extra in "$@"; do
    [ -d "$extra/$target" ] && folders+=("$extra/$target")
  done
  # Given files, a target runs each of them once.
  find "${folders[@]}" -type f -print0 |
    xargs -0 -r "$build/fuzz/${target}_fuzzer" >"$build/$target-corpus.log" 2>&1
  echo "$target: $(find "${folders[@]}" -type f | wc -l) inputs"
done

llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build/merged.profdata"
objects=()
while IFS= read -r binary; do
  objects+=(-object "$binary")
done < <(find "$build" -type f -executable ! -path '*/CMakeFiles/*' ! -path '*/googletest/*' \
           \( -name '*_test' -o -name '*_fuzzer' -o -name '*_tool' \) | sort)
# The code under test, without the tests, the fuzz targets and the helpers.
ignore='(_test\.cc|/fuzz/|/testing/|/usr/|/build/)'

llvm-cov-14 show -format=html -output-dir="$build/html" -show-branches=count \
  -instr-profile="$build/merged.profdata" -ignore-filename-regex="$ignore" "${objects[@]}" >/dev/null

echo "== coverage per folder: lines, branches =="
root=$PWD/
llvm-cov-14 report -instr-profile="$build/merged.profdata" -ignore-filename-regex="$ignore" "${objects[@]}" |
  awk -v root="$root" '
    # Filename Regions Missed Cover Functions Missed Executed Lines Missed Cover Branches Missed Cover
    NF == 13 && $1 != "Filename" && $1 != "TOTAL" {
      file = $1
      if (index(file, root) == 1) file = substr(file, length(root) + 1)
      n = split(file, part, "/")
      folder = n > 2 ? part[1] "/" part[2] : part[1]
      if (n > 2 && part[1] != "platform") folder = part[1]
      lines[folder] += $8; missed_lines[folder] += $9
      branches[folder] += $11; missed_branches[folder] += $12
    }
    function pct(total, missed) { return total ? sprintf("%6.2f%%", 100 * (total - missed) / total) : "     -" }
    END {
      printf "%-18s %8s %8s %10s %8s\n", "folder", "lines", "covered", "branches", "covered"
      for (f in lines)
        printf "%-18s %8d %8s %10d %8s\n", f, lines[f], pct(lines[f], missed_lines[f]),
               branches[f], pct(branches[f], missed_branches[f]) | "sort"
    }'
echo "annotated sources: $build/html/index.html"
