#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end tests of mp3tidy.exe under Wine: the program runs in a private
# Xvfb display, in a directory of sample files, and is driven like a user
# would drive it, with xdotool (mouse, keys) and xclip (clipboard).
#
# Usage: wine_e2e_test.sh boot WORK
#        wine_e2e_test.sh SCENARIO WORK PROGRAM
#   WORK     a directory of the build tree (Wine prefix, screenshots, runs)
#   PROGRAM  mp3tidy.exe
#   SCENARIO rename | escape | close | delete-tag | empty | folder-argument |
#            own-folder | bad-call | refused-run | hidpi | layout (PROGRAM: the main window's
#            layout test) | explorer-menu | explorer-background (PROGRAM: a
#            helper that runs Explorer's menu entry of a folder,
#            packaging/windows/explorer_verb.cc; mp3tidy installed by the MSI)
#            | start-menu (PROGRAM: the Start-menu entry, a .lnk file)
#
# Where Wine differs from Windows:
# - Xvfb runs no window manager, so the window has no caption bar and no close
#   box to click. Alt+F4 makes Wine (as Windows) send the window the same
#   system close command (SC_CLOSE) that the close box sends.
# - Wine's message box cannot copy its text with Ctrl+C as Windows' can, so
#   the error box is checked by its caption, and its text on the screenshot.
# - Debian's Wine does not find its own fonts (fonts-wine): it draws "MS Sans
#   Serif" with a substitute of other widths (DejaVu Sans), which the window
#   takes a half point smaller. The layout scenario measures both faces.
# - Wine takes the display's DPI from the registry (HKCU\Control Panel\
#   Desktop\LogPixels) when its server starts; it has one DPI for every
#   monitor, so a move between monitors is tested in win32_window_test.
# - Without a window manager Wine waits about two seconds for every window it
#   destroys, so each run ends that much later than on Windows.
# - Wine takes the user's locale from the Unix environment; the long date is
#   in English unless a German locale is installed and set.
set -euo pipefail

scenario=$1
work=$(mkdir -p "$2" && cd "$2" && pwd)
program=${3:+$(realpath "$3")}

export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
wineserver=$(command -v /usr/lib/wine/wineserver64 || command -v wineserver)

fail() {
  echo "FAIL ($scenario): $*" >&2
  exit 1
}

# Polls a command until it succeeds; fails after the given seconds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.2
  done
}

