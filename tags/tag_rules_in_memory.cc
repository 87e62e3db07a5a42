// SPDX-License-Identifier: MIT
// The tag rules on the whole content in memory, step by step with the text
// operations and 1-based positions. Deliberately shares no helper with the
// streaming scan, so that the two can check each other.
#include <algorithm>

#include "tags/tag_rules.h"
#include "tags/tag_rules_in_memory.h"
#include "text/text.h"

namespace mp3tidy {

namespace {

int ByteAt(const Text& data, long long position) { return static_cast<unsigned char>(data[position - 1]); }

// Little-endian 32-bit number at a position.
long long NumberAt(const Text& data, long long position) {
  long long value = 0;
  for (long long k = 3; k >= 0; --k) value = value * 256 + ByteAt(data, position + k);
  return value;
}

bool TextAt(const Text& data, long long position, std::string_view marker) {
  return position >= 1 && Substring(data, position, Length(marker)) == marker;
}

// A frame start as the leading rule first takes it (0xFF 0xFB, or a header
// with a known version and layer and a usable bitrate and sampling rate).
bool IsHeaderAt(const Text& data, long long q) {
  const long long L = Length(data);
  if (q + 1 > L || ByteAt(data, q) != 0xFF) return false;
  const int b1 = ByteAt(data, q + 1);
  if (b1 == 0xFB) return true;
  if (q + 2 > L) return false;
  const int b2 = ByteAt(data, q + 2);
  return b1 >= 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 && (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;
}

// A complete frame header at q among the positions up to last: its frame
// length, and in *kind what a following frame of the same stream repeats
// (the version, layer and sampling-rate bits); 0 when there is none.
long long FrameLengthAt(const Text& data, long long q, long long last, int* kind) {
  if (q + 2 > last || ByteAt(data, q) != 0xFF || ByteAt(data, q + 1) < 0xE0) return 0;
  const int b1 = ByteAt(data, q + 1);
  const int b2 = ByteAt(data, q + 2);
  const int version = (b1 >> 3) & 3;      // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
  const int layer = 4 - ((b1 >> 1) & 3);  // 1, 2 or 3; 4 is reserved
  const int index = b2 >> 4;
  const int rate_index = (b2 >> 2) & 3;
  if (version == 1 || layer == 4 || index == 0 || index == 15 || rate_index == 3) return 0;
  static const long long kMpeg1[3][14] = {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                          {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                          {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  static const long long kMpeg2Layer1[14] = {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
  static const long long kMpeg2Layers23[14] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  long long kbps = 0;
  if (version == 3)
    kbps = kMpeg1[layer - 1][index - 1];
  else
    kbps = layer == 1 ? kMpeg2Layer1[index - 1] : kMpeg2Layers23[index - 1];
  static const long long kRates[3] = {44100, 48000, 32000};
  const long long rate = kRates[rate_index] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  const long long padding = (b2 >> 1) & 1;
  *kind = b1 * 4 + rate_index;  // b1 also holds the CRC bit, which may change
  *kind &= ~4;
  if (layer == 1) return 4 * (12 * kbps * 1000 / rate + padding);
  if (layer == 3 && version != 3) return 72 * kbps * 1000 / rate + padding;
  return 144 * kbps * 1000 / rate + padding;
}

// A frame at q whose frame reaches past last or is followed by a complete
// header of the same stream.
bool IsConfirmedAt(const Text& data, long long q, long long last) {
  int kind = 0;
  int next_kind = 0;
  const long long length = FrameLengthAt(data, q, last, &kind);
  if (length == 0) return false;
  if (q + length > last) return true;
  return FrameLengthAt(data, q + length, last, &next_kind) > 0 && next_kind == kind;
}

// The first position behind the last audio frame found from position from
// on: frames walked from every confirmed frame for as long as the frames of
// the same stream follow each other.
long long AfterLastFrame(const Text& data, long long from) {
  const long long L = Length(data);
  long long after = from;
  long long q = from;
  while (q <= L) {
    if (!IsConfirmedAt(data, q, L)) {
      ++q;
      continue;
    }
    int stream = 0;
    int kind = 0;
    long long length = FrameLengthAt(data, q, L, &stream);
    while (length > 0) {
      q += length;
      after = std::min(q, L + 1);
      length = q <= L ? FrameLengthAt(data, q, L, &kind) : 0;
      if (kind != stream) length = 0;
    }
  }
  return after;
}

// Start of the search window of the last `window` bytes (1-based); the whole
// content when it is not longer than that.
long long WindowStart(const Text& data, long long window) { return std::max(1LL, Length(data) - window + 1); }

// Where a well-formed block ending at position e (its last byte) begins; 0
// for none.
long long ApeTagEndingAt(const Text& data, long long e) {
  const long long footer = e - 31;
  if (footer < 1 || !TextAt(data, footer, "APETAGEX")) return 0;
  const long long version = NumberAt(data, footer + 8);
  const long long size = NumberAt(data, footer + 12);
  const long long count = NumberAt(data, footer + 16);
  const long long flags = NumberAt(data, footer + 20);
  if (version != 1000 && version != 2000) return 0;
  if (flags / (1LL << 29) % 2 == 1) return 0;
  if (size < 32 || size > e || count * 10 > size - 32) return 0;
  long long begin = e - size + 1;
  if (flags / (1LL << 31) % 2 == 1) {
    begin -= 32;
    if (begin < 1 || !TextAt(data, begin, "APETAGEX")) return 0;
    if (Substring(data, begin + 8, 12) != Substring(data, footer + 8, 12)) return 0;
  }
  return begin;
}

long long Lyrics3v2EndingAt(const Text& data, long long e) {
  if (e < 26 || !TextAt(data, e - 8, "LYRICS200")) return 0;
  long long size = 0;
  for (long long k = e - 14; k <= e - 9; ++k) {
    const int digit = ByteAt(data, k) - '0';
    if (digit < 0 || digit > 9) return 0;
    size = size * 10 + digit;
  }
  const long long begin = e - 14 - size;
  if (begin < 1 || !TextAt(data, begin, "LYRICSBEGIN")) return 0;
  return begin;
}

long long Lyrics3v1EndingAt(const Text& data, long long e) {
  if (e < 20 || !TextAt(data, e - 8, "LYRICSEND")) return 0;
  long long last = 0;  // the last "LYRICSBEGIN" with at most 5,100 bytes behind it
  for (long long b = std::max(1LL, e - 8 - 5100 - 11); b + 10 <= e - 9; ++b) {
    if (TextAt(data, b, "LYRICSBEGIN")) last = b;
  }
  return last;
}

long long AppendedId3v2EndingAt(const Text& data, long long e) {
  const long long footer = e - 9;
  if (footer < 11 || !TextAt(data, footer, "3DI")) return 0;
  if (ByteAt(data, footer + 3) != 4 || ByteAt(data, footer + 4) == 0xFF || (ByteAt(data, footer + 5) & 0x10) == 0)
    return 0;
  long long size = 0;
  for (long long k = 6; k <= 9; ++k) {
    if (ByteAt(data, footer + k) >= 0x80) return 0;
    size = size * 128 + ByteAt(data, footer + k);
  }
  const long long begin = footer - size - 10;
  if (begin < 1 || !TextAt(data, begin, "ID3")) return 0;
  if (Substring(data, begin + 3, 7) != Substring(data, footer + 3, 7)) return 0;
  return begin;
}

}  // namespace

CutContent CutTagsInMemory(std::string_view content) {
  Text data(content);
  bool found = false;

  // Leading ID3v2 blocks, one after the other.
  long long skip = 0;  // bytes of the leading blocks
  while (Length(data) - skip >= 10 && Substring(data, skip + 1, 3) == "ID3") {
    const int major = ByteAt(data, skip + 4);
    if (major < 2 || major > 4 || ByteAt(data, skip + 5) == 0xFF) break;
    long long size = 0;
    bool syncsafe = true;
    for (long long k = 7; k <= 10; ++k) {
      const int b = ByteAt(data, skip + k);
      if (b >= 0x80) syncsafe = false;
      size = size * 128 + b;
    }
    if (!syncsafe) break;
    size += 10;
    if (major == 4 && (ByteAt(data, skip + 6) & 0x10) != 0) size += 10;
    skip = std::min(Length(data), skip + size);
  }
  // The first confirmed frame behind them, or else the first frame start.
  long long first_frame = 0;
  long long first_start = 0;
  for (long long q = skip + 1; q <= Length(data) && first_frame == 0; ++q) {
    if (!IsHeaderAt(data, q)) continue;
    if (first_start == 0) first_start = q;
    if (IsConfirmedAt(data, q, Length(data))) first_frame = q;
  }
  if (first_frame == 0) first_frame = first_start;
  if (first_frame > 1) {
    found = true;
    data = Substring(data, first_frame);
  }

  // Well-formed blocks at the end, each with the ID3v1 block behind it.
  for (;;) {
    long long e = Length(data);
    if (e >= 128 && TextAt(data, e - 127, "TAG")) e -= 128;
    long long begin = ApeTagEndingAt(data, e);
    if (begin == 0) begin = Lyrics3v2EndingAt(data, e);
    if (begin == 0) begin = Lyrics3v1EndingAt(data, e);
    if (begin == 0) begin = AppendedId3v2EndingAt(data, e);
    if (begin == 0) break;
    found = true;
    data = Substring(data, 1, begin - 1);
  }

  long long s = WindowStart(data, 1001);
  if (FindFirst(s, data, "APE") > 0) {
    found = true;
    const long long q = FindFirst(s, data, "APETAG");
    if (q > 0) data = Substring(data, 1, q - 1);
  }

  s = WindowStart(data, 1001);
  if (const long long q = FindFirst(s, data, "TAG"); q > 0) {
    found = true;
    data = Substring(data, 1, q - 1);
  }

  // The encoder's text counts behind the last audio frame of the window only.
  s = WindowStart(data, 50001);
  if (Length(data) > 0) {
    const Text window = Substring(data, s);
    const long long after = AfterLastFrame(window, 1);
    if (const long long q = FindFirst(after, window, "LAME3.96"); q > 0) {
      found = true;
      data = Substring(data, 1, s + q - 2);
    }
  }
  return CutContent{data, found};
}

}  // namespace mp3tidy
