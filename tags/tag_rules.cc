#include "tags/tag_rules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tags/mpeg_bytes.h"

namespace {

// First offset in [from, to) at which the whole marker lies inside [from, to);
// -1 when there is none. The tail buffer starts at file offset base.
std::int64_t FindInTail(const std::vector<unsigned char>& tail, std::int64_t base, std::string_view marker,
                        std::int64_t from, std::int64_t to) {
  const std::string_view view(reinterpret_cast<const char*>(tail.data()), static_cast<size_t>(to - base));
  const size_t hit = view.find(marker, static_cast<size_t>(from - base));
  return hit == std::string_view::npos ? -1 : base + static_cast<std::int64_t>(hit);
}

bool HasFrameSyncInTail(const std::vector<unsigned char>& tail, std::int64_t base, std::int64_t from,
                        std::int64_t to) {
  for (std::int64_t i = from - base; i + 1 < to - base; ++i) {
    if (IsFrameSync(tail[static_cast<size_t>(i)], tail[static_cast<size_t>(i + 1)])) return true;
  }
  return false;
}

// The end of the leading run of well-formed ID3v2 blocks (0 without one).
bool FindLeadingBlockEnd(std::int64_t size, const ReadBytes& read, std::int64_t* block_end) {
  std::int64_t end = 0;
  unsigned char header[kId3v2HeaderSize];
  while (size - end >= kId3v2HeaderSize) {
    if (read(end, header, kId3v2HeaderSize) != kId3v2HeaderSize) return false;
    std::int64_t length = 0;
    if (!MeasureId3v2Block(header, &length)) break;
    end = std::min(size, end + length);
  }
  *block_end = end;
  return true;
}

// The first offset at or after from where an audio frame starts; -1 when
// none does. Reads chunk bytes at a time, each piece overlapping the next by
// the two bytes a header needs beyond its first byte, so that no header is
// missed at a piece boundary.
bool FindFirstFrame(std::int64_t size, const ReadBytes& read, std::int64_t from, std::int64_t chunk,
                    std::int64_t* frame) {
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk + 2));
  for (std::int64_t pos = from; pos < size; pos += chunk) {
    const std::int64_t want = std::min(chunk + 2, size - pos);
    if (read(pos, buffer.data(), want) != want) return false;
    const unsigned char* data = buffer.data();
    const std::int64_t starts = std::min(chunk, want);
    for (std::int64_t j = 0; j < starts; ++j) {
      const void* hit = std::memchr(data + j, 0xFF, static_cast<size_t>(starts - j));
      if (hit == nullptr) break;
      j = static_cast<const unsigned char*>(hit) - data;
      if (StartsFrame(data + j, want - j)) {
        *frame = pos + j;
        return true;
      }
    }
  }
  *frame = -1;
  return true;
}

}  // namespace

bool FindKeptRange(std::int64_t size, const ReadBytes& read, KeptRange* kept, std::int64_t chunk) {
  KeptRange range{0, size, false};
  if (size < 0 || chunk < 1) return false;

  // Leading block: cut exactly at the first audio frame behind the ID3v2
  // blocks, so that neither a chance sync pair inside a tag nor audio in
  // front of a chance 0xFF 0xFB is taken for the start of the audio.
  std::int64_t block_end = 0;
  std::int64_t frame = -1;
  if (!FindLeadingBlockEnd(size, read, &block_end)) return false;
  if (!FindFirstFrame(size, read, block_end, chunk, &frame)) return false;
  if (frame > 0) {
    range.start = frame;
    range.TagFound = true;
  }

  // Trailing rules: each looks at the end of what the rules before it kept,
  // so one read of the last kTailBytes covers all of them.
  const std::int64_t base = std::max(range.start, size - kTailBytes);
  std::vector<unsigned char> tail(static_cast<size_t>(size - base));
  if (read(base, tail.data(), size - base) != size - base) return false;
  const auto window_begin = [&](std::int64_t window) {
    return range.end - std::min(range.end - range.start, window);
  };

  // APE: "APE" in the window marks the file as tagged; the cut needs "APETAG".
  std::int64_t from = window_begin(kApeWindow);
  if (FindInTail(tail, base, kApeMarker, from, range.end) >= 0) {
    range.TagFound = true;
    const std::int64_t hit = FindInTail(tail, base, kApeTagMarker, from, range.end);
    if (hit >= 0) range.end = hit;
  }

  // ID3v1.
  from = window_begin(kId3v1Window);
  if (const std::int64_t hit = FindInTail(tail, base, kId3v1Marker, from, range.end); hit >= 0) {
    range.TagFound = true;
    range.end = hit;
  }

  // The encoder's text is also written inside audio frames: it counts only
  // when no frame follows it.
  from = window_begin(kLameWindow);
  if (const std::int64_t hit = FindInTail(tail, base, kLameMarker, from, range.end);
      hit >= 0 && !HasFrameSyncInTail(tail, base, hit, range.end)) {
    range.TagFound = true;
    range.end = hit;
  }

  *kept = range;
  return true;
}
