// The tag rules on the whole content in memory, step by step with the text
// operations and 1-based positions. Deliberately shares no helper with the
// streaming scan, so that the two can check each other.
#include <algorithm>

#include "tags/tag_rules.h"
#include "text/text.h"

namespace {

int ByteAt(const Text& data, long long position) { return static_cast<unsigned char>(data[position - 1]); }

bool IsHeaderAt(const Text& data, long long q) {
  const long long L = Length(data);
  if (q + 1 > L || ByteAt(data, q) != 0xFF) return false;
  const int b1 = ByteAt(data, q + 1);
  if (b1 == 0xFB) return true;
  if (q + 2 > L) return false;
  const int b2 = ByteAt(data, q + 2);
  return b1 >= 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 && (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;
}

// Start of the search window of the last `window` bytes (1-based); the whole
// content when it is not longer than that.
long long WindowStart(const Text& data, long long window) { return std::max(1LL, Length(data) - window + 1); }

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
  long long first_frame = 0;
  for (long long q = skip + 1; q <= Length(data) && first_frame == 0; ++q) {
    if (IsHeaderAt(data, q)) first_frame = q;
  }
  if (first_frame > 1) {
    found = true;
    data = Substring(data, first_frame);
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

  s = WindowStart(data, 50001);
  if (const long long q = FindFirst(s, data, "LAME3.96"); q > 0) {
    const Text rest = Substring(data, q);
    bool frame_follows = false;
    for (long long k = 1; k < Length(rest); ++k) {
      if (ByteAt(rest, k) == 0xFF && ByteAt(rest, k + 1) >= 0xE0) frame_follows = true;
    }
    if (!frame_follows) {
      found = true;
      data = Substring(data, 1, q - 1);
    }
  }
  return CutContent{data, found};
}
