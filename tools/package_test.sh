#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages (tools/package.sh) and tests them as a user gets them:
# the .deb is checked by lintian, unpacked into a temporary root, its desktop
# entry, metainfo and file-manager actions validated (and no program claims
# to open folders), and the installed program run on a folder the way its
# desktop entry and each file manager's action start it; the zip is
# unpacked and its mp3tidy.exe runs one scenario under Wine; the MSI is
# installed, started from Explorer's menus and the Start menu, upgraded and
# uninstalled under Wine (packaging/windows/msi_test.sh). Both Windows
# programs carry the icon at every size and the version.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/package.sh

version=$(sed -n 's/^project(mp3tidy VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
deb=dist/mp3tidy_${version}_amd64.deb
zip=dist/mp3tidy-${version}-win64.zip
msi=dist/mp3tidy-${version}-win64.msi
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
file "$root/usr/share/icons/hicolor/scalable/apps/mp3tidy.svg" | grep -q "SVG" || fail "no scalable icon"
for f in usr/bin/mp3tidy usr/share/man/man1/mp3tidy.1.gz usr/bin/mp3tidy-cli usr/share/man/man1/mp3tidy-cli.1.gz \
         usr/share/man/de/man1/mp3tidy.1.gz usr/share/man/de/man1/mp3tidy-cli.1.gz usr/share/doc/mp3tidy/README.md \
         usr/share/doc/mp3tidy/quick-guide.md \
         usr/share/doc/mp3tidy/copyright usr/share/doc/mp3tidy/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package has no $f"
done
desktop_entry=$(echo "$root"/usr/share/applications/*.desktop)
desktop-file-validate "$desktop_entry"
# No application claims folders; the actions on folders of Dolphin, Nemo
# and Nautilus are well-formed.
python3 tools/desktop_actions.py check "$root"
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

echo "== the installed program, started as the menu and the file managers start it =="
for start in "$desktop_entry|Desktop Entry" \
             "$root/usr/share/kio/servicemenus/org.example.mp3tidy.desktop|Desktop Action tidy" \
             "$root/usr/share/nemo/actions/org.example.mp3tidy.nemo_action|Nemo Action" \
             "$root/usr/share/nemo/actions/org.example.mp3tidy-background.nemo_action|Nemo Action"; do
  echo "${start%%|*}:"
  MP3TIDY=$root/usr/bin/mp3tidy MP3TIDY_WM_CLOSE=true MP3TIDY_DESKTOP_ENTRY=${start%%|*} \
    MP3TIDY_DESKTOP_GROUP=${start#*|} MP3TIDY_SHOTS=build/package-deb/e2e-screenshots \
    platform/fltk/e2e_test.sh desktop_entry
done

echo "== the zip =="
unzip -q "$zip" -d "$work/zip"
[ "$(cd "$work/zip" && ls | LC_ALL=C sort | tr '\n' ' ')" = "LICENSE.txt README.txt mp3tidy-cli.exe mp3tidy.exe " ] ||
  fail "the zip holds: $(ls "$work/zip")"
# One end-to-end scenario of the unpacked program under Wine, in a Wine
# prefix of its own.
bash platform/win32/wine_e2e_test.sh boot build/package-win/wine-e2e
bash platform/win32/wine_e2e_test.sh rename build/package-win/wine-e2e "$work/zip/mp3tidy.exe"
grep -q "Kurzanleitung" "$work/zip/README.txt" || fail "the zip's README.txt is not the quick guide"
# The programs' icon at every size a Windows icon has, and the version.
for program in mp3tidy mp3tidy-cli; do
  wrestool -x --type=14 --name=0-ICON "$work/zip/$program.exe" >"$work/$program.ico" ||
    fail "$program.exe has no icon"
  sizes=$(icotool -l "$work/$program.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "16 20 24 32 40 48 64 256 " ] || fail "$program.exe's icon has the sizes $sizes"
  wrestool -x --raw --type=16 "$work/zip/$program.exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0' |
    grep -q "FileVersion[^0-9A-Za-z]*$version" || fail "$program.exe carries no version $version"
done

echo "== the MSI =="
msiinfo suminfo "$msi" | grep -q "^Subject: mp3tidy $version" || fail "the MSI is not of version $version"
# A later version of the same files, to see it replace this one.
newer=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
packaging/windows/make_msi.sh build/package-win/msi "$newer" "$work/mp3tidy-$newer-win64.msi"
# Runs a folder's entry of Explorer's menu as Explorer does.
x86_64-w64-mingw32-g++-posix -O2 -static -municode -o "$work/explorer_verb.exe" packaging/windows/explorer_verb.cc
# A Wine prefix that no program has touched yet, so that whatever is left
# after the uninstall is the installer's.
rm -rf build/package-win/msi-e2e
bash platform/win32/wine_e2e_test.sh boot build/package-win/msi-e2e
bash packaging/windows/msi_test.sh build/package-win/msi-e2e "$msi" "$work/mp3tidy-$newer-win64.msi" \
  build/package-win/msi "$work/explorer_verb.exe"
echo "packages: ok"
