#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A corpus of tagged MP3 files made by Debian's encoders and taggers, each
with the untagged encoder output it must be stripped to.

    make_corpus.py DIR            writes the corpus into DIR (see below)
    make_corpus.py --check TOOL   makes it in a temporary folder, strips every
                                  file with TOOL (strip_tags_tool) and checks
                                  that each copy is byte for byte its
                                  reference and decodes (mpg123) to the same
                                  samples; exits 1 on any failure

DIR gets ref/ (the untagged encoder outputs), in/ (the tagged files) and
manifest.tsv: one line per tagged file, "in name <TAB> ref name <TAB> shape".
Untagged references are listed as inputs too (shape "untagged"): a tool
must leave them exactly as they are.

Encoders: lame (CBR, VBR, ABR, MPEG-2, MPEG-2.5, CRC, mono), ffmpeg
(libmp3lame), sox (libsox-fmt-mp3), and one lame file whose last frame
carries the text "LAME3.96" in its ancillary data, as LAME 3.96 wrote it. Taggers:
id3v2, eyeD3, mutagen, kid3-cli, ffmpeg; hand-made shapes that real files
carry: Lyrics3 v2 and v1 blocks, an ID3v2.4 tag appended at the end, ID3v2
tags whose declared size is too small (by the padding, by a UTF-16 comment),
stacked ID3v2 tags, APE tags with a large cover and with a Lyrics3 block.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

import mutagen
from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.id3 import APIC, COMM, ID3, TALB, TIT2, TPE1

TITLE, ARTIST, ALBUM = "Let It Be", "The Beatles", "Past Masters"


def run(*args, **kwargs):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs).stdout


def read(name):
    with open(name, "rb") as f:
        return f.read()


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def decode(name):
    return run("mpg123", "--quiet", "--stdout", name)


def syncsafe(n):
    return bytes((n >> s) & 0x7F for s in (21, 14, 7, 0))


_JPEG = []


def cover(size, seed):
    """A cover picture: a real JPEG (so that tools that read pictures accept
    it) followed, behind its end marker, by random bytes with frame-sync
    pairs in them, which a careless scan would take for audio."""
    if not _JPEG:
        _JPEG.append(run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=1",
                         "-frames:v", "1", "-fflags", "+bitexact", "-f", "mjpeg", "-"))
    rng = random.Random(seed)
    data = bytearray(rng.getrandbits(8) for _ in range(max(0, size - len(_JPEG[0]))))
    for at in range(100, len(data) - 4, 4096):
        data[at:at + 4] = b"\xff\xfb\x90\x64"
    return _JPEG[0] + bytes(data)


def mutagen_version():
    return mutagen.version_string


def tags_left(data):
    """Which tag blocks a file still holds."""
    left = []
    if data[:3] == b"ID3":
        left.append("ID3v2")
    if b"APETAGEX" in data:
        left.append("APE")
    if b"LYRICSBEGIN" in data:
        left.append("Lyrics3")
    if len(data) >= 128 and data[-128:-125] == b"TAG":
        left.append("ID3v1")
    if b"3DI\x04" in data[-200:]:
        left.append("ID3v2.4 footer")
    return left


# ---- Encoders: each writes an untagged reference from a WAV file ----

def lame(*options, rate=44100):
    def encode(wav, out):
        run("lame", "--quiet", *options, wav[rate], out)
    return encode


def lame_396(wav, out):
    """LAME 3.100 output whose last frame carries "LAME3.96" in its ancillary
    data, where LAME 3.96 wrote its version text (3.100 writes "LAME3.100"
    there); the text in the first frame's LAME tag, which has a checksum,
    and in the other frames stays as it is."""
    run("lame", "--quiet", "-b", "128", wav[44100], out)
    data = read(out)
    last = data.rfind(b"LAME3.100")
    if last < data.rfind(b"\xff\xfb"):
        sys.exit("lame_396_text: the last frame of lame's output carries no version text")
    write(out, data[:last] + b"LAME3.96\xaa" + data[last + 9:])


FFMPEG_ENCODE = ["-c:a", "libmp3lame", "-b:a", "128k", "-fflags", "+bitexact", "-flags:a", "+bitexact"]


def ffmpeg(wav, out):
    run("ffmpeg", "-v", "error", "-y", "-i", wav[44100], *FFMPEG_ENCODE, "-map_metadata", "-1",
        "-id3v2_version", "0", "-write_id3v1", "0", out)


def sox(wav, out):
    run("sox", wav[44100], "-C", "160", out)


ENCODERS = {
    "lame_cbr128": lame("-b", "128"),
    "lame_vbr": lame("-V", "2"),
    "lame_abr": lame("--abr", "96"),
    "lame_mpeg2": lame("-b", "64", rate=22050),
    "lame_mpeg25": lame("-b", "32", rate=11025),
    "lame_crc": lame("-b", "128", "-p"),
    "lame_mono": lame("-m", "m", "-b", "64"),
    "lame_396_text": lame_396,
    "ffmpeg": ffmpeg,
    "sox": sox,
}


