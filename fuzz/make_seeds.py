#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpora of the fuzz targets (run once; the files are kept
in the repository, and the campaign's finds are added beside them)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- tag rules: header (piece size, run, run byte, run position, fault) + content
def filler(count, seed=0):
    return bytes(0x10 + (i * 7 + seed) % 0x60 for i in range(count))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(major, flags, size, body=b""):
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(size) + body.ljust(size, b"\0")[:size]


def frames(header, count, length=40):
    return b"".join(header + filler(length - len(header), i) for i in range(count))


MPEG1 = bytes([0xFF, 0xFB, 0x90, 0x64])
MPEG1_CRC = bytes([0xFF, 0xFA, 0x90, 0x64])
MPEG2 = bytes([0xFF, 0xF3, 0x64, 0xC4])
MPEG25 = bytes([0xFF, 0xE3, 0x64, 0xC4])
ID3V1 = b"TAG" + b"T" * 30 + b"\0" * 95
APE = b"APETAGEX" + bytes([0xD0, 0x07, 0, 0]) + b"\0" * 20
LAME = b"LAME3.96"


def tag_seed(name, content, chunk=65536, run=0, run_byte=0, run_at=0, fault=0):
    write("tag_rules", name, struct.pack("<HHBHB", chunk - 1, run, run_byte, run_at, fault) + content)


audio = frames(MPEG1, 6)
tag_seed("id3v2_then_frames", id3v2(3, 0, 30) + audio)
tag_seed("frames_only", audio)
tag_seed("padding_before_frames", id3v2(3, 0, 20) + b"\0" * 50 + audio, chunk=7)
tag_seed("crc_frames_chance_pair", frames(MPEG1_CRC, 3) + bytes([0xFF, 0xFB]) + frames(MPEG1_CRC, 3), chunk=3)
tag_seed("mpeg2_behind_v4", id3v2(4, 0, 33) + frames(MPEG2, 5), chunk=16)
tag_seed("mpeg25_behind_v2", id3v2(2, 0, 12) + frames(MPEG25, 5), chunk=1)
tag_seed("pair_inside_block", id3v2(3, 0, 40, filler(10) + MPEG1 + filler(10)) + frames(MPEG2, 4))
tag_seed("stacked_blocks", id3v2(3, 0, 20) + id3v2(4, 0, 20) + audio, chunk=10)
tag_seed("v4_footer", id3v2(4, 0x10, 20) + b"3DI" + bytes([4, 0, 0x10]) + syncsafe(20) + audio)
tag_seed("block_past_end", b"ID3" + bytes([3, 0, 0]) + syncsafe(5000) + filler(30) + MPEG1)
tag_seed("ape_then_id3v1", audio + APE + b"items" + APE + ID3V1)
tag_seed("ape_marker_without_tag", audio + b"APE" + filler(20))
tag_seed("id3v1_only", audio + ID3V1, chunk=64)
tag_seed("lame_text_at_end", audio + LAME + filler(30))
tag_seed("lame_text_inside_frame", MPEG1 + LAME + filler(20) + audio)
tag_seed("everything", id3v2(3, 0, 25) + audio + APE + APE + ID3V1 + LAME + b"99.5", chunk=5)
tag_seed("lame_behind_long_audio", audio + LAME + filler(12), run=0xFC00 + 600, run_byte=0x20, run_at=20)
tag_seed("id3v1_behind_long_audio", audio + ID3V1, run=0xFC00 + 512, run_byte=0x41, run_at=30)
tag_seed("failing_second_read", id3v2(3, 0, 30) + audio + ID3V1, chunk=8, fault=0x81)
tag_seed("file_cut_short", id3v2(3, 0, 30) + audio, fault=0x43)
tag_seed("empty", b"")
tag_seed("sync_at_very_end", filler(20) + b"\xFF", chunk=2)

# --- name chain: switches, artist NUL suffix NUL delete text NUL count NUL name
def name_seed(name, filename, switches=0, artist=b"", suffix=b"", delete=b"", count=b""):
    write("name_chain", name, bytes([switches]) + b"\0".join([artist, suffix, delete, count, filename]))


EN, DE, SO, XM, CO = 4, 3, 9, 11, 1
MP, SWAP = 0x10, 0x20
name_seed("road_of_one_file", b"03 - the beatles - let it be (live).mp3", EN)
name_seed("cleanup_example", b"Kuschelrock_CD2 - 05 - Die Lindenbande - Sommerwind (album version).mp3", MP)
name_seed("every_option", b"07 Lindenbande - Sommerwind.mp3", SO | MP, b"Lindenbande", b" (neu)",
          b"Lindenbande - ", b"3")
