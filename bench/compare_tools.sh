#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Strips the tag corpus of tags/make_corpus.py with mp3tidy's stripper and with
# the tools people use to remove tags, and prints the side-by-side table:
# files whose audio decodes (mpg123) to the encoder's samples, files that are
# byte for byte the untagged encoder output, files with tag blocks left,
# failures (the tool exited with an error or wrote nothing), and the wall
# time of all its runs (one run per file, as a shell loop would do it).
# Usage: bench/compare_tools.sh [STRIP_TAGS_TOOL]
# Needs the packages of tools/install-deps.sh test (ffmpeg, id3v2, eyed3,
# kid3-cli, python3-mutagen for mid3v2, lame, sox, mpg123).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$root/build/release/tags/strip_tags_tool}")
[ -x "$tool" ] || { echo "no strip_tags_tool at $tool: build the target strip_tags_tool first" >&2; exit 2; }
revision=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)

exec /usr/bin/python3 - "$root/tags" "$tool" "$revision" <<'EOF'
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

tags_dir, tool, revision = sys.argv[1:4]
sys.path.insert(0, tags_dir)
import make_corpus  # noqa: E402


def first_line(*args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.stdout.decode(errors="replace").strip().splitlines()[0]


# Each tool: how it strips one file in place (name) or into out, its version.
TOOLS = [
    ("mp3tidy", lambda name, out: [tool, name, out], f"git {revision}"),
    ("id3v2 -D", lambda name, out: ["id3v2", "-D", name], first_line("id3v2", "--version")),
    ("mid3v2 --delete-all", lambda name, out: ["mid3v2", "--delete-all", name],
     first_line("mid3v2", "--version") + " (mutagen " + make_corpus.mutagen_version() + ")"),
    ("eyeD3 --remove-all", lambda name, out: ["eyeD3", "--quiet", "--remove-all", name],
     "eyeD3 " + first_line("eyeD3", "--version")),
    ("kid3-cli remove 1, 2, 3", lambda name, out: ["kid3-cli", "-c", "remove 1", "-c", "remove 2", "-c",
                                                   "remove 3", name],
     " ".join(first_line("kid3-cli", "--help").split()[:2])),
    ("ffmpeg -map_metadata -1 -c copy", lambda name, out: ["ffmpeg", "-v", "error", "-y", "-i", name,
                                                           "-map_metadata", "-1", "-c", "copy", out],
     "ffmpeg " + first_line("ffmpeg", "-version").split()[2]),
]

with tempfile.TemporaryDirectory(prefix="mp3tidy-compare-") as work:
    corpus = os.path.join(work, "corpus")
    manifest = make_corpus.make_corpus(corpus)
    references = {}
    for _, ref, _ in manifest:
        if ref not in references:
            path = os.path.join(corpus, "ref", ref)
            references[ref] = (make_corpus.read(path), make_corpus.decode(path))
    rows = []
    for label, command, version in TOOLS:
        place = os.path.join(work, "run")
        shutil.copytree(os.path.join(corpus, "in"), place)
        status = {}
        start = time.monotonic()
        for name, _, _ in manifest:
            out = "out_" + name
            status[name] = subprocess.run(command(name, out), cwd=place, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        seconds = time.monotonic() - start
        intact = identical = left = failed = 0
        for name, ref, _ in manifest:
            out = os.path.join(place, "out_" + name)
            result = out if os.path.exists(out) else os.path.join(place, name)
            if status[name] != 0 or not os.path.exists(result) or os.path.getsize(result) == 0:
                failed += 1
                continue
            data = make_corpus.read(result)
            reference, samples = references[ref]
            identical += data == reference
            left += bool(make_corpus.tags_left(data))
            decoded = subprocess.run(["mpg123", "--quiet", "--stdout", result], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
            intact += decoded.returncode == 0 and decoded.stdout == samples
        rows.append((label, version, intact, identical, left, failed, seconds))
        shutil.rmtree(place)

total = len(manifest)
print(f"Tag corpus of tags/make_corpus.py: {total} files ({sum(s == 'untagged' for _, _, s in manifest)} of them "
      f"untagged), {datetime.date.today().isoformat()}")
print()
print("| tool | version | audio intact | byte-identical | tags left | failures | time |")
print("|---|---|---|---|---|---|---|")
for label, version, intact, identical, left, failed, seconds in rows:
    print(f"| `{label}` | {version} | {intact}/{total} | {identical}/{total} | {left} | {failed} | {seconds:.2f} s |")
EOF
