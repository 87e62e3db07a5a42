#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need, builds with warnings as errors (GCC and clang)
# and runs every test; checks the formatting and runs clang-tidy; builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test again; runs the command-line
# program's tests under ThreadSanitizer; runs the fuzz targets
# over their seed corpora and a fixed number of new inputs; cross-builds the
# Windows program with mingw-w64 and runs its tests, end-to-end ones
# included, under Wine; runs the folder runs on mounted exFAT and NTFS
# images; last, builds the packages and tests them as installed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test

jobs=$(nproc)

echo "== build (warnings as errors) =="
# The builds are the presets of CMakePresets.json.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== formatting (.clang-format) and clang-tidy (.clang-tidy) =="
tools/format_check.sh
tools/tidy.sh build/release

echo "== clang Release build (warnings as errors) =="
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"
ctest --preset clang -j "$jobs"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== ThreadSanitizer: the command-line program's threads =="
cmake --preset threads >/dev/null
cmake --build --preset threads -j "$jobs"
ctest --preset threads -j "$jobs"

echo "== fuzz targets: every seed input plus a fixed number of new ones =="
tools/fuzz.sh --regression

echo "== Windows program: cross-built with mingw-w64, tested under Wine =="
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# The test programs run in a Wine prefix of the build tree (never ~/.wine),
# made once here so that parallel tests do not race to create it.
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$PWD/build/windows/wineprefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
# The window tests need a display: ctest runs inside Xvfb (the end-to-end
# tests start displays and a Wine prefix of their own). One Wine server, with
# its services started here, lasts the whole run: a test starting while an
# idle server shuts down would lose its connection, and services started by a
# test would hold that test's output open. Left out: the driver test with
# more than 25,000 files, which takes minutes under Wine (each file created
# or renamed makes Wine search the directory for a name differing in case
# only); it runs natively above.
(cd build/windows && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  "$0" wineboot </dev/null >/dev/null 2>&1
  status=0
  ctest --output-on-failure -j "$1" -E "DriverTest\.MoreThanCapacity" || status=$?
  wineserver -k
  exit "$status"' "$wine" "$jobs")

echo "== file systems: the folder runs and the journal on exFAT and NTFS images =="
# Mounting needs root, loop devices and FUSE; without them the step says so
# and is skipped.
status=0
WINEPREFIX=$PWD/build/windows/wineprefix platform/posix/filesystems_test.sh \
  build/release/app/filesystem_runs_test build/windows/app/filesystem_runs_test.exe \
  build/release/cli/mp3tidy-cli build/windows/cli/mp3tidy-cli.exe || status=$?
wineserver -k 2>/dev/null || true
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

echo "== packages: the .deb and the Windows zip, checked and run as installed =="
tools/package_test.sh