name_seed("artist_and_swap", b"99 luftballons (live).mp3", DE | SWAP, b"Nena")
name_seed("umlauts", b"die_aerzte-maenner_sind_schweine.mp3", DE)
name_seed("tidy_already", b"ABC -- Def.mp3", 0)
name_seed("all_deleted", b"song.mp3", 12, count=b"99")
name_seed("count_cuts_everything", b"song.mp3", EN, count=b"3e9")
name_seed("count_hex", b"0123456789 - title.mp3", XM, count=b"&H0A")
name_seed("long_name_earlier_copy", (b"Mix.mp3 Teil " * 12) + b"2.mp3", EN, suffix=b"X")
name_seed("long_name_long_suffix", b"a - b " * 30 + b".mp3", CO | MP, suffix=b"(" * 300)
name_seed("past_255", b"Dj Bobo - " + b"the Mcdonald brothers " * 13 + b"(live) [www.x.de].mp3", KL := 8)
name_seed("bracket_tags", b"[www.mp3.de] 01 - artist - title (remix) [cover].MP3", EN)
name_seed("code_page_437", b"\x84\x94\x81 - \x8e\x99\x9a title.mp3", DE)
name_seed("separators", b"a_-_b__-__c   -  d.mp3", 0)
name_seed("suffix_rows", b"artist - title (Live) (Remix) (Cover) (Radio Edit).mp3", IN := 6)

# --- encodings: mode byte (0 round trip, 1 UTF-8, 2 UTF-16) + text
def enc_seed(name, mode, text):
    write("encoding", name, bytes([mode]) + text)


enc_seed("every_byte", 0, bytes(range(256)))
enc_seed("name_with_umlauts", 0, "Die \xe4rzte -- M\xe4nner.mp3".encode("cp1252"))
enc_seed("utf8_name", 1, "Die Ärzte – Männer € ‘x’ Œ.mp3".encode("utf-8"))
enc_seed("utf8_outside_code_page", 1, "日本 🎵 Ā".encode("utf-8"))
enc_seed("utf8_malformed", 1, b"\xc3\x28 \xe2\x82 \xf0\x9f\x8e \xc0\xaf \xed\xa0\x80 \x80\xbf \xf8\x88\x80\x80\x80")
enc_seed("utf16_name", 2, "Männer € Œ ž.mp3".encode("utf-16-le"))
enc_seed("utf16_surrogates", 2, "🎵".encode("utf-16-le") + b"\x00\xd8a\x00" + b"\x00\xdcb\x00")
enc_seed("utf16_undefined_five", 2, "\x81\x8d\x8f\x90\x9d\x80\x9f".encode("utf-16-le"))

# --- delete count: the text as typed
for i, text in enumerate([b"", b"3", b"2.5", b"3,5", b"1.5", b".5", b"-1", b"-4", b"99", b"1e3", b"3e9",
                          b"-2147483649", b"2147483646", b"  \t\n+7", b"\r5", b"&H7FFFFFFF", b"&hff", b"&B101",
                          b"&O17", b"&Q17", b"&17", b"&", b"1D2", b"1e-400", b"1e400",
                          b"0.000000000000000000000001e30", b"-0", b"abc", b"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                          b"-3e9", b"&H1F ", b"&B102", b"5.e1", b"1d+2x"]):
    write("delete_count", "count_%02d" % i, text)

# --- dictionaries
import re


def dict_entry(raw):
    # A C literal's text is already in the dictionary's escaped form.
    return '"%s"' % raw


def write_dict(name, entries):
    with open(os.path.join(here, name + ".dict"), "w") as f:
        f.write("# Generated by make_seeds.py.\n")
        seen = set()
        for e in entries:
            if e not in seen:
                seen.add(e)
                f.write(dict_entry(e) + "\n")


write_dict("tag_rules", ["ID3", "3DI", "APE", "APETAG", "APETAGEX", "TAG", "LAME3.96", "\\xFF\\xFB", "\\xFF\\xFA",
                         "\\xFF\\xF3", "\\xFF\\xE3", "\\xFF\\xFB\\x90\\x64", "\\x7F\\x7F\\x7F\\x7F",
                         "\\x00\\xFC", "\\xFF\\xFC"])

rule_texts = []
for source in ["fixed_cleanup.cc", "separator_case.cc", "swap_suffix.cc"]:
    with open(os.path.join(here, "..", "normaliser", source), encoding="latin-1") as f:
        for search, replace in re.findall(r'\{"((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\}', f.read()):
            rule_texts += [search, replace]
numeric = ["0", "1", "3", "-", "+", ".", "e", "E", "d", "D", "e+", "e-", "&H", "&h", "&O", "&Q", "&B", "&", " ",
           "\\x09", "\\x0A", "2147483647", "2147483648", "-2147483649", "4294967296", "1e308", "1e309", "3e9",
           "0.5", "1.5", "2.5", "-0.5", "99999999999999999999"]
write_dict("name_chain", [t for t in rule_texts if t] + numeric +
           [" - ", " -- ", "-", "the ", "THE ", ".mp3", ".MP3", ".MP", "Mc", "Its ", "Dj", "\\x00"])
write_dict("delete_count", numeric + ["\\x0D", "7", "F", "ff", "101"])
write_dict("encoding", ["\\x00", "\\x01", "\\x02", "\\xC3\\xA4", "\\xE2\\x82\\xAC", "\\xF0\\x9F\\x8E\\xB5",
                        "\\xED\\xA0\\x80", "\\xC2\\x81", "\\xC2\\x80", "\\x00\\xD8", "\\x00\\xDC", "\\xAC\\x20",
                        "\\x81\\x00", "\\xC0\\xAF"])
