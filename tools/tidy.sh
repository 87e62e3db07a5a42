#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy (the checks of .clang-tidy) over every source file of a
# build's compile_commands.json that belongs to the project, and fails on
# any finding. Usage: tools/tidy.sh [BUILD_DIR] (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json (configure first)" >&2; exit 2; }
# The project's own sources: not what CMake generates in the build folder.
files=$(/usr/bin/python3 -c '
import json, os, sys
root = os.getcwd()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root + "/") and "/build/" not in path[len(root):]:
        print(os.path.relpath(path, root))
' "$build/compile_commands.json" | sort -u)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
echo "$files" | xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q "warning:\|error:" "$log"; then
  grep -E "(warning|error):" "$log" | sort -u >&2
  echo "clang-tidy found the above" >&2
  exit 1
fi
echo "clang-tidy: $(echo "$files" | wc -l) files, no finding"
