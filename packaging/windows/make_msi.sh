#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows installer (mp3tidy.wxs) with wixl from the files in
# STAGE (mp3tidy.exe, mp3tidy-cli.exe, README.txt, LICENSE.txt and the
# icon mp3tidy.ico) for VERSION. The product code is derived from the
# version, so the same version always gets the same code and every other
# version another.
# Usage: make_msi.sh STAGE VERSION OUT.msi
set -euo pipefail
stage=$(cd "$1" && pwd)
version=$2
out=$(realpath -m "$3")
wxs=$(cd "$(dirname "$0")" && pwd)/mp3tidy.wxs
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, "https://mp3tidy.example.org/msi/" + sys.argv[1])).upper())' "$version")
rm -f "$out"
# wixl finds the files by their names, relative to the folder it runs in.
(cd "$stage" && wixl --arch x64 -D Version="$version" -D ProductCode="$product_code" -o "$out" "$wxs")
