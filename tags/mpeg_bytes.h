// The byte patterns the tag rules look for.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kApeMarker = "APE";
inline constexpr std::string_view kApeTagMarker = "APETAG";
inline constexpr std::string_view kId3v1Marker = "TAG";
inline constexpr std::string_view kLameMarker = "LAME3.96";

constexpr std::int64_t kId3v2HeaderSize = 10;

// A well-formed ID3v2 header: "ID3", major version 2 to 4, a minor version
// other than 0xFF and a syncsafe size. Gives the block's whole length,
// header and a version 4 footer included.
inline bool MeasureId3v2Block(const unsigned char* h, std::int64_t* length) {
  if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return false;
  if (h[3] < 2 || h[3] > 4 || h[4] == 0xFF) return false;
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return false;
  const std::int64_t body = (std::int64_t{h[6]} << 21) | (std::int64_t{h[7]} << 14) |
                            (std::int64_t{h[8]} << 7) | std::int64_t{h[9]};
  const bool footer = h[3] == 4 && (h[5] & 0x10) != 0;
  *length = kId3v2HeaderSize + body + (footer ? kId3v2HeaderSize : 0);
  return true;
}

// 0xFF followed by a byte with the top three bits set.
inline bool IsFrameSync(unsigned char first, unsigned char second) { return first == 0xFF && second >= 0xE0; }

// Whether an audio frame starts at p, given the available bytes from p on:
// the pair 0xFF 0xFB, or a frame header with a known version and layer and a
// usable bitrate and sampling rate.
inline bool StartsFrame(const unsigned char* p, std::int64_t available) {
  if (available < 2 || p[0] != 0xFF) return false;
  if (p[1] == 0xFB) return true;
  if (available < 3 || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  const int bitrate = p[2] >> 4;
  const int sampling = (p[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 15 && sampling != 3;
}
