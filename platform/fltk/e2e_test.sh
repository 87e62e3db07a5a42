#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end tests of the desktop program: each run starts a private X server,
# starts the real program in a temporary directory of files, finds its window
# by caption, drives it only with keys (and the clipboard, as a user would)
# and then checks the directory.
#
# Usage: e2e_test.sh SCENARIO
#   SCENARIO: preview | rename | enter_on_cancel | space_on_ok | cancel |
#             wm_close | strip_tags | refused_run | no_files | folder_argument |
#             file_argument | command_line | desktop_entry |
#             choose_folder | choose_folder_cancel | own_folder | hidpi | layout
# Environment: MP3TIDY (the program), MP3TIDY_WM_CLOSE (sends a window the
# window manager's close request), MP3TIDY_SHOTS (where screenshots go),
# MP3TIDY_VERSION (the version --version is to print), MP3TIDY_DESKTOP_ENTRY
# (the desktop entry whose Exec line starts the program) and
# MP3TIDY_DESKTOP_GROUP (its group with that line),
# MP3TIDY_LAYOUT_TEST (the main window's layout test).
set -euo pipefail

scenario=${1:?usage: $0 SCENARIO}
: "${MP3TIDY:?set MP3TIDY to the program}"
: "${MP3TIDY_WM_CLOSE:?set MP3TIDY_WM_CLOSE to the close helper}"
shots=${MP3TIDY_SHOTS:-$PWD/e2e-screenshots}
mkdir -p "$shots"
rm -f "$shots/$scenario"-failed.png

# Independent of the user's locale; the program's texts are tested in UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# In a sanitizer build: the font caches of Xft, fontconfig and FLTK live
# until exit by design; every other leak still fails the run.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
dir=$work/files
mkdir -p "$dir"
xvfb_pid=""
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$scenario]: $*" >&2
  if [ -s "$work/program.log" ]; then
    echo "--- program output:" >&2
    cat "$work/program.log" >&2
  fi
  screenshot "failed" || true
  exit 1
}

# Polls a command until it succeeds; fails after the given seconds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.05
  done
}

display_ready() { [ -s "$work/display" ] && grep -q . "$work/display"; }

start_display() {
  # -displayfd picks a free display number, so parallel runs never collide.
  # -noreset: the X resources (xrdb) outlive the last client.
  Xvfb -displayfd 3 -screen 0 "$screen_size" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 20 "the X server" display_ready
  export DISPLAY=":$(head -n1 "$work/display")"
}

screenshot() {
  import -window root "$shots/$scenario${1:+-$1}.png" 2>/dev/null
}

# Starts the program in the directory of files, or, with start_in set, in
# that directory with the given arguments.
start_program() {
  (cd "${start_in:-$dir}" && exec "$MP3TIDY" "$@") >"$work/program.log" 2>&1 &
  app_pid=$!
}

# Prints the id of the first visible window whose caption matches.
find_window() {
  local pattern=$1 id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$pattern" | head -n1) ||
    fail "no window named \"$pattern\""
  echo "$id"
}

# Gives the window the keyboard focus (no window manager does it here).
focus_window() {
  timeout 20 xdotool windowfocus --sync "$1" || fail "window $1 does not take the focus"
}

program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

expect_exit() {
  local expected=${1:-0}
  wait_for 20 "the program to end" program_ended
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq "$expected" ] || fail "the program ended with status $status, not $expected"
}

# The keyboard focus walks the controls in creation order; it starts on the
# first one that takes it, the date field.
tab_order=(10 333 102 50 51 52 53 54 55 56 57 58 59 60 61 12 13 14 15 68 69 70 16 17 2 1)
focus_at=0

