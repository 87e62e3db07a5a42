// SPDX-License-Identifier: MIT
// The byte patterns the tag rules look for.
#pragma once

#include <cstdint>
#include <string_view>

namespace mp3tidy {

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
  const std::int64_t body =
      (std::int64_t{h[6]} << 21) | (std::int64_t{h[7]} << 14) | (std::int64_t{h[8]} << 7) | std::int64_t{h[9]};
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

// A complete audio frame header in p[0..2]: the sync bits, a known version
// and layer, a bitrate from the tables (free format, index 0, has no length
// to check and so is never complete) and a known sampling rate.
struct FrameHeader {
  int Version = 0;          // the two version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int Layer = 0;            // the two layer bits: 3 Layer I, 2 Layer II, 1 Layer III
  int Sampling = 0;         // the sampling-rate index
  std::int64_t Length = 0;  // bytes of the whole frame, header included
};

inline bool ReadFrameHeader(const unsigned char* p, FrameHeader* header) {
  static constexpr int kKbps[2][3][15] = {// MPEG-1: Layer III, Layer II, Layer I
                                          {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                           {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
                                          // MPEG-2 and MPEG-2.5: Layer III, Layer II, Layer I
                                          {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
  static constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  const int bitrate = p[2] >> 4;
  const int sampling = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  if (version == 1 || layer == 0 || bitrate == 0 || bitrate == 15 || sampling == 3) return false;
  const std::int64_t bits = std::int64_t{1000} * kKbps[version == 3 ? 0 : 1][layer - 1][bitrate];
  const std::int64_t rate = kRates[version][sampling];
  header->Version = version;
  header->Layer = layer;
  header->Sampling = sampling;
  if (layer == 3) {
    header->Length = (12 * bits / rate + padding) * 4;
  } else {
    header->Length = (layer == 1 && version != 3 ? 72 : 144) * bits / rate + padding;
  }
  return true;
}

// Frames of one stream keep their version, layer and sampling rate.
inline bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.Version == b.Version && a.Layer == b.Layer && a.Sampling == b.Sampling;
}

// The longest frame any header describes (MPEG-2.5 Layer II, 160 kbit/s at
// 8 kHz, padded): a confirmation never looks further ahead than this.
constexpr std::int64_t kLongestFrame = 2881;

// Tag blocks at the end of the content.
inline constexpr std::string_view kApeFrameMarker = "APETAGEX";
constexpr std::int64_t kApeFrameSize = 32;
// The smallest APE item: value size and flags (4 bytes each), a key of one
// character and its closing zero byte.
constexpr std::int64_t kApeSmallestItem = 10;
inline constexpr std::string_view kLyricsBegin = "LYRICSBEGIN";
inline constexpr std::string_view kLyrics2End = "LYRICS200";
inline constexpr std::string_view kLyrics1End = "LYRICSEND";
constexpr std::int64_t kLyrics1MaxText = 5100;
constexpr std::int64_t kId3v1Size = 128;
inline constexpr std::string_view kId3v2FooterMarker = "3DI";

}  // namespace mp3tidy
