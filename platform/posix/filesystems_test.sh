#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The file systems people keep music on, mounted from small images: exFAT
# (exfat-fuse on a loop device) and NTFS (ntfs-3g on a loop device). FAT is
# not among them: the kernel here has no vfat, and fusefat hangs in the
# middle of these runs. On each it prints what the file system offers, then runs the
# folder runs of filesystem_runs_test there, natively and, where a Windows
# build and Wine are at hand, the Windows build under Wine; then the
# command-line program's journal on that file system: a tag-free copy under
# a name that differs only in case, taken back; renames taken back after
# the file system was unmounted and mounted again; and a journal planted in
# a state folder there. Everything it mounts is unmounted and detached
# again, also on failure.
#
# Usage: filesystems_test.sh RUNS_TEST [WINDOWS_RUNS_TEST [CLI [WINDOWS_CLI]]]
# Exits 77 (skipped) where mounting is not allowed (not root, no loop device
# or no FUSE).
set -uo pipefail

runs_test=${1:?usage: $0 RUNS_TEST [WINDOWS_RUNS_TEST [CLI [WINDOWS_CLI]]]}
windows_runs_test=${2:-}
# The programs are run from inside the file systems: absolute paths.
cli=${3:+$(realpath "$3")}
windows_cli=${4:+$(realpath -m "$4")}

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "mounting file system images needs root"
[ -e /dev/fuse ] || skip "no /dev/fuse"
losetup -f >/dev/null 2>&1 || skip "no free loop device"

work=$(mktemp -d)
mounts=()
loops=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || fusermount -u "$m" 2>/dev/null; done
  # A FUSE daemon may hold its device for a moment after the unmount.
  for l in "${loops[@]}"; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do losetup -d "$l" 2>/dev/null && break; sleep 0.3; done
  done
  rm -rf "$work"
}
trap cleanup EXIT

# What a file system offers, as the program's calls see it.
probe() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, errno, os, sys
libc = ctypes.CDLL(None, use_errno=True)
os.chdir(sys.argv[1])
def outcome(call):
    try:
        call()
        return "yes"
    except OSError as e:
        return "no (%s)" % errno.errorcode.get(e.errno, e.errno)
def renameat2(flags):
    open("p1", "w").close(); open("p2", "w").close()
    try:
        if libc.renameat2(-100, b"p1", -100, b"p3" if flags == 1 else b"p2", flags) != 0:
            e = ctypes.get_errno(); raise OSError(e, os.strerror(e))
    finally:
        for n in ("p1", "p2", "p3"):
            if os.path.exists(n): os.unlink(n)
def link():
    open("p1", "w").close()
    try: os.link("p1", "p2")
    finally:
        for n in ("p1", "p2"):
            if os.path.lexists(n): os.unlink(n)
def tmpfile():
    os.close(os.open(".", os.O_TMPFILE | os.O_WRONLY, 0o600))
open("probe", "w").close()
folds = os.path.exists("PROBE")
os.unlink("probe")
print("  no-replace rename: %s; exchange: %s; hard links: %s; O_TMPFILE: %s; case: %s" % (
    outcome(lambda: renameat2(1)), outcome(lambda: renameat2(2)), outcome(link), outcome(tmpfile),
    "insensitive" if folds else "sensitive"))
PY
}

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# An MP3 file: an ID3v2 tag of 100 bytes and five MPEG frames.
mp3() {
  /usr/bin/python3 -c '
import sys
tag = b"ID3\x03\x00\x00\x00\x00\x00\x64" + bytes(100)
frame = b"\xff\xfb\x90\x64" + bytes(413)
open(sys.argv[1], "wb").write(tag + frame * 5)' "$1"
}