focus_control() {
  local target=-1 i
  for i in "${!tab_order[@]}"; do [ "${tab_order[$i]}" = "$1" ] && target=$i; done
  [ "$target" -ge 0 ] || fail "control $1 takes no focus"
  local keys=()
  while [ "$focus_at" -lt "$target" ]; do keys+=(Tab); focus_at=$((focus_at + 1)); done
  while [ "$focus_at" -gt "$target" ]; do keys+=(shift+Tab); focus_at=$((focus_at - 1)); done
  [ ${#keys[@]} -eq 0 ] || xdotool key --delay 15 "${keys[@]}"
}

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_is_not() { [ "$(clipboard)" != "$1" ]; }

put_clipboard() {
  printf '%s' "$1" | xclip -i -selection clipboard -t UTF8_STRING
  wait_for 10 "the clipboard" clipboard_is "$1"
}

# What a user gets by focusing the field, selecting all and copying; left in
# field_text (not printed: the focus position must outlive the call).
field_text=""
read_field() {
  local sentinel="(clipboard not yet copied $RANDOM)"
  put_clipboard "$sentinel"
  focus_control "$1"
  xdotool key ctrl+a ctrl+c
  wait_for 10 "a copy of field $1" clipboard_is_not "$sentinel"
  field_text=$(clipboard)
}

expect_field() {
  local id=$1 expected=$2 deadline=$((SECONDS + 15))
  while :; do
    read_field "$id"
    [ "$field_text" = "$expected" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "field $id shows «$field_text», expected «$expected»"
    sleep 0.1
  done
}

# Pastes text into a text box, replacing what it holds.
paste_into() {
  put_clipboard "$2"
  focus_control "$1"
  xdotool key ctrl+a ctrl+v
}

press() { xdotool key "$@"; }

listing() { (cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort); }

expect_listing() {
  local expected actual
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  actual=$(listing)
  [ "$actual" = "$expected" ] || fail "directory holds:
$actual
expected:
$expected"
}

# Keeps a copy of every file to compare with later.
remember_files() {
  mkdir -p "$work/before"
  cp -p "$dir"/* "$work/before/" 2>/dev/null || true
}

expect_unchanged() {
  local name
  for name in "$@"; do
    cmp -s "$work/before/$name" "$dir/$name" || fail "«$name» changed"
  done
}

# MP3 fixtures: audio frames (4-byte MPEG-1 header, payload without 0xFF),
# optionally behind an ID3v2 block and before an ID3v1 block.
write_mp3() {
  python3 - "$@" <<'PYTHON'
import sys
path, kind = sys.argv[1], sys.argv[2]
frames = b"".join(b"\xff\xfb\x90\x64" + bytes(0x10 + (i * 7 + n) % 0x60 for i in range(413)) for n in range(3))
if kind == "audio":
    data = frames
else:
    id3v2 = b"ID3\x03\x00\x00\x00\x00\x00\x40" + b"\x00" * 64
    id3v1 = b"TAG" + b"T" * 30 + b"\x00" * 95
    data = id3v2 + frames + id3v1
open(path, "wb").write(data)
PYTHON
}

# In a folder holding "01 - Zugabe.mp3" first: the category EN, the tag
# option off, Enter; the program renames and ends.
rename_zugabe() {
  window=$(find_window "$caption")
  focus_window "$window"
  expect_field 16 "01 - Zugabe.mp3"
  focus_control 53; press space        # EN  Englisch allg.
  focus_control 69; press space        # ID3-Tag löschen: off
  expect_field 17 "EN  Zugabe.MP"
  press Return
  expect_exit
}

caption="MP3  -  Dateien umbenennen"
beatles="03 - the beatles - let it be (live).mp3"

# The HiDPI scenarios have the screen a 4K monitor has.
screen_size=1280x1024x24
case "$scenario" in hidpi | layout) screen_size=3840x2160x24 ;; esac
start_display

case "$scenario" in
  preview)
    # Fields 16 and 17 show the first file's old and new name; a new option
    # shows up in the next pass.
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/zz - last.mp3" audio
    write_mp3 "$dir/Ärger - erst.mp3" audio
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    expect_field 16 "$beatles"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 68; press space        # Dateityp ändern in 'MP': off
    # Blanks around a pasted text belong to the option (a text to delete
    # that no name holds).
    paste_into 14 "  nirgends "
    expect_field 14 "  nirgends "
    expect_field 17 "EN  Beatles -- Let It Be - live.mp3"
    screenshot
    # Left alone, the window rests between passes, and its clock still
    # goes on: two pictures of it, 2.2 s apart, differ.
    sleep 0.3
    at_rest=$(import -window "$window" rgb:- | md5sum)
    sleep 2.2
    [ "$(import -window "$window" rgb:- | md5sum)" != "$at_rest" ] || fail "the clock stood still in a window at rest"
    press Escape
    expect_exit
    expect_listing "$beatles" "zz - last.mp3" "Ärger - erst.mp3"
    expect_unchanged "$beatles" "zz - last.mp3" "Ärger - erst.mp3"
    ;;

  rename)
    # A category by Tab and Space, an artist with an umlaut pasted from the
    # clipboard, the tag option off, Enter: every file is renamed and the
    # program ends.
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/01 - Zugabe.mp3" tagged
    write_mp3 "$dir/readme.txt" audio
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 68; press space        # Dateityp ändern in 'MP': off
    focus_control 69; press space        # ID3-Tag löschen: off
    paste_into 12 "Ärzte"
    expect_field 12 "Ärzte"
    expect_field 17 "EN  Ärzte -- Zugabe.mp3"
    screenshot
    focus_control 12
    press Return
    expect_exit
    expect_listing "EN  Ärzte -- Zugabe.mp3" "EN  Ärzte -- Beatles -- Let It Be - live.mp3" "readme.txt"
    expect_unchanged "readme.txt"
    ;;

  enter_on_cancel)
    # Enter on a focused button presses that button: here "Abbruch", so
    # nothing is renamed although the options would rename the file.
    write_mp3 "$dir/$beatles" audio
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 69; press space        # ID3-Tag löschen: off
    expect_field 17 "EN  Beatles -- Let It Be - live.MP"
    focus_control 2
    press Return
    expect_exit
    expect_listing "$beatles"
    expect_unchanged "$beatles"
    ;;

  space_on_ok)
    # Space on the focused "ok" button confirms.
    write_mp3 "$dir/$beatles" audio
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 69; press space        # ID3-Tag löschen: off
    expect_field 17 "EN  Beatles -- Let It Be - live.MP"
    focus_control 1
    press space
    expect_exit
    expect_listing "EN  Beatles -- Let It Be - live.MP"
    ;;

  cancel)
    write_mp3 "$dir/$beatles" tagged
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    expect_field 16 "$beatles"
    focus_control 53; press space
    screenshot
    press Escape
    expect_exit
    expect_listing "$beatles"
    expect_unchanged "$beatles"
    ;;

  wm_close)
    # The X server runs no window manager: the close request is sent as a
    # window manager sends it when the close box is clicked.
    write_mp3 "$dir/$beatles" tagged
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    expect_field 16 "$beatles"
    screenshot
    "$MP3TIDY_WM_CLOSE" "$window"
    expect_exit
    expect_listing "$beatles"
    expect_unchanged "$beatles"
    ;;

  strip_tags)
    # "ID3-Tag löschen" is on from the start: tag-free copies appear beside
    # the untouched originals.
    write_mp3 "$dir/$beatles" tagged
    write_mp3 "$work/audio-only" audio
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 68; press space        # Dateityp ändern in 'MP': off
    expect_field 17 "EN  Beatles -- Let It Be - live.mp3"
    screenshot
    press Return
    expect_exit
    expect_listing "$beatles" "EN  Beatles -- Let It Be - live.mp3"
    expect_unchanged "$beatles"
    cmp -s "$work/audio-only" "$dir/EN  Beatles -- Let It Be - live.mp3" ||
      fail "the copy is not the audio frames alone"
    ;;

  refused_run)
    # A file whose new name another file has: the run does what it can, then
    # says what it could not do, and ends with status 1 once that is read.
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/abc - def.mp3" audio
    write_mp3 "$dir/ABC -- Def.MP" tagged
    remember_files
    start_program
    window=$(find_window "$caption")
    focus_window "$window"
    focus_control 69; press space        # ID3-Tag löschen: off
    press Return
    box=$(find_window "^mp3tidy$")
    focus_window "$box"
    screenshot
    press Return
    expect_exit 1
    expect_listing "ABC -- Def.MP" "BEAtles -- Let it be - live.MP" "abc - def.mp3"
    expect_unchanged "ABC -- Def.MP" "abc - def.mp3"
    ;;

  no_files)
    # No MP3 file: the error box, and the program ends when it is dismissed.
    write_mp3 "$dir/notes.txt" audio
    mkdir "$dir/folder.mp3"
    remember_files
    start_program
    box=$(find_window "Fehler #1002")
    focus_window "$box"
    screenshot
    put_clipboard "(nothing copied)"
    press ctrl+c
    wait_for 10 "the message text" clipboard_is_not "(nothing copied)"
    clipboard | grep -qx "Keine MP3-Dateien gefunden" || fail "the box says: $(clipboard)"
    clipboard | grep -q " - Fehler #1002$" || fail "the box caption is: $(clipboard)"
    press Return
    expect_exit
    expect_listing "notes.txt" "folder.mp3"
    expect_unchanged "notes.txt"
    ;;

  folder_argument | file_argument)
    # Started elsewhere, with the folder (or one of its MP3 files) as the
    # argument: the program works in that folder, as if started there.
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/01 - Zugabe.mp3" audio
    mkdir -p "$work/elsewhere"
    write_mp3 "$work/elsewhere/02 - woanders.mp3" audio
    start_in=$work/elsewhere
    if [ "$scenario" = folder_argument ]; then
      start_program "$dir"
    else
      start_program "$dir/01 - Zugabe.mp3"
    fi
    rename_zugabe
    expect_listing "EN  Zugabe.MP" "EN  Beatles -- Let It Be - live.MP"
    [ "$(cd "$work/elsewhere" && ls)" = "02 - woanders.mp3" ] || fail "the start directory changed"
    ;;

  command_line)
    # --help and --version answer on standard output; a call the program
    # refuses opens no window, changes nothing, and exits with status 2 and
    # the reason and the usage on standard error; without an X display the
    # program exits with status 1 (as its man page says).
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/notes.txt" audio
    mkdir "$dir/Album"
    remember_files
    run_cli() {
      local status=0
      (cd "$dir" && timeout 20 "$MP3TIDY" "$@") >"$work/out" 2>"$work/err" || status=$?
      echo "$status"
    }
    [ "$(run_cli --help)" = 0 ] || fail "--help did not exit 0"
    head -n1 "$work/out" | grep -q "^Aufruf: mp3tidy" || fail "--help printed: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "--help wrote to standard error"
    for option in --version -V; do
      [ "$(run_cli "$option")" = 0 ] || fail "$option did not exit 0"
      sed -n 1p "$work/out" | grep -qx "mp3tidy ${MP3TIDY_VERSION:-[0-9.]*}" && [ "$(wc -l <"$work/out")" = 2 ] &&
        grep -q "^Lizenz: MIT, " "$work/out" || fail "$option printed: $(cat "$work/out")"
    done
    for call in "--bunt" "Album|$beatles" "Nirgends" "notes.txt" "--choose-folder|Album|Album"; do
      IFS='|' read -r -a words <<<"$call"
      status=$(run_cli "${words[@]}")
      [ "$status" = 2 ] || fail "«${words[*]}» ended with status $status"
      [ ! -s "$work/out" ] || fail "«${words[*]}» wrote to standard output"
      head -n1 "$work/err" | grep -q "^mp3tidy: " || fail "«${words[*]}» gave no reason: $(cat "$work/err")"
      grep -q "^Aufruf: mp3tidy" "$work/err" || fail "«${words[*]}» printed no usage"
    done
    if timeout 2 xdotool search --onlyvisible --name "$caption" >/dev/null 2>&1; then fail "a window opened"; fi
    # Without an X display: status 1 and the reason, nothing changed.
    status=0
    (cd "$dir" && env -u DISPLAY timeout 20 "$MP3TIDY") >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] || fail "without a display the program ended with status $status"
    grep -qx "mp3tidy: Kein X-Display: DISPLAY ist nicht gesetzt. Es wurde nichts geändert." "$work/err" ||
      fail "without a display the program said: $(cat "$work/err")"
    # An X display named that cannot be reached: the same, with its name.
    status=0
    (cd "$dir" && DISPLAY=:9999 timeout 20 "$MP3TIDY") >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] || fail "with an unreachable display the program ended with status $status"
    grep -qx 'mp3tidy: Das X-Display ":9999" ist nicht erreichbar. Es wurde nichts geändert.' "$work/err" ||
      fail "with an unreachable display the program said: $(cat "$work/err")"
    expect_listing "$beatles" "notes.txt" "Album"
    expect_unchanged "$beatles" "notes.txt"
    ;;

  desktop_entry)
    # Started as the desktop starts it on a folder: the Exec line of
    # MP3TIDY_DESKTOP_ENTRY (the group MP3TIDY_DESKTOP_GROUP, by default the
    # entry itself; a Dolphin service menu's action or a Nemo action) on a
    # folder whose name holds a blank, with the field codes expanded as the
    # file manager expands them, run from the home folder, the program found
    # on the PATH beside MP3TIDY.
    : "${MP3TIDY_DESKTOP_ENTRY:?set MP3TIDY_DESKTOP_ENTRY to the desktop entry}"
    dir="$work/Alte Platten"
    mkdir -p "$dir"
    write_mp3 "$dir/$beatles" audio
    write_mp3 "$dir/01 - Zugabe.mp3" audio
    mkdir -p "$work/home"
    command=()
    while IFS= read -r -d '' word; do command+=("$word"); done < <(
      python3 "$(dirname "$0")/../../tools/desktop_actions.py" argv "$MP3TIDY_DESKTOP_ENTRY" \
        "${MP3TIDY_DESKTOP_GROUP:-Desktop Entry}" "$dir")
    [ "${command[0]}" = mp3tidy ] || fail "the Exec line starts «${command[0]}»"
    (cd "$work/home" && PATH="$(dirname "$MP3TIDY"):$PATH" exec "${command[@]}") >"$work/program.log" 2>&1 &
    app_pid=$!
    window=$(find_window "$caption")
    focus_window "$window"
    expect_field 16 "01 - Zugabe.mp3"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 68; press space        # Dateityp ändern in 'MP': off
    focus_control 69; press space        # ID3-Tag löschen: off
    expect_field 17 "EN  Zugabe.mp3"
    screenshot
    press Return
    expect_exit
    expect_listing "EN  Zugabe.mp3" "EN  Beatles -- Let It Be - live.mp3"
    [ -z "$(ls -A "$work/home")" ] || fail "files appeared in the home folder"
    ;;

  choose_folder | choose_folder_cancel)
    # Started from the menu: --choose-folder without a folder asks for one
    # first. The dialog opens on the folder the program starts in. Where GTK
    # is there FLTK shows GTK's dialog; this test asks FLTK (through its
    # per-user options) for its own chooser, which is driven the same way on
    # every machine, and in a sanitizer build too: the folder's name typed,
    # Enter opens it, Enter takes it. Escape cancels: the program ends
    # quietly.
    write_mp3 "$dir/01 - Zugabe.mp3" audio
    remember_files
    mkdir -p "$work/home"
    mkdir -p "$work/home/.fltk/fltk.org"
    printf '; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:0\n' \
      >"$work/home/.fltk/fltk.org/fltk.prefs"
    (cd "$work" && HOME=$work/home exec "$MP3TIDY" --choose-folder) >"$work/program.log" 2>&1 &
    app_pid=$!
    chooser=$(find_window "Ordner mit MP3-Dateien")
    focus_window "$chooser"
    sleep 0.5
    screenshot
    if [ "$scenario" = choose_folder_cancel ]; then
      press Escape
      expect_exit
      if xdotool search --onlyvisible --name "$caption" >/dev/null 2>&1; then fail "the main window opened"; fi
      expect_listing "01 - Zugabe.mp3"
      expect_unchanged "01 - Zugabe.mp3"
    else
      xdotool type --delay 30 "files"
      press Return
      sleep 0.5
      press Return
      rename_zugabe
      expect_listing "EN  Zugabe.MP"
    fi
    ;;

  own_folder)
    # Started without a folder in the folder that holds the program: with an
    # MP3 file there, the program works there as anywhere else; without one
    # (where the program was unpacked), it asks for the folder first, as
    # --choose-folder does. The chooser is FLTK's own, as above.
    own=$work/unpacked
    mkdir -p "$own" "$work/home/.fltk/fltk.org"
    printf '; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:0\n' \
      >"$work/home/.fltk/fltk.org/fltk.prefs"
    cp "$MP3TIDY" "$own/mp3tidy"
    printf 'notes' >"$own/README.txt"
    write_mp3 "$own/02 - hier.mp3" audio
    write_mp3 "$dir/01 - Zugabe.mp3" audio
    (cd "$own" && HOME=$work/home exec ./mp3tidy) >"$work/program.log" 2>&1 &
    app_pid=$!
    window=$(find_window "$caption")
    focus_window "$window"
    expect_field 16 "02 - hier.mp3"
    press Escape
    expect_exit
    focus_at=0  # the next window starts with the focus on its first control
    rm "$own/02 - hier.mp3"
    (cd "$own" && HOME=$work/home exec ./mp3tidy) >"$work/program.log" 2>&1 &
    app_pid=$!
    chooser=$(find_window "Ordner mit MP3-Dateien")
    focus_window "$chooser"
    sleep 0.5
    screenshot
    # The chooser starts in the program's folder; the files are beside it.
    xdotool type --delay 30 "../files"
    press Return
    sleep 0.5
    press Return
    rename_zugabe
    expect_listing "EN  Zugabe.MP"
    [ "$(cd "$own" && ls | LC_ALL=C sort | tr '\n' ' ')" = "README.txt mp3tidy " ] || fail "the program's folder changed"
    ;;

  hidpi)
    # A desktop at 200 % loads "Xft.dpi: 192" into the X resources: the
    # window comes up twice as wide and high as at 96 dpi (within 5 %), its
    # emblem (23 x 12 pixels at 96 dpi) is drawn at 46 x 24 from its own
    # drawing, and the window works as before.
    write_mp3 "$dir/$beatles" audio
    start_program
    window=$(find_window "$caption")
    eval "$(xdotool getwindowgeometry --shell "$window")"
    width_96=$WIDTH height_96=$HEIGHT
    focus_window "$window"
    press Escape
    expect_exit
    echo "Xft.dpi: 192" | xrdb -nocpp -merge
    start_program
    window=$(find_window "$caption")
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window at 96 dpi: ${width_96}x${height_96}, at 192 dpi: ${WIDTH}x${HEIGHT}"
    for pair in "$WIDTH $width_96" "$HEIGHT $height_96"; do
      read -r big small <<<"$pair"
      [ $((100 * big)) -ge $((190 * small)) ] && [ $((100 * big)) -le $((210 * small)) ] ||
        fail "the 192-dpi window is ${WIDTH}x${HEIGHT}, the 96-dpi one ${width_96}x${height_96}"
    done
    # The emblem: all but the frame's background between the date label's
    # text and the date field (dialog units 90 to 124 across, 14 to 34 down).
    sleep 0.5
    import -window "$window" "$work/hidpi.png" 2>/dev/null
    read -r orb_w orb_h < <(convert "$work/hidpi.png" \
      -crop "$((34 * WIDTH / 500))x$((20 * HEIGHT / 305))+$((90 * WIDTH / 500))+$((14 * HEIGHT / 305))" +repage \
      -fuzz 3% -trim -format '%w %h\n' info:)
    echo "emblem at 192 dpi: ${orb_w}x${orb_h}"
    [ $((orb_w - 46)) -le 1 ] && [ $((46 - orb_w)) -le 1 ] && [ $((orb_h - 24)) -le 1 ] && [ $((24 - orb_h)) -le 1 ] ||
      fail "the emblem is ${orb_w}x${orb_h} at 192 dpi, not 46x24"
    focus_window "$window"
    focus_control 53; press space        # EN  Englisch allg.
    focus_control 68; press space        # Dateityp ändern in 'MP': off
    focus_control 69; press space        # ID3-Tag löschen: off
    expect_field 17 "EN  Beatles -- Let It Be - live.mp3"
    import -window "$window" "$shots/hidpi-window.png" 2>/dev/null || true
    press Return
    expect_exit
    expect_listing "EN  Beatles -- Let It Be - live.mp3"
    ;;

  layout)
    # Every text of the window fits its control at 100, 150 and 200 %
    # (the test builds the real window and measures each text in it).
    : "${MP3TIDY_LAYOUT_TEST:?set MP3TIDY_LAYOUT_TEST to the layout test}"
    for dpi in 96 144 192; do
      echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
      "$MP3TIDY_LAYOUT_TEST" >"$work/layout.log" 2>&1 || {
        grep -E "^/|needs|scrolls" "$work/layout.log" >&2 || cat "$work/layout.log" >&2
        fail "texts do not fit their controls at $dpi dpi"
      }
      echo "layout at $dpi dpi: every text fits"
    done
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

echo "ok [$scenario]"
