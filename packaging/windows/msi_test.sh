#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer under Wine, as a user meets it. In the Wine prefix
# of WORK (booted by platform/win32/wine_e2e_test.sh boot WORK):
#   - msiexec /i MSI /qn installs per user: the files of STAGE in
#     %LOCALAPPDATA%\Programs\mp3tidy, the Start-menu entry (mp3tidy.exe
#     --choose-folder) and the keys of Explorer's menu;
#   - the program starts from Explorer's menu of a folder and of a folder's
#     background (run by HELPER as Explorer runs it) and renames there, and
#     from the Start-menu entry, which asks for the folder;
#   - NEWER_MSI, a later version, replaces it (one product left, the newer);
#   - msiexec /x NEWER_MSI /qn uninstalls: no file, folder, shortcut or
#     registry key of it is left, and the user's journals stay.
# Usage: msi_test.sh WORK MSI NEWER_MSI STAGE HELPER
set -euo pipefail
work=$(cd "$1" && pwd)
msi=$(realpath "$2")
newer_msi=$(realpath "$3")
stage=$(realpath "$4")
helper=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../../platform/win32/wine_e2e_test.sh"

export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs, and no menu entries or file types of
# the Windows programs written into this Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
wineserver=$(command -v /usr/lib/wine/wineserver64 || command -v wineserver)
[ -f "$WINEPREFIX/system.reg" ] || { echo "no Wine prefix in $work; boot it first" >&2; exit 1; }
scratch=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL (msi): $*" >&2
  exit 1
}

# The Unix path of a folder the Windows shell names by a variable.
folder_of() { "$wine" winepath -u "$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

# A registry key and what lies below it, as text ("" when there is none).
# Wine's reg export now and then ends without writing the file: tried
# three times.
key_text() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$scratch/key.reg"
    "$wine" reg export "$1" "$scratch/key.reg" /y >/dev/null 2>&1 || continue
    [ -s "$scratch/key.reg" ] || continue
    iconv -f UTF-16 -t UTF-8 "$scratch/key.reg" | tr -d '\r'
    return 0
  done
}

# A value of a key as reg export writes it (quoted, escaped), "" for none.
key_value() { key_text "$1" | sed -n "s/^$2=//p" | head -n1; }

msiexec() {
  local status=0
  "$wine" msiexec "$1" "$("$wine" winepath -w "$2" 2>/dev/null)" /qn >"$scratch/msiexec.log" 2>&1 || status=$?
  "$wineserver" -w
  [ "$status" -eq 0 ] || fail "msiexec $1 $(basename "$2") ended with status $status"
}

# The product code of an MSI, and the form in which Windows Installer
# writes it into its registry keys.
product_code() { msiinfo export "$1" Property | sed -n 's/^ProductCode\t//p' | tr -d '\r'; }
upgrade_code() { msiinfo export "$1" Property | sed -n 's/^UpgradeCode\t//p' | tr -d '\r'; }
packed() {
  python3 - "$1" <<'EOF'
import sys
g = sys.argv[1].strip("{}").replace("-", "")
print(g[7::-1] + g[11:7:-1] + g[15:11:-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2)))
EOF
}

# Every file and folder of drive C:, and the registry, as the Wine server
# keeps them.
drive_listing() { (cd "$WINEPREFIX/drive_c" && find . -printf '%P\n' | LC_ALL=C sort); }
registry_text() {
  "$wineserver" -w
  cat "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"
}

# Target and arguments of a shell link (.lnk): the local path of its link
# information and its argument string.
link_target() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x01:  # a list of item ids
    at += 2 + struct.unpack_from("<H", data, at)[0]
target = ""
if flags & 0x02:  # link information
    size, _, info_flags, _, base = struct.unpack_from("<IIIII", data, at)
    if info_flags & 1:
        end = data.index(b"\0", at + base)
        target = data[at + base:end].decode("cp1252")
    at += size
strings = []
for bit in (0x04, 0x08, 0x10, 0x20, 0x40):  # name, relative path, working folder, arguments, icon
    if flags & bit:
        count = struct.unpack_from("<H", data, at)[0]
        wide = flags & 0x80
        raw = data[at + 2:at + 2 + count * (2 if wide else 1)]
        strings.append((bit, raw.decode("utf-16-le" if wide else "cp1252")))
        at += 2 + len(raw)
arguments = dict(strings).get(0x20, "")
print(target + "\t" + arguments)
EOF
}

local_app_data=$(folder_of LOCALAPPDATA)
app_data=$(folder_of APPDATA)
[ -d "$local_app_data" ] && [ -d "$app_data" ] || fail "no profile folders in the prefix"
install_dir="$local_app_data/Programs/mp3tidy"
start_menu_entry="$app_data/Microsoft/Windows/Start Menu/Programs/mp3tidy.lnk"
menu_key='HKCU\Software\Classes\Directory\shell\mp3tidy'
background_key='HKCU\Software\Classes\Directory\Background\shell\mp3tidy'
version=$(msiinfo export "$msi" Property | sed -n 's/^ProductVersion\t//p' | tr -d '\r')
newer_version=$(msiinfo export "$newer_msi" Property | sed -n 's/^ProductVersion\t//p' | tr -d '\r')
codes=("$(product_code "$msi")" "$(product_code "$newer_msi")" "$(upgrade_code "$msi")")
[ "${codes[0]}" != "${codes[1]}" ] || fail "both versions have the product code ${codes[0]}"
[ "${codes[2]}" = "$(upgrade_code "$newer_msi")" ] || fail "the versions have different upgrade codes"