# The command-line program's journal on the file system at $2 (named $1);
# $3 is a command that unmounts and mounts it again.
cli_cases() {
  local name=$1 dir=$2 remount=$3
  [ -n "$cli" ] && [ -x "$cli" ] || return 0
  local work="$dir/cli" state
  state=$(mktemp -d)
  rm -rf "$work" && mkdir "$work" || { fail "$name: no folder for the command-line cases"; return; }
  # A tag-free copy whose new name is the old one but for case: on a file
  # system that ignores case it is the file itself, rewritten; undo keeps it.
  mp3 "$work/beatles -- let it be.mp3"
  (cd "$work" && XDG_STATE_HOME=$state "$cli" -t --no-mp --apply --no-progress >/dev/null 2>&1) ||
    fail "$name: the case-only copy was not made"
  (cd "$work" && XDG_STATE_HOME=$state "$cli" --undo --apply --no-progress >/dev/null 2>&1)
  # Where case counts, the copy was a new file, and undo took it away.
  local size=2195
  touch "$work/probe" && [ -e "$work/PROBE" ] && size=2085
  rm -f "$work/probe"
  [ "$(ls "$work" | wc -l)" -eq 1 ] && [ "$(stat -c %s "$work"/*)" -eq "$size" ] ||
    fail "$name: after undo of a case-only copy the folder holds: $(ls -l "$work")"
  # Renames, one of them of case only, taken back after a remount: file
  # numbers are made up anew there, the names and stamps still tell.
  rm -rf "$work" && mkdir "$work"
  for n in "abc - def" "ghi - jkl" "beatles -- let it be"; do echo "$n" >"$work/$n.mp3"; done
  (cd "$work" && XDG_STATE_HOME=$state "$cli" --no-mp --apply --no-progress >/dev/null 2>&1) ||
    fail "$name: the renames were not made"
  $remount || { fail "$name: cannot mount again"; return; }
  local undone
  undone=$(cd "$work" && XDG_STATE_HOME=$state "$cli" --undo --apply --no-progress 2>&1)
  [ "$(cd "$work" && ls | sort | tr '\n' '|')" = "abc - def.mp3|beatles -- let it be.mp3|ghi - jkl.mp3|" ] ||
    fail "$name: undo after a remount did not take every rename back: $undone"
  # A state folder on a file system without owners is writable by all: a
  # journal planted there is never used, and no run journals into it.
  mkdir -p "$dir/state/mp3tidy"
  cp "$state"/mp3tidy/journal-*.txt "$dir/state/mp3tidy/" 2>/dev/null
  local status=0
  (cd "$work" && XDG_STATE_HOME=$dir/state "$cli" --undo --apply >/dev/null 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "$name: a journal in a state folder others may write was used (status $status)"
  status=0
  (cd "$work" && XDG_STATE_HOME=$dir/state "$cli" --apply >/dev/null 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "$name: a run journalled into a state folder others may write (status $status)"
  rm -rf "$work" "$dir/state" "$state"
  # The same copy under Wine: the Windows program's own checks.
  if [ -n "$windows_cli" ] && [ -x "$windows_cli" ] && [ -n "${wine:-}" ]; then
    mkdir "$work" && mp3 "$work/beatles -- let it be.mp3"
    local appdata
    appdata=$(mktemp -d)
    (cd "$work" && LOCALAPPDATA="Z:${appdata//\//\\}" WINEDEBUG=-all "$wine" "$windows_cli" -t --no-mp --apply \
      --no-progress >/dev/null 2>&1 </dev/null)
    (cd "$work" && LOCALAPPDATA="Z:${appdata//\//\\}" WINEDEBUG=-all "$wine" "$windows_cli" --undo --apply \
      --no-progress >/dev/null 2>&1 </dev/null)
    [ "$(ls "$work" | wc -l)" -eq 1 ] || fail "$name: under Wine, undo of a case-only copy left $(ls "$work")"
    rm -rf "$work" "$appdata"
  fi
}

wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine || true)

run_on() {
  local name=$1 dir=$2
  echo "== $name"
  probe "$dir"
  if ! TMPDIR=$dir timeout 300 "$runs_test" --gtest_brief=1; then
    echo "FAIL: the folder runs on $name" >&2
    failed=1
  fi
  if [ -n "$windows_runs_test" ] && [ -x "$windows_runs_test" ]; then
    if [ -n "$wine" ]; then
      local windows_dir="Z:${dir//\//\\}"
      if ! TMP=$windows_dir TEMP=$windows_dir WINEDEBUG=-all timeout 300 "$wine" "$windows_runs_test" --gtest_brief=1; then
        echo "FAIL: the Windows folder runs on $name" >&2
        failed=1
      fi
    fi
  fi
}

# Attaches an image to a free loop device, named in $loop.
attach() {
  loop=$(losetup -f --show "$1") || return 1
  loops+=("$loop")
}

# Unmounts $1 and mounts it again with the rest of the line.
remount() {
  local dir=$1
  shift
  umount "$dir" 2>/dev/null || fusermount -u "$dir" || return 1
  "$@"
}

mounted() {
  mkdir -p "$2"
  mounts+=("$2")
  "${@:3}" || { echo "FAIL: cannot mount $1" >&2; failed=1; return 1; }
}

if command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null; then
  truncate -s 16M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" >/dev/null
  attach "$work/exfat.img" &&
    mounted exFAT "$work/exfat" mount.exfat-fuse "$loop" "$work/exfat" && run_on exFAT "$work/exfat" &&
    cli_cases exFAT "$work/exfat" "remount $work/exfat mount.exfat-fuse $loop $work/exfat"
else
  echo "exFAT: exfatprogs or exfat-fuse missing, not tried"
fi

if command -v mkfs.ntfs >/dev/null && command -v ntfs-3g >/dev/null; then
  truncate -s 16M "$work/ntfs.img" && mkfs.ntfs -F -Q "$work/ntfs.img" >/dev/null 2>&1
  attach "$work/ntfs.img" &&
    mounted NTFS "$work/ntfs" ntfs-3g "$loop" "$work/ntfs" && run_on NTFS "$work/ntfs" &&
    cli_cases NTFS "$work/ntfs" "remount $work/ntfs ntfs-3g $loop $work/ntfs"
else
  echo "NTFS: ntfs-3g missing, not tried"
fi

exit "$failed"
