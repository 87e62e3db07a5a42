// Byte fixtures for the tag tests: ID3v2, APEv2 and ID3v1 blocks and runs of
// audio frames whose payload holds no 0xFF byte, so that the only frame
// starts in a fixture are the ones a test puts there.
#pragma once

#include <cstdint>
#include <string>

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
  return Bytes({static_cast<int>((size >> 21) & 0x7F), static_cast<int>((size >> 14) & 0x7F),
                static_cast<int>((size >> 7) & 0x7F), static_cast<int>(size & 0x7F)});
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

inline std::string Id3v1() { return "TAG" + std::string(30, 'T') + std::string(95, '\0'); }

// An APEv2 block: optional header, items, footer; each header and footer is
// "APETAGEX" and 24 further bytes.
inline std::string Apev2(bool with_header, const std::string& items = std::string("\x05\0\0\0\0\0\0\0Title\0Hello", 19)) {
  const std::string frame = "APETAGEX" + Bytes({0xD0, 0x07, 0, 0}) + std::string(20, '\0');
  return (with_header ? frame : "") + items + frame;
}

}  // namespace tag_fixtures