# ---- Taggers: each tags a copy of a reference in place ----

def id3v2_tool(name):
    run("id3v2", "-a", ARTIST, "-t", TITLE, "-A", ALBUM, "-c", "ripped", "-T", "3", name)


def eyed3(name, work):
    picture = os.path.join(work, "cover.jpg")
    if not os.path.exists(picture):
        write(picture, cover(30000, 1))
    run("eyeD3", "--quiet", "-a", ARTIST, "-t", TITLE, "-A", ALBUM, "--add-image", picture + ":FRONT_COVER", name)


def kid3(name):
    run("kid3-cli", "-c", "tag 1", "-c", f"set title '{TITLE}'", "-c", "tag 2", "-c", f"set title '{TITLE}'",
        "-c", f"set artist '{ARTIST}'", name)


def mutagen_id3(name, version=3, v1=True, picture_size=20000):
    tags = ID3()
    tags.add(TIT2(encoding=3, text=TITLE))
    tags.add(TPE1(encoding=3, text=ARTIST))
    tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="cover", data=cover(picture_size, 2)))
    tags.save(name, v2_version=version, v1=2 if v1 else 0)


def mutagen_ape_cover(name):
    """An APEv2 tag with a 60 KB binary cover behind an ID3v1 tag (mutagen
    writes the APE tag last)."""
    tags = ID3()
    tags.add(TIT2(encoding=3, text=TITLE))
    tags.save(name, v1=2)
    write(name, read(name)[10 + sum(b << (7 * (3 - i)) for i, b in enumerate(read(name)[6:10])):])
    ape = APEv2()
    ape["Title"] = TITLE
    ape["Artist"] = ARTIST
    ape["Cover Art (Front)"] = APEValue(b"cover.jpg\0" + cover(60000, 3), BINARY)
    ape.save(name)


def ape_block(items, header=True, version=2000):
    """An APE tag as foobar2000 and Mp3tag write it: header, items, footer."""
    body = b"".join(len(v).to_bytes(4, "little") + bytes(4) + k.encode() + b"\0" + v for k, v in items)
    size = len(body) + 32

    def frame(flags):
        return (b"APETAGEX" + version.to_bytes(4, "little") + size.to_bytes(4, "little") +
                len(items).to_bytes(4, "little") + flags.to_bytes(4, "little") + bytes(8))
    return (frame(0xA0000000) if header else b"") + body + frame(0x80000000 if header else 0)


ID3V1 = b"TAG" + TITLE.encode().ljust(30, b"\0") + ARTIST.encode().ljust(30, b"\0") + bytes(64) + b"\x0c"
LYRICS = b"IND0000210LYR00027[00:01]Let it be, let it be"


def lyrics3v2(fields):
    body = b"LYRICSBEGIN" + fields
    return body + str(len(body)).zfill(6).encode() + b"LYRICS200"


def id3_bytes(version=3, comment=None, padding=0):
    """An ID3v2 tag as mutagen writes it, as bytes."""
    handle, path = tempfile.mkstemp(suffix=".tag")
    os.close(handle)
    tags = ID3()
    tags.add(TIT2(encoding=3, text=TITLE))
    tags.add(TPE1(encoding=3, text=ARTIST))
    if comment is not None:
        tags.add(COMM(encoding=1, lang="eng", desc="", text=comment))
    tags.save(path, v2_version=version, padding=lambda info: padding)
    data = read(path)
    os.remove(path)
    return data


def hand(make):
    """A tagger that wraps the reference's bytes."""
    def tag(name):
        write(name, make(read(name)))
    return tag


def short_by_comment(audio):
    # The size leaves out the last frame: a UTF-16 comment whose byte-order
    # marks read as frame headers.
    tag = id3_bytes(3, comment="hi")
    comm = tag.find(b"COMM")
    declared = comm - 10
    return tag[:6] + syncsafe(declared) + tag[10:] + audio


def short_by_padding(audio):
    tag = id3_bytes(4, padding=300)
    return tag[:6] + syncsafe(len(tag) - 10 - 300) + tag[10:] + audio


def appended_v24(audio):
    tag = bytearray(id3_bytes(4))
    tag[5] |= 0x10
    return audio + bytes(tag) + b"3DI" + bytes(tag[3:10]) + ID3V1


