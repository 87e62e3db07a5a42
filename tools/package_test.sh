#!/usr/bin/env bash
# Builds the packages (tools/package.sh) and tests them as a user gets them:
# the .deb is checked by lintian, unpacked into a temporary root, its desktop
# entry and metainfo validated, and the installed program run on a folder the
# way the desktop entry starts it; the zip is unpacked and its mp3tidy.exe
# runs one scenario under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/package.sh

version=$(sed -n 's/^project(mp3tidy VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/mp3tidy_${version}_amd64.deb
zip=dist/mp3tidy-${version}-win64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL (package): $*" >&2; exit 1; }

echo "== the .deb =="
dpkg-deb -f "$deb" Package Version Architecture Depends Installed-Size
# No errors and no warnings; lintian's informational tags are printed only.
lintian --fail-on error,warning "$deb"
root=$work/root
dpkg-deb -x "$deb" "$root"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/mp3tidy.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$icon")"
done
for f in usr/bin/mp3tidy usr/share/man/man1/mp3tidy.1.gz usr/bin/mp3tidy-cli usr/share/man/man1/mp3tidy-cli.1.gz \
         usr/share/man/de/man1/mp3tidy.1.gz usr/share/man/de/man1/mp3tidy-cli.1.gz usr/share/doc/mp3tidy/README.md \
         usr/share/doc/mp3tidy/copyright usr/share/doc/mp3tidy/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package has no $f"
done
desktop_entry=$(echo "$root"/usr/share/applications/*.desktop)
desktop-file-validate "$desktop_entry"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# The man pages, English and German, format without a warning.
for page in man1/mp3tidy man1/mp3tidy-cli de/man1/mp3tidy de/man1/mp3tidy-cli; do
  man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$man_warnings" ] || fail "man page $page.1: $man_warnings"
done
# The version, then the licence in one line.
for program in mp3tidy mp3tidy-cli; do
  shown=$("$root/usr/bin/$program" --version)
  [ "$(sed -n 1p <<<"$shown")" = "$program $version" ] && [ "$(wc -l <<<"$shown")" = 2 ] &&
    sed -n 2p <<<"$shown" | grep -q "^Lizenz: MIT, Copyright " || fail "$program --version: $shown"
done

echo "== the installed program, started as the desktop entry starts it =="
MP3TIDY=$root/usr/bin/mp3tidy MP3TIDY_WM_CLOSE=true MP3TIDY_DESKTOP_ENTRY=$desktop_entry \
  MP3TIDY_SHOTS=build/package-deb/e2e-screenshots platform/fltk/e2e_test.sh desktop_entry

echo "== the zip =="
unzip -q "$zip" -d "$work/zip"
[ "$(cd "$work/zip" && ls | LC_ALL=C sort | tr '\n' ' ')" = "LICENSE.txt README.txt mp3tidy-cli.exe mp3tidy.exe " ] ||
  fail "the zip holds: $(ls "$work/zip")"
# One end-to-end scenario of the unpacked program under Wine, in a Wine
# prefix of its own.
bash platform/win32/wine_e2e_test.sh boot build/package-win/wine-e2e
bash platform/win32/wine_e2e_test.sh rename build/package-win/wine-e2e "$work/zip/mp3tidy.exe"
echo "packages: ok"
