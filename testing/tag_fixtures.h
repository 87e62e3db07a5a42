// SPDX-License-Identifier: MIT
// Byte fixtures for the tag tests: ID3v2, APEv2 and ID3v1 blocks and runs of
// audio frames whose payload holds no 0xFF byte, so that the only frame
// starts in a fixture are the ones a test puts there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace mp3tidy {

namespace tag_fixtures {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Filler without 0xFF, varied enough not to form markers.
inline std::string Filler(std::size_t count, int seed = 0) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(0x10 + (i * 7 + seed) % 0x60);
  return out;
}

inline std::string Syncsafe(std::uint32_t size) {
  return Bytes({static_cast<int>((size >> 21) & 0x7F),
                static_cast<int>((size >> 14) & 0x7F),
                static_cast<int>((size >> 7) & 0x7F),
                static_cast<int>(size & 0x7F)});
}

// An ID3v2 header announcing `size` bytes behind it, followed by `body`
// (padded with zeros or cut to exactly size bytes).
inline std::string Id3v2(int major, int flags, std::uint32_t size, std::string body = "") {
  body.resize(size, '\0');
  return "ID3" + Bytes({major, 0, flags}) + Syncsafe(size) + body;
}

// `count` frames of `length` bytes, each starting with the given header bytes.
inline std::string Frames(const std::string& header, int count, std::size_t length = 417) {
  std::string out;
  for (int i = 0; i < count; ++i) out += header + Filler(length - header.size(), i);
  return out;
}

inline const std::string kMpeg1 = Bytes({0xFF, 0xFB, 0x90, 0x64});
inline const std::string kMpeg1Crc = Bytes({0xFF, 0xFA, 0x90, 0x64});
inline const std::string kMpeg2 = Bytes({0xFF, 0xF3, 0x64, 0xC4});
inline const std::string kMpeg25 = Bytes({0xFF, 0xE3, 0x64, 0xC4});

// The frame lengths those headers give: 128 kbit/s at 44.1 kHz (MPEG-1
// Layer III), 48 kbit/s at 24 kHz (MPEG-2) and at 12 kHz (MPEG-2.5).
constexpr std::size_t kMpeg1Length = 417;
constexpr std::size_t kMpeg2Length = 144;
constexpr std::size_t kMpeg25Length = 288;

inline std::string Id3v1() { return "TAG" + std::string(30, 'T') + std::string(95, '\0'); }

inline std::string LittleEndian32(std::uint32_t value) {
  return Bytes({static_cast<int>(value & 0xFF),
                static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF),
                static_cast<int>((value >> 24) & 0xFF)});
}

// One APE item: value size, flags, key, a zero byte, value.
inline std::string ApeItem(const std::string& key, const std::string& value) {
  return LittleEndian32(static_cast<std::uint32_t>(value.size())) + LittleEndian32(0) + key + std::string(1, '\0') +
         value;
}

// A complete APE tag as writers make it: the footer's size counts the items
// and the footer, its flags tell whether a header stands in front.
inline std::string ApeTag(std::uint32_t version, const std::string& items, std::uint32_t count, bool with_header) {
  const auto size = static_cast<std::uint32_t>(items.size() + 32);
  const std::uint32_t flags = with_header ? 0x80000000U : 0;
  const std::string common = "APETAGEX" + LittleEndian32(version) + LittleEndian32(size) + LittleEndian32(count);
  const std::string header = common + LittleEndian32(flags | 0x20000000U) + std::string(8, '\0');
  return (with_header ? header : "") + items + common + LittleEndian32(flags) + std::string(8, '\0');
}

// A Lyrics3 v2 block: "LYRICSBEGIN", the fields, the six-digit size of both
// (or the one given), "LYRICS200".
inline std::string Lyrics3v2(const std::string& fields, int size = -1) {
  const std::string body = "LYRICSBEGIN" + fields;
  std::string digits = std::to_string(size < 0 ? body.size() : static_cast<std::size_t>(size));
  digits.insert(0, 6 - digits.size(), '0');
  return body + digits + "LYRICS200";
}

inline std::string Lyrics3v1(const std::string& text) { return "LYRICSBEGIN" + text + "LYRICSEND"; }

// An ID3v2.4 tag with a footer, as appended at the end of a file.
inline std::string AppendedId3v24(std::uint32_t size, std::string body = "") {
  body.resize(size, '\0');
  return "ID3" + Bytes({4, 0, 0x10}) + Syncsafe(size) + body + "3DI" + Bytes({4, 0, 0x10}) + Syncsafe(size);
}

// An APEv2 block: optional header, items, footer; each header and footer is
// "APETAGEX", version 2000 and 20 zero bytes, so that its size and item
// count (0) do not fit and only the byte-pattern rule applies to it.
inline std::string Apev2(bool with_header,
                         const std::string& items = std::string("\x05\0\0\0\0\0\0\0Title\0Hello", 19)) {
  const std::string frame = "APETAGEX" + Bytes({0xD0, 0x07, 0, 0}) + std::string(20, '\0');
  return (with_header ? frame : "") + items + frame;
}

}  // namespace tag_fixtures

}  // namespace mp3tidy
