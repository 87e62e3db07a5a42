#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages of the version that CMakeLists.txt's project() names:
#   dist/mp3tidy_<version>_amd64.deb   the Linux program for Debian 12 and
#                                      later (CPack; dependencies worked out
#                                      by dpkg-shlibdeps)
#   dist/mp3tidy-<version>-win64.zip   mp3tidy.exe and mp3tidy-cli.exe
#                                      (self-contained), the quick guide
#                                      as README.txt and the licence
#   dist/mp3tidy-<version>-win64.msi   the same files as a per-user Windows
#                                      installer (wixl), with a Start-menu
#                                      entry and Explorer's folder menu
# Usage: tools/package.sh [deb|zip|msi|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case "$what" in deb | zip | msi | all) ;; *) echo "usage: $0 [deb|zip|msi|all]" >&2; exit 2 ;; esac
tools/install-deps.sh package

version=$(sed -n 's/^project(mp3tidy VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
jobs=$(nproc)
mkdir -p dist

if [ "$what" = deb ] || [ "$what" = all ]; then
  echo "== dist/mp3tidy_${version}_amd64.deb =="
  # Debian's own build flags: hardening (stack protector, fortified calls,
  # read-only relocations, immediate binding) as in every Debian package.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake -S . -B build/package-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TIDY_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build build/package-deb -j "$jobs"
  rm -f build/package-deb/*.deb
  (cd build/package-deb && cpack -G DEB >/dev/null)
  cp "build/package-deb/mp3tidy_${version}_amd64.deb" dist/
fi

if [ "$what" != deb ]; then
  echo "== the Windows programs =="
  cmake -S . -B build/package-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DMP3TIDY_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
  cmake --build build/package-win -j "$jobs" --target mp3tidy mp3tidy-cli mp3tidy_images
  stage=build/package-win/zip
  rm -rf "$stage"
  mkdir -p "$stage"
  x86_64-w64-mingw32-strip -o "$stage/mp3tidy.exe" build/package-win/app/mp3tidy.exe
  x86_64-w64-mingw32-strip -o "$stage/mp3tidy-cli.exe" build/package-win/cli/mp3tidy-cli.exe
  # Text files with Windows line ends, for any editor there: the quick
  # guide for the people who download it, and the licence.
  sed 's/$/\r/' docs/quick-guide.md >"$stage/README.txt"
  sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
  if [ "$what" != msi ]; then
    echo "== dist/mp3tidy-${version}-win64.zip =="
    zip_file=$PWD/dist/mp3tidy-${version}-win64.zip
    rm -f "$zip_file"
    (cd "$stage" && zip -q -X -9 "$zip_file" mp3tidy.exe mp3tidy-cli.exe README.txt LICENSE.txt)
  fi
  if [ "$what" != zip ]; then
    echo "== dist/mp3tidy-${version}-win64.msi =="
    msi_stage=build/package-win/msi
    rm -rf "$msi_stage"
    mkdir -p "$msi_stage"
    cp "$stage"/* build/package-win/images/mp3tidy.ico "$msi_stage/"
    packaging/windows/make_msi.sh "$msi_stage" "$version" "dist/mp3tidy-${version}-win64.msi"
  fi
fi
ls -l dist/
