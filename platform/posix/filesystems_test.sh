#!/usr/bin/env bash
# The file systems people keep music on, mounted from small images: exFAT
# (exfat-fuse on a loop device) and NTFS (ntfs-3g on a loop device). FAT is
# not among them: the kernel here has no vfat, and fusefat hangs in the
# middle of these runs. On each it prints what the file system offers, then runs the
# folder runs of filesystem_runs_test there, natively and, where a Windows
# build and Wine are at hand, the Windows build under Wine. Everything it
# mounts is unmounted and detached again, also on failure.
#
# Usage: filesystems_test.sh RUNS_TEST [WINDOWS_RUNS_TEST]
# Exits 77 (skipped) where mounting is not allowed (not root, no loop device
# or no FUSE).
set -uo pipefail

runs_test=${1:?usage: $0 RUNS_TEST [WINDOWS_RUNS_TEST]}
windows_runs_test=${2:-}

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
run_on() {
  local name=$1 dir=$2
  echo "== $name"
  probe "$dir"
  if ! TMPDIR=$dir timeout 300 "$runs_test" --gtest_brief=1; then
    echo "FAIL: the folder runs on $name" >&2
    failed=1
  fi
  if [ -n "$windows_runs_test" ] && [ -x "$windows_runs_test" ]; then
    local wine
    wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine || true)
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

mounted() {
  mkdir -p "$2"
  mounts+=("$2")
  "${@:3}" || { echo "FAIL: cannot mount $1" >&2; failed=1; return 1; }
}

if command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null; then
  truncate -s 16M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" >/dev/null
  attach "$work/exfat.img" &&
    mounted exFAT "$work/exfat" mount.exfat-fuse "$loop" "$work/exfat" && run_on exFAT "$work/exfat"
else
  echo "exFAT: exfatprogs or exfat-fuse missing, not tried"
fi

if command -v mkfs.ntfs >/dev/null && command -v ntfs-3g >/dev/null; then
  truncate -s 16M "$work/ntfs.img" && mkfs.ntfs -F -Q "$work/ntfs.img" >/dev/null 2>&1
  attach "$work/ntfs.img" &&
    mounted NTFS "$work/ntfs" ntfs-3g "$loop" "$work/ntfs" && run_on NTFS "$work/ntfs"
else
  echo "NTFS: ntfs-3g missing, not tried"
fi

exit "$failed"
