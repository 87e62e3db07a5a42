#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Strips tags from real MP3 files and checks that exactly the encoder's
bytes remain and that they decode to the same samples.

Usage: real_files_test.py STRIP_TAGS_TOOL

The files are made by sox and lame (MPEG-1, MPEG-2, MPEG-2.5, CRC-protected),
tagged by mutagen (ID3v2.3 and ID3v2.4 with a picture, ID3v1, APEv2, two
ID3v2 blocks in a row) and decoded by mpg123.
"""
import os
import random
import shutil
import sys
import tempfile

from mutagen.apev2 import APEv2
from mutagen.id3 import APIC, ID3, TIT2, TPE1

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_corpus import decode, read, run, write  # noqa: E402


def picture():
    # A cover of random bytes with sync pairs that a careless scan would take
    # for the first audio frame.
    rng = random.Random(4)
    data = bytearray(rng.getrandbits(8) for _ in range(20000))
    for at in (100, 5000, 15000):
        data[at:at + 4] = b"\xff\xfb\x90\x64"
    return bytes(data)


def id3v2(name, version, with_v1=False):
    tags = ID3()
    tags.add(TIT2(encoding=3, text="Let It Be"))
    tags.add(TPE1(encoding=3, text="The Beatles"))
    tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="cover", data=picture()))
    tags.save(name, v2_version=version, v1=2 if with_v1 else 0)


def apev2(name):
    tags = APEv2()
    tags["Title"] = "Let It Be"
    tags["Artist"] = "The Beatles"
    tags.save(name)


def id3v1_then_apev2(name):
    tags = ID3()
    tags.add(TIT2(encoding=3, text="Let It Be"))
    tags.save(name, v1=2)
    # Keep the ID3v1 block but drop the ID3v2 block mutagen also wrote.
    data = read(name)
    size = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
    write(name, data[size:])
    apev2(name)


def stacked(name):
    # Two complete tags one after the other, as some players leave them.
    write("first.tag", b"")
    tags = ID3()
    tags.add(TIT2(encoding=3, text="old title"))
    tags.save("first.tag", v2_version=3)
    id3v2(name, 4)
    write(name, read("first.tag") + read(name))
    os.remove("first.tag")


TAGGERS = {
    "id3v23 picture": lambda n: id3v2(n, 3),
    "id3v24 picture + id3v1": lambda n: id3v2(n, 4, with_v1=True),
    "apev2": apev2,
    "id3v1 + apev2": id3v1_then_apev2,
    "stacked id3v2.3 + id3v2.4": stacked,
}

ENCODINGS = {
    "mpeg1": (44100, ["-b", "128"]),
    "mpeg1 crc": (44100, ["-b", "128", "-p"]),
    "mpeg2": (22050, ["-b", "64"]),
    "mpeg2 crc": (22050, ["-b", "64", "-p"]),
    "mpeg2.5": (11025, ["-b", "32"]),
}


def main():
    tool = os.path.abspath(sys.argv[1])
    for program in ("sox", "lame", "mpg123"):
        if shutil.which(program) is None:
            sys.exit(f"{program} is missing: run tools/install-deps.sh test")
    failures = []
    with tempfile.TemporaryDirectory(prefix="mp3tidy-real-") as work:
        os.chdir(work)
        for rate in sorted({rate for rate, _ in ENCODINGS.values()}):
            run("sox", "-n", "-r", str(rate), "-c", "2", "-b", "16", f"tone{rate}.wav",
                "synth", "4", "sine", "440-880", "sine", "330", "gain", "-3")
        for encoding, (rate, options) in ENCODINGS.items():
            plain = encoding.replace(" ", "_").replace(".", "") + ".mp3"
            run("lame", "--quiet", *options, f"tone{rate}.wav", plain)
            encoded, samples = read(plain), decode(plain)
            chance_pairs = encoded.count(b"\xff\xfb") if encoded[1] != 0xFB else 0

            cases = [("untagged", plain, "no tag")]
            for tagger_name, tagger in TAGGERS.items():
                tagged = f"tagged_{len(cases)}_{plain}"
                shutil.copyfile(plain, tagged)
                tagger(tagged)
                cases.append((tagger_name, tagged, "tag found"))

            for tagger_name, source, verdict in cases:
                what = f"{encoding}, {tagger_name}"
                before = read(source)
                out = "stripped_" + source
                said = run(tool, source, out).decode().strip()
                problems = []
                if not said.endswith(verdict):
                    problems.append(f"tool said {said!r}, expected {verdict!r}")
                if read(source) != before:
                    problems.append("the source changed")
                if not os.path.exists(out):
                    problems.append("no output")
                else:
                    if read(out) != encoded:
                        problems.append(f"{len(read(out))} bytes kept, the encoder wrote {len(encoded)}")
                    if decode(out) != samples:
                        problems.append("decodes to other samples")
                    os.remove(out)
                print(f"{'FAIL' if problems else 'ok  '} {what}: {'; '.join(problems) or said}"
                      f" (chance 0xFF 0xFB pairs in the audio: {chance_pairs})")
                failures += [f"{what}: {p}" for p in problems]

            # The same name in place: the file itself becomes the encoder's bytes.
            in_place = "in_place_" + plain
            shutil.copyfile(plain, in_place)
            id3v2(in_place, 4, with_v1=True)
            run(tool, in_place, in_place)
            if read(in_place) != encoded:
                failures.append(f"{encoding}, in place: content differs from the encoder's")
        os.chdir("/")
    if failures:
        print("\n".join(["FAILED:"] + failures))
        sys.exit(1)
    print("all real files stripped to the encoder's bytes")


if __name__ == "__main__":
    main()
