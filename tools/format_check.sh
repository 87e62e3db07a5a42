#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ source of the repository is not as .clang-format writes
# it, and says which: run `clang-format -i` on those files.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
drift=()
while IFS= read -r file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done < <(git ls-files '*.cc' '*.h')
if [ ${#drift[@]} -gt 0 ]; then
  printf 'not formatted (clang-format -i): %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "formatting: every source as .clang-format writes it"
