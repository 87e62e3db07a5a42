#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs them.
#
#   tools/fuzz.sh [SECONDS]      each target for SECONDS (default 300), one
#                                after the other, growing a working corpus in
#                                build/fuzz/corpus/; prints per target the
#                                executions per second, the total executions
#                                and the coverage reached
#   tools/fuzz.sh --regression   each target over its seed corpus plus a fixed
#                                number of new inputs from a fixed seed (the
#                                test command runs this)
#
# A crash or a failed check stops with the input saved in build/fuzz/crashes/:
# add it to fuzz/corpus/TARGET/ and a row to the matching test table.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh fuzz

targets=(tag_rules name_chain encoding delete_count)
# The longest input each target is given: names well past 255 bytes; the tag
# target's files grow past its input through the run it describes.
declare -A max_len=([tag_rules]=4096 [name_chain]=1024 [encoding]=1024 [delete_count]=256)
# New inputs of the regression run, about ten seconds a target.
declare -A regression_runs=([tag_rules]=20000 [name_chain]=10000 [encoding]=100000 [delete_count]=50000)

build=build/fuzz
# The preset "fuzz": clang 14 with libFuzzer and the sanitizers.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"
mkdir -p "$build/crashes"

# run TARGET LOG ARGS...: the target with its dictionary, output to LOG. An
# input counts as hanging only after minutes: on a busy shared machine a
# niced run can stand still for a minute.
run() {
  local target=$1 log=$2
  shift 2
  "$build/fuzz/${target}_fuzzer" -dict="fuzz/$target.dict" -max_len="${max_len[$target]}" -timeout=300 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$@" >"$log" 2>&1 || {
    tail -n 40 "$log"
    echo "fuzz target $target failed; its input is in $build/crashes/" >&2
    return 1
  }
}

# stat NAME LOG: a final statistic of libFuzzer's.
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }
# coverage LOG: the edges reached, of the edges instrumented.
coverage() {
  local reached total
  reached=$(grep -o 'cov: [0-9]*' "$1" | tail -n 1 | cut -d' ' -f2)
  total=$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$1" | head -n 1)
  echo "${reached:-0} of ${total:-?} edges"
}

if [ "${1:-}" = "--regression" ]; then
  started=$SECONDS
  for target in "${targets[@]}"; do
    # New inputs go to a scratch folder, never into the seed corpus.
    scratch=$(mktemp -d)
    log="$build/$target-regression.log"
    run "$target" "$log" -seed=1 -runs="${regression_runs[$target]}" "$scratch" "fuzz/corpus/$target" || {
      rm -rf "$scratch"
      exit 1
    }
    rm -rf "$scratch"
    printf '%-13s %7s runs, coverage %s\n' "$target" "$(stat number_of_executed_units "$log")" "$(coverage "$log")"
  done
  echo "fuzz regression run: $((SECONDS - started)) s"
  exit 0
fi

seconds=${1:-300}
printf '%-13s %10s %14s  %s\n' target exec/s executions coverage
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  run "$target" "$log" -max_total_time="$seconds" "$corpus" "fuzz/corpus/$target"
  printf '%-13s %10s %14s  %s\n' "$target" "$(stat average_exec_per_sec "$log")" \
    "$(stat number_of_executed_units "$log")" "$(coverage "$log")"
done