TAGGERS = {
    "id3v2": id3v2_tool,
    "eyed3": "eyed3",
    "kid3": kid3,
    "mutagen_v23_v1": lambda n: mutagen_id3(n, 3),
    "mutagen_v24": lambda n: mutagen_id3(n, 4, v1=False),
    "mutagen_ape_cover": mutagen_ape_cover,
    "lyrics3v2_id3v1": hand(lambda a: id3_bytes(3) + a + lyrics3v2(LYRICS) + ID3V1),
    "lyrics3v1_id3v1": hand(lambda a: a + b"LYRICSBEGIN" + b"Let it be, let it be" + b"LYRICSEND" + ID3V1),
    "appended_id3v24": hand(appended_v24),
    "short_size_comment": hand(short_by_comment),
    "short_size_padding": hand(short_by_padding),
    "stacked_id3v2_ape": hand(lambda a: id3_bytes(3) + id3_bytes(4, padding=100) + a +
                              ape_block([("Title", TITLE.encode())]) + ID3V1),
    "ape_lyrics_id3v1": hand(lambda a: a + ape_block([("Title", TITLE.encode()), ("Cover Art (Front)",
                                                                                 b"c.jpg\0" + cover(5000, 4))]) +
                             lyrics3v2(LYRICS) + ID3V1),
    "ape_footer_only": hand(lambda a: a + ape_block([("Title", TITLE.encode()), ("Lyrics", bytes(3000))],
                                                    header=False)),
}


def make_corpus(directory):
    ref_dir = os.path.join(directory, "ref")
    in_dir = os.path.join(directory, "in")
    os.makedirs(ref_dir)
    os.makedirs(in_dir)
    wav = {}
    for rate in (44100, 22050, 11025):
        wav[rate] = os.path.join(directory, f"tone{rate}.wav")
        run("sox", "-n", "-r", str(rate), "-c", "2", "-b", "16", wav[rate],
            "synth", "3", "sine", "440-880", "sine", "330", "gain", "-3")
    manifest = []
    for encoder, encode in ENCODERS.items():
        ref = f"{encoder}.mp3"
        encode(wav, os.path.join(ref_dir, ref))
        reference = read(os.path.join(ref_dir, ref))
        if tags_left(reference):
            sys.exit(f"{encoder}: the reference itself holds {tags_left(reference)}")
        shutil.copyfile(os.path.join(ref_dir, ref), os.path.join(in_dir, ref))
        manifest.append((ref, ref, "untagged"))
        for tagger, tag in TAGGERS.items():
            name = f"{encoder}__{tagger}.mp3"
            path = os.path.join(in_dir, name)
            shutil.copyfile(os.path.join(ref_dir, ref), path)
            if tag == "eyed3":
                eyed3(path, directory)
            else:
                tag(path)
            if read(path).find(reference) < 0:
                sys.exit(f"{name}: the tagger changed the audio")
            manifest.append((name, ref, tagger))
    # ffmpeg as a tagger: its output with tags holds its output without them.
    name = "ffmpeg__ffmpeg_tags.mp3"
    run("ffmpeg", "-v", "error", "-y", "-i", wav[44100], *FFMPEG_ENCODE, "-metadata", f"title={TITLE}",
        "-metadata", f"artist={ARTIST}", "-id3v2_version", "3", "-write_id3v1", "1", os.path.join(in_dir, name))
    if read(os.path.join(in_dir, name)).find(read(os.path.join(ref_dir, "ffmpeg.mp3"))) < 0:
        sys.exit(f"{name}: ffmpeg wrote other audio with tags than without")
    manifest.append((name, "ffmpeg.mp3", "ffmpeg_tags"))
    for rate in wav:
        os.remove(wav[rate])
    with open(os.path.join(directory, "manifest.tsv"), "w") as f:
        for row in manifest:
            f.write("\t".join(row) + "\n")
    return manifest


def check(tool):
    tool = os.path.abspath(tool)
    for program in ("sox", "lame", "mpg123", "ffmpeg", "id3v2", "eyeD3", "kid3-cli"):
        if shutil.which(program) is None:
            sys.exit(f"{program} is missing: run tools/install-deps.sh test")
    passed, failures = 0, []
    with tempfile.TemporaryDirectory(prefix="mp3tidy-corpus-") as work:
        manifest = make_corpus(work)
        in_dir = os.path.join(work, "in")
        samples = {}
        for name, ref, shape in manifest:
            ref_path = os.path.join(work, "ref", ref)
            if ref not in samples:
                samples[ref] = decode(ref_path)
            out = "stripped_" + name
            said = run(tool, name, out, cwd=in_dir).decode().strip()
            out_path = os.path.join(in_dir, out)
            problems = []
            expected = "no tag" if shape == "untagged" else "tag found"
            if not said.endswith(expected):
                problems.append(f"tool said {said!r}, expected {expected!r}")
            if not os.path.exists(out_path):
                problems.append("no output")
            else:
                data, reference = read(out_path), read(ref_path)
                if data != reference:
                    problems.append(f"{len(data)} bytes kept, the encoder wrote {len(reference)}")
                if decode(out_path) != samples[ref]:
                    problems.append("decodes to other samples")
                os.remove(out_path)
            print(f"{'FAIL' if problems else 'ok  '} {name}: {'; '.join(problems) or said}")
            if problems:
                failures.append(name)
            else:
                passed += 1
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        if os.path.exists(sys.argv[1]):
            sys.exit(f"{sys.argv[1]} exists already")
        manifest = make_corpus(sys.argv[1])
        print(f"{len(manifest)} files in {sys.argv[1]}")
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