echo "== before: a journal of the user's, and the prefix as it is =="
mkdir -p "$local_app_data/mp3tidy"
printf 'journal\n' >"$local_app_data/mp3tidy/journal-before-install"
drive_listing >"$scratch/drive-before"
registry_text >"$scratch/registry-before"
traces() {
  grep -i -c -e mp3tidy $(for code in "${codes[@]}"; do printf -- '-e %s -e %s ' "${code//[\{\}]/}" "$(packed "$code")"; done) \
    "$1" || true
}
[ "$(traces "$scratch/registry-before")" = 0 ] || fail "the registry names mp3tidy before the install"

echo "== msiexec /i $(basename "$msi") /qn =="
msiexec /i "$msi"
for file in mp3tidy.exe mp3tidy-cli.exe README.txt LICENSE.txt; do
  cmp -s "$stage/$file" "$install_dir/$file" || fail "$file is not installed as packed"
done
grep -q "Kurzanleitung" "$install_dir/README.txt" || fail "README.txt is not the quick guide"
[ "$(ls "$install_dir" | LC_ALL=C sort | tr '\n' ' ')" = "LICENSE.txt README.txt mp3tidy-cli.exe mp3tidy.exe " ] ||
  fail "the program folder holds: $(ls "$install_dir")"
[ -f "$start_menu_entry" ] || fail "no Start-menu entry"
IFS=$'\t' read -r target arguments < <(link_target "$start_menu_entry")
[ "$("$wine" winepath -u "$target" 2>/dev/null)" = "$install_dir/mp3tidy.exe" ] ||
  fail "the Start-menu entry starts $target"
[ "$arguments" = "--choose-folder" ] || fail "the Start-menu entry passes «$arguments»"
windows_install_dir=$("$wine" winepath -w "$install_dir" 2>/dev/null)
windows_program=$(printf '%s\\mp3tidy.exe' "$windows_install_dir" | sed 's/\\/\\\\/g')
for key in "$menu_key" "$background_key"; do
  [ "$(key_value "$key" @)" = '"Mit mp3tidy aufräumen"' ] || fail "$key says: $(key_value "$key" @)"
  [ "$(key_value "$key" '"Icon"')" = "\"\\\"$windows_program\\\",0\"" ] || fail "$key shows the icon $(key_value "$key" '"Icon"')"
done
[ "$(key_value "$menu_key\\command" @)" = "\"\\\"$windows_program\\\" \\\"%1\\\"\"" ] ||
  fail "the folder's menu runs $(key_value "$menu_key\\command" @)"
[ "$(key_value "$background_key\\command" @)" = "\"\\\"$windows_program\\\" \\\"%V\\\"\"" ] ||
  fail "the background's menu runs $(key_value "$background_key\\command" @)"
uninstall_entries() {
  key_text 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
  key_text 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
}
uninstall_entries | grep -qi "^\[.*\\\\${codes[0]}\]" || fail "Windows lists no installed product ${codes[0]}"

echo "== started from Explorer's menus and the Start menu =="
bash "$e2e" explorer-menu "$work" "$helper"
bash "$e2e" explorer-background "$work" "$helper"
bash "$e2e" start-menu "$work" "$start_menu_entry"

echo "== msiexec /i $(basename "$newer_msi") /qn: $newer_version replaces $version =="
msiexec /i "$newer_msi"
entries=$(uninstall_entries)
grep -qi "^\[.*\\\\${codes[1]}\]" <<<"$entries" || fail "Windows lists no product ${codes[1]} after the upgrade"
! grep -qi "^\[.*\\\\${codes[0]}\]" <<<"$entries" || fail "the older version ${codes[0]} is still installed"
grep -q "\"DisplayVersion\"=\"$newer_version\"" <<<"$entries" || fail "no product of version $newer_version"
cmp -s "$stage/mp3tidy.exe" "$install_dir/mp3tidy.exe" || fail "mp3tidy.exe is gone after the upgrade"

echo "== msiexec /x $(basename "$newer_msi") /qn: nothing of it is left =="
msiexec /x "$newer_msi"
[ -f "$local_app_data/mp3tidy/journal-before-install" ] || fail "the user's journal is gone"
# Windows Installer's own cache folders stay, empty, as on every Windows.
(cd "$WINEPREFIX/drive_c" &&
  find windows/Installer users/*/AppData/Roaming/Microsoft/Installer -maxdepth 0 -type d -empty 2>/dev/null) \
  >"$scratch/installer-folders" || true
drive_listing | grep -vxF -f "$scratch/installer-folders" >"$scratch/drive-after" || true
diff "$scratch/drive-before" "$scratch/drive-after" >"$scratch/drive-diff" ||
  fail "files differ from before the install:
$(cat "$scratch/drive-diff")"
registry_text >"$scratch/registry-after"
[ "$(traces "$scratch/registry-after")" = 0 ] ||
  fail "the registry still names it: $(grep -i -e mp3tidy -e "${codes[1]//[\{\}]/}" -e "$(packed "${codes[1]}")" "$scratch/registry-after" | head -n 5)"
[ -z "$(key_text "$menu_key")" ] && [ -z "$(key_text "$background_key")" ] || fail "Explorer's menu keys are left"
echo "msi: ok"
