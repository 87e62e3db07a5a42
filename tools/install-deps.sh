#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a purpose needs, only those missing.
# Usage: tools/install-deps.sh build|test|package|fuzz
set -euo pipefail

# CLI11 (header-only) parses mp3tidy-cli's options, also in the Windows build.
# The icons are drawn from SVG by rsvg-convert and packed into Windows icons
# by icotool.
build_packages=(cmake ninja-build g++ pkg-config libgtest-dev googletest libbenchmark-dev libfltk1.3-dev
                libcli11-dev librsvg2-bin icoutils)
# The end-to-end tests drive the real windows in an X server; the tag tests
# make, tag and decode real MP3 files.
# The file-system matrix mounts exFAT and NTFS images.
test_packages=(xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core
               sox lame mpg123 python3 python3-mutagen
               exfatprogs exfat-fuse ntfs-3g)
# The tag corpus (tags/make_corpus.py) and the comparison with other tools
# (bench/compare_tools.sh): more encoders and taggers.
test_packages+=(libsox-fmt-mp3 ffmpeg id3v2 eyed3 kid3-cli time)
# The Windows program: cross compiler and Wine to run its tests; Wine's own
# fonts, in which the layout test measures the window once more (their
# "MS Sans Serif" has the widths of Windows').
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine)
# A second compiler: the test command builds with clang too, and checks the
# formatting and runs clang-tidy.
clang_packages=(clang clang-format clang-tidy)
# The packages (tools/package.sh) and their checks: the Debian package
# tools, the zip, the Windows installer (wixl builds it, msiinfo reads it),
# and the validators of the package and the desktop files.
package_packages=(dpkg-dev file zip unzip wixl msitools lintian desktop-file-utils appstream man-db)
# The HiDPI test loads Xft.dpi into the X resources with xrdb.
hidpi_packages=(x11-xserver-utils)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtimes, and
# llvm-cov for the coverage report.
fuzz_packages=(clang-14 libclang-rt-14-dev llvm-14)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}" "${clang_packages[@]}"
              "${package_packages[@]}" "${hidpi_packages[@]}" "${fuzz_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" g++-mingw-w64-x86-64-posix "${package_packages[@]}") ;;
  fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  *) echo "usage: $0 build|test|package|fuzz" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
