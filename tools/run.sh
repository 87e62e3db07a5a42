#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds mp3tidy and starts it in a directory of MP3 files.
# Usage: tools/run.sh [DIRECTORY]   (default: the directory it is called from)
set -euo pipefail
target=$(cd "${1:-.}" && pwd)
cd "$(dirname "$0")/.."
tools/install-deps.sh build
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3TIDY_TESTS=OFF >/dev/null
cmake --build build/run --target mp3tidy
program=$(pwd)/build/run/mp3tidy
if [ ! -x "$program" ]; then
  echo "The desktop window is not built yet; nothing to start." >&2
  exit 1
fi
cd "$target"
exec "$program"