if [ "$scenario" = boot ]; then
  # Creating a prefix takes a while; done once, before the scenarios.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w
  fi
  [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot did not create $WINEPREFIX"
  exit 0
fi

[ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix; run the boot step first"
[ -n "$program" ] && [ -f "$program" ] || fail "no program given"

run="$work/run-$scenario"
rm -rf "$run"
mkdir -p "$run/files"
cd "$run/files"

xvfb_pid=""
program_pid=""
copied_fonts=()
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  # The prefix is shared by the scenarios: its DPI and fonts as before.
  if [ "$scenario" = hidpi ] || [ "$scenario" = layout ]; then
    "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
    "$wineserver" -k 2>/dev/null || true
  fi
  [ ${#copied_fonts[@]} -eq 0 ] || rm -f "${copied_fonts[@]}"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A display of our own; Xvfb picks a free number and reports it. The DPI
# scenarios need the room of a 4K monitor.
screen=1280x1024x24
case "$scenario" in hidpi | layout) screen=3840x2160x24 ;; esac
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 "$screen" -nolisten tcp >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <&"$display_fd" || fail "Xvfb did not start"
exec {display_fd}>&-
export DISPLAY=":$display_number"

# ---- fixtures -------------------------------------------------------------

# An MP3-like file: an ID3v2 block, frames of MPEG-1 Layer III (0xFF 0xFB)
# and an ID3v1 block; the tag-free copy is exactly the frames.
make_tagged_mp3() {
  python3 - "$1" "$2" <<'EOF'
import sys
name, frames_name = sys.argv[1], sys.argv[2]
frame = b"\xff\xfb\x90\x00" + bytes(413)
frames = frame * 10
body = b"TIT2" + (9).to_bytes(4, "big") + b"\x00\x00" + b"\x00Waterloo"
size = len(body) + 20
id3v2 = b"ID3\x03\x00\x00" + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
id3v2 += body + bytes(20)
id3v1 = b"TAG" + b"Waterloo".ljust(30, b"\x00") + b"ABBA".ljust(30, b"\x00") + bytes(30) + b"1974" + bytes(30) + b"\x0c"
open(name, "wb").write(id3v2 + frames + id3v1)
open(frames_name, "wb").write(frames)
EOF
}

# Names and checksums of the files, to compare before and after.
snapshot() { (cd "$run/files" && find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
  printf '%s %s\n' "$(md5sum <"$f" | cut -c1-32)" "$f"; done); }

# ---- driving the program --------------------------------------------------

start_program() {
  "$wine" "$program" "$@" >"$run/program.log" 2>&1 &
  program_pid=$!
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

wait_program_end() {
  wait_for 60 "the program to end" program_ended
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq "${1:-0}" ] || fail "the program ended with status $status"
}

# The Windows spelling of a Unix path: Wine's drive Z: is the root.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

wait_main_window() {
  wait_for 60 "the main window" find_window "MP3  -  Dateien umbenennen"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  # Let the start-up pumps draw the window and put the first name up.
  sleep 1
}

# Clicks the middle of the control at x y w h in dialog units: the window is
# 500 x 305 units, and without a window manager its X window is exactly the
# client area.
click_du() {
  local x=$1 y=$2 w=$3 h=$4
  xdotool mousemove $((win_x + (2 * x + w) * win_w / 1000)) $((win_y + (2 * y + h) * win_h / 610)) click 1
  sleep 0.3
}

# Field 16 (old name), 17 (new name) and the artist box, as in the window.
click_old_name() { click_du 125 229 365 12; }
click_new_name() { click_du 125 244 365 12; }
click_artist() { click_du 125 114 365 12; }
click_category_en() { click_du 312 55 100 10; }
click_type_mp() { click_du 12 195 100 10; }
click_delete_tag() { click_du 112 195 70 10; }

# The text of a text box, copied by the keyboard as a user would.
read_field() {
  "click_$1"
  printf '' | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
}

field_is() {
  local got
  got=$(read_field "$1")
  last_read=$got
  [ "$got" = "$2" ]
}

new_name_shown() {
  last_read=$(read_field new_name)
  [ -n "$last_read" ] && [ "$last_read" != "abba - waterloo.mp3" ]
}

expect_field() {
  last_read=""
  local deadline=$((SECONDS + 30))
  until field_is "$1" "$2"; do
    [ $SECONDS -lt $deadline ] || fail "$1 shows '$last_read', expected '$2'"
  done
}

screenshot() {
  import -window root "$work/$1.full.png" &&
    convert "$work/$1.full.png" -crop "${2}x${3}+${4}+${5}" +repage "$work/$1.png" &&
    rm -f "$work/$1.full.png" || echo "note: no screenshot $1" >&2
}

# The display's DPI for the programs started from now on.
# A wineserver that is still going down can make `reg add` fail now and
# then: it is tried again, three times in all.
set_dpi() {
  local attempt
  for attempt in 1 2 3; do
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    if "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; then
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
      return 0
    fi
    sleep 1
  done
  fail "cannot set the DPI to $1"
}

# Whether $1 is $2 times $3, within 5 %.
follows_scale() { [ $((100 * $1)) -ge $((95 * $2 * $3)) ] && [ $((100 * $1)) -le $((105 * $2 * $3)) ]; }

# ---- scenarios --------------------------------------------------------------

case "$scenario" in
  rename)
    # Preview, a category, an artist with an umlaut, Enter renames.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    printf 'abba' >"abba - waterloo.mp3"
    start_program
    wait_main_window
    screenshot mp3tidy-window "$win_w" "$win_h" "$win_x" "$win_y"
    expect_field old_name "03 - the beatles - let it be (live).mp3"
    click_type_mp
    click_delete_tag
    click_category_en
    expect_field new_name "EN  Beatles -- Let It Be - live.mp3"
    # The umlaut goes in through the clipboard, as UTF-8 from X.
    printf 'M\xc3\xbcller' | xclip -selection clipboard
    click_artist
    xdotool key --clearmodifiers ctrl+v
    sleep 0.5
    beatles_new="EN  M"$'\xc3\xbc'"ller -- Beatles -- Let It Be - live.mp3"
    abba_new="EN  M"$'\xc3\xbc'"ller -- ABBA -- Waterloo.mp3"
    expect_field new_name "$beatles_new"
    click_artist
    xdotool key Return
    wait_program_end
    [ "$(ls | LC_ALL=C sort)" = "$(printf '%s\n' "$abba_new" "$beatles_new" | LC_ALL=C sort)" ] || fail "after the rename: $(ls)"
    [ "$(cat "$beatles_new")" = beatles ] && [ "$(cat "$abba_new")" = abba ] || fail "contents moved between files"
    ;;
  escape | close)
    # Escape, or the system close command: no file is touched.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    printf 'abba' >"abba - waterloo.mp3"
    make_tagged_mp3 "tagged.mp3" "$run/frames"
    before=$(snapshot)
    start_program
    wait_main_window
    click_category_en
    click_artist
    if [ "$scenario" = escape ]; then
      xdotool key Escape
    else
      xdotool key --clearmodifiers alt+F4
    fi
    wait_program_end
    [ "$(snapshot)" = "$before" ] || fail "files changed: $(ls)"
    ;;
  delete-tag)
    # "ID3-Tag löschen" on (as at start): a tag-free copy under the new name.
    make_tagged_mp3 "abba - waterloo.mp3" "$run/frames"
    before=$(snapshot)
    start_program
    wait_main_window
    expect_field old_name "abba - waterloo.mp3"
    wait_for 30 "a new name in the preview" new_name_shown
    preview=$last_read
    xdotool key Return
    wait_program_end
    [ -f "$preview" ] || fail "no copy named '$preview'; have: $(ls)"
    cmp -s "$preview" "$run/frames" || fail "the copy is not exactly the audio frames"
    printf '%s\n' "$before" | grep -q ' abba - waterloo.mp3$' &&
      [ "$(snapshot | grep -v " $preview\$")" = "$before" ] || fail "the original changed or other files appeared: $(ls -a)"
    ;;
  refused-run)
    # A file whose new name another file has: the run does what it can, then
    # says what it could not do, and ends with status 1 once that is read.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    printf 'abc' >"abc - def.mp3"
    printf 'taken' >"ABC -- Def.MP"
    start_program
    wait_main_window
    click_delete_tag
    xdotool key Return
    wait_for 60 "the message box" find_window "^mp3tidy$"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 0.5
    screenshot failure-box "$WIDTH" "$HEIGHT" "$X" "$Y"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) click 1
    xdotool key Return
    wait_program_end 1
    [ "$(cat "ABC -- Def.MP")" = taken ] && [ "$(cat "abc - def.mp3")" = abc ] || fail "after the run: $(ls)"
    [ -f "BEAtles -- Let it be - live.MP" ] || fail "the other file was not renamed: $(ls)"
    ;;
  empty)
    # No MP3 file: the error box, then the program ends.
    printf 'x' >"notes.txt"
    start_program
    wait_for 60 "the error box" find_window "Fehler #1002"
    caption=$(xdotool getwindowname "$window")
    case "$caption" in
      " "?:\\*mp3tidy.exe" - Fehler #1002") ;;
      *) fail "error box caption '$caption'" ;;
    esac
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 0.5
    screenshot error-box "$WIDTH" "$HEIGHT" "$X" "$Y"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) click 1
    xdotool key Return
    wait_program_end
    [ "$(ls -A)" = notes.txt ] || fail "files appeared: $(ls -A)"
    ;;
  folder-argument)
    # Started in another folder with this folder as its argument (as when a
    # folder is dropped onto mp3tidy.exe): it works here.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    mkdir -p "$run/elsewhere"
    printf 'other' >"$run/elsewhere/other - song.mp3"
    cd "$run/elsewhere"
    start_program "$(windows_path "$run/files")"
    wait_main_window
    expect_field old_name "03 - the beatles - let it be (live).mp3"
    click_delete_tag
    click_category_en
    expect_field new_name "EN  Beatles -- Let It Be - live.MP"
    click_artist
    xdotool key Return
    wait_program_end
    [ "$(ls "$run/files")" = "EN  Beatles -- Let It Be - live.MP" ] || fail "after the rename: $(ls "$run/files")"
    [ "$(ls "$run/elsewhere")" = "other - song.mp3" ] || fail "the start folder changed: $(ls "$run/elsewhere")"
    ;;
  own-folder)
    # A double-click on mp3tidy.exe where it was unpacked: started without a
    # folder in the folder that holds it, with no MP3 file there, it asks
    # for the folder (as --choose-folder does) instead of saying that there
    # is no MP3 file; cancelling ends it quietly. With an MP3 file there, it
    # works there at once.
    cp "$program" mp3tidy.exe
    program=$run/files/mp3tidy.exe
    printf 'x' >"README.txt"
    start_program
    wait_for 60 "the folder dialog" find_window "Ordner mit MP3-Dateien"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 1
    screenshot folder-dialog "$WIDTH" "$HEIGHT" "$X" "$Y"
    if xdotool search --onlyvisible --name "Fehler #1002|Dateien umbenennen" >/dev/null 2>&1; then
      fail "a message box or the main window opened"
    fi
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key Escape
    wait_program_end
    [ "$(ls | LC_ALL=C sort | tr '\n' ' ')" = "README.txt mp3tidy.exe " ] || fail "files changed: $(ls)"
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    start_program
    wait_main_window
    expect_field old_name "03 - the beatles - let it be (live).mp3"
    xdotool key Escape
    wait_program_end
    ;;
  bad-call)
    # An unknown option: a message box with the reason and the usage, no
    # main window, nothing touched, exit status 2.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    before=$(snapshot)
    start_program --bunt
    wait_for 60 "the message box" find_window "^mp3tidy$"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 0.5
    screenshot usage-box "$WIDTH" "$HEIGHT" "$X" "$Y"
    if xdotool search --onlyvisible --name "MP3  -  Dateien umbenennen" >/dev/null 2>&1; then fail "the main window opened"; fi
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) click 1
    xdotool key Return
    wait_program_end 2
    [ "$(snapshot)" = "$before" ] || fail "files changed: $(ls)"
    ;;
  explorer-menu | explorer-background)
    # "Mit mp3tidy aufräumen" in Explorer's menu of a folder whose name
    # holds a blank (or of its empty space), started from another folder:
    # the helper runs the registered command line with the folder put in as
    # Explorer does; the program works in that folder.
    album="$run/files/Alte Platten"
    mkdir -p "$album" "$run/elsewhere"
    printf 'beatles' >"$album/03 - the beatles - let it be (live).mp3"
    cd "$run/elsewhere"
    kind=folder
    [ "$scenario" = explorer-background ] && kind=background
    start_program mp3tidy "$(windows_path "$album")" "$kind"
    wait_main_window
    expect_field old_name "03 - the beatles - let it be (live).mp3"
    click_delete_tag
    click_category_en
    expect_field new_name "EN  Beatles -- Let It Be - live.MP"
    click_artist
    xdotool key Return
    wait_program_end
    [ "$(ls "$album")" = "EN  Beatles -- Let It Be - live.MP" ] || fail "after the rename: $(ls "$album")"
    [ -z "$(ls -A "$run/elsewhere")" ] || fail "files appeared in the start folder: $(ls -A "$run/elsewhere")"
    ;;
  start-menu)
    # The Start-menu entry, opened as the shell opens a shortcut: the
    # program asks for the folder first; cancelling ends it quietly.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    before=$(snapshot)
    "$wine" start /wait /unix "$program" >"$run/program.log" 2>&1 &
    program_pid=$!
    wait_for 60 "the folder dialog" find_window "Ordner mit MP3-Dateien"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 1
    screenshot folder-dialog "$WIDTH" "$HEIGHT" "$X" "$Y"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Escape
    wait_program_end
    if xdotool search --onlyvisible --name "MP3  -  Dateien umbenennen" >/dev/null 2>&1; then fail "the main window opened"; fi
    [ "$(snapshot)" = "$before" ] || fail "files changed: $(ls)"
    ;;
  hidpi)
    # At 96, 144 and 192 dpi: the window is 1, 1.5 and 2 times its 96-dpi
    # size (within 5 %), and the emblem in the status frame (23 x 12 pixels
    # at 96 dpi) is drawn at that scale, from its own drawing.
    printf 'beatles' >"03 - the beatles - let it be (live).mp3"
    declare -A width height
    for dpi in 96 144 192; do
      set_dpi "$dpi"
      start_program
      wait_main_window
      screenshot "window-$dpi" "$win_w" "$win_h" "$win_x" "$win_y"
      # The emblem: everything but the frame's background between the date
      # label's text and the date field (dialog units 90 to 124 across, 14
      # to 34 down).
      read -r orb_w orb_h < <(convert "$work/window-$dpi.png" \
        -crop "$((34 * win_w / 500))x$((20 * win_h / 305))+$((90 * win_w / 500))+$((14 * win_h / 305))" +repage \
        -fuzz 3% -trim -format '%w %h\n' info:)
      echo "at $dpi dpi: window ${win_w}x${win_h}, emblem ${orb_w}x${orb_h}"
      xdotool key Escape
      wait_program_end
      width[$dpi]=$win_w height[$dpi]=$win_h
      # Its own size at this DPI, rounded as the window rounds it, give or
      # take the pixel its soft edge may lose.
      want_w=$(((23 * dpi + 48) / 96)) want_h=$(((12 * dpi + 48) / 96))
      [ $((orb_w - want_w)) -le 1 ] && [ $((want_w - orb_w)) -le 1 ] &&
        [ $((orb_h - want_h)) -le 1 ] && [ $((want_h - orb_h)) -le 1 ] ||
        fail "at $dpi dpi the emblem is ${orb_w}x${orb_h}, not ${want_w}x${want_h}"
    done
    # Twice the size at 144 dpi is three times the one at 96, at 192 four.
    for dpi in 144 192; do
      follows_scale $((2 * width[$dpi])) "${width[96]}" $((2 * dpi / 96)) &&
        follows_scale $((2 * height[$dpi])) "${height[96]}" $((2 * dpi / 96)) ||
        fail "at $dpi dpi the window is ${width[$dpi]}x${height[$dpi]}, at 96 dpi ${width[96]}x${height[96]}"
    done
    ;;
  layout)
    # PROGRAM is the main window's layout test: every text measured in the
    # real window, at 96, 144 and 192 dpi, in the face this Wine draws for
    # "MS Sans Serif"; and where Debian's fonts-wine is installed, once more
    # with Wine's own MS Sans Serif, a bitmap font with Windows' widths.
    run_layout() {
      "$wine" "$program" >"$run/layout.log" 2>&1 || {
        grep -E "needs|scrolls" "$run/layout.log" >&2 || cat "$run/layout.log" >&2
        fail "texts do not fit their controls at $1"
      }
      echo "layout at $1: every text fits"
    }
    for dpi in 96 144 192; do
      set_dpi "$dpi"
      run_layout "$dpi dpi"
    done
    if [ -f /usr/share/wine/fonts/sserife.fon ]; then
      fonts=$WINEPREFIX/drive_c/windows/Fonts
      for font in /usr/share/wine/fonts/*; do
        [ -e "$fonts/${font##*/}" ] && continue
        cp "$font" "$fonts/" && copied_fonts+=("$fonts/${font##*/}")
      done
      for dpi in 96 144 192; do
        set_dpi "$dpi"
        run_layout "$dpi dpi in Wine's MS Sans Serif"
      done
    else
      echo "note: fonts-wine is not installed; the window is not measured in Wine's MS Sans Serif"
    fi
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
