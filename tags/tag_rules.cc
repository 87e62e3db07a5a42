// SPDX-License-Identifier: MIT
#include "tags/tag_rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "tags/mpeg_bytes.h"

namespace mp3tidy {

namespace {

// First offset in [from, to) at which the whole marker lies inside [from, to);
// -1 when there is none. The tail buffer starts at file offset base.
std::int64_t FindInTail(const std::vector<unsigned char>& tail,
                        std::int64_t base,
                        std::string_view marker,
                        std::int64_t from,
                        std::int64_t to) {
  if (from >= to) return -1;
  const std::string_view view(reinterpret_cast<const char*>(tail.data()), static_cast<size_t>(to - base));
  const size_t hit = view.find(marker, static_cast<size_t>(from - base));
  return hit == std::string_view::npos ? -1 : base + static_cast<std::int64_t>(hit);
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

// Whether a frame confirmed by its successor starts at pos: a complete header
// whose frame reaches the end of the content or is followed by a complete
// header of the same stream. The bytes from pos on that are in memory are
// data[0, available); the successor's header is read when it lies beyond.
bool IsConfirmedFrame(const unsigned char* data,
                      std::int64_t available,
                      std::int64_t pos,
                      std::int64_t end,
                      const ReadBytes& read,
                      bool* failed) {
  FrameHeader header;
  if (available < 3 || !ReadFrameHeader(data, &header)) return false;
  const std::int64_t next = pos + header.Length;
  if (next >= end) return true;
  if (next + 3 > end) return false;
  std::array<unsigned char, 3> copy{};
  const unsigned char* successor = data + header.Length;
  if (header.Length + 3 > available) {
    if (read(next, copy.data(), 3) != 3) {
      *failed = true;
      return false;
    }
    successor = copy.data();
  }
  FrameHeader following;
  return ReadFrameHeader(successor, &following) && SameStream(header, following);
}

// The first offset at or after from where a confirmed frame starts; failing
// that, the first frame start of any kind (StartsFrame); -1 when there is
// none. Reads chunk bytes at a time, each piece overlapping the next by the
// two bytes a header needs beyond its first byte, so that no header is
// missed at a piece boundary.
bool FindFirstFrame(
    std::int64_t size, const ReadBytes& read, std::int64_t from, std::int64_t chunk, std::int64_t* frame) {
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk + 2));
  std::int64_t first_start = -1;
  bool failed = false;
  for (std::int64_t pos = from; pos < size; pos += chunk) {
    const std::int64_t want = std::min(chunk + 2, size - pos);
    if (read(pos, buffer.data(), want) != want) return false;
    const unsigned char* data = buffer.data();
    const std::int64_t starts = std::min(chunk, want);
    for (std::int64_t j = 0; j < starts; ++j) {
      const void* hit = std::memchr(data + j, 0xFF, static_cast<size_t>(starts - j));
      if (hit == nullptr) break;
      j = static_cast<const unsigned char*>(hit) - data;
      if (!StartsFrame(data + j, want - j)) continue;
      if (first_start < 0) first_start = pos + j;
      if (IsConfirmedFrame(data + j, want - j, pos + j, size, read, &failed)) {
        *frame = pos + j;
        return true;
      }
      if (failed) return false;
    }
  }
  *frame = first_start;
  return true;
}

// ---- Tag blocks at the end ----

std::uint32_t LittleEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

bool Matches(const unsigned char* p, std::string_view marker) {
  return std::memcmp(p, marker.data(), marker.size()) == 0;
}

// Reads exactly count bytes at offset, which the caller keeps inside the file.
bool ReadExactly(const ReadBytes& read, std::int64_t offset, unsigned char* buffer, std::int64_t count) {
  return read(offset, buffer, count) == count;
}

// Each finder looks for its block ending exactly at end and lying wholly at
// or after start; it gives the block's first offset, or -1. It returns false
// only when a read fails.

// An APE tag: a footer "APETAGEX" with version 1000 or 2000, a tag size
// (items and footer) and an item count that fit in front of it, and not
// marked as a header; and, when its flags say so, a header of the same
// version, size and count in front of the items.
bool FindApeTag(const ReadBytes& read, std::int64_t start, std::int64_t end, std::int64_t* block) {
  *block = -1;
  if (end - start < kApeFrameSize) return true;
  unsigned char footer[kApeFrameSize];
  if (!ReadExactly(read, end - kApeFrameSize, footer, kApeFrameSize)) return false;
  if (!Matches(footer, kApeFrameMarker)) return true;
  const std::uint32_t version = LittleEndian32(footer + 8);
  const std::int64_t tag_size = LittleEndian32(footer + 12);
  const std::int64_t items = LittleEndian32(footer + 16);
  const std::uint32_t flags = LittleEndian32(footer + 20);
  if (version != 1000 && version != 2000) return true;
  if ((flags & (1U << 29)) != 0) return true;  // a header where the footer belongs
  if (tag_size < kApeFrameSize || tag_size > end - start) return true;
  if (items * kApeSmallestItem > tag_size - kApeFrameSize) return true;
  std::int64_t first = end - tag_size;
  if ((flags & (1U << 31)) != 0) {
    first -= kApeFrameSize;
    if (first < start) return true;
    unsigned char header[kApeFrameSize];
    if (!ReadExactly(read, first, header, kApeFrameSize)) return false;
    if (!Matches(header, kApeFrameMarker) || std::memcmp(header + 8, footer + 8, 12) != 0) return true;
  }
  *block = first;
  return true;
}

// Lyrics3 v2: "LYRICSBEGIN", fields, six decimal digits giving the size of
// both, "LYRICS200".
bool FindLyrics3v2(const ReadBytes& read, std::int64_t start, std::int64_t end, std::int64_t* block) {
  *block = -1;
  const std::int64_t trailer = 6 + static_cast<std::int64_t>(kLyrics2End.size());
  if (end - start < trailer + static_cast<std::int64_t>(kLyricsBegin.size())) return true;
  unsigned char tail[15];
  if (!ReadExactly(read, end - trailer, tail, trailer)) return false;
  if (!Matches(tail + 6, kLyrics2End)) return true;
  std::int64_t size = 0;
  for (int i = 0; i < 6; ++i) {
    if (tail[i] < '0' || tail[i] > '9') return true;
    size = size * 10 + (tail[i] - '0');
  }
  const std::int64_t first = end - trailer - size;
  if (first < start) return true;
  unsigned char begin[11];
  if (!ReadExactly(read, first, begin, 11)) return false;
  if (Matches(begin, kLyricsBegin)) *block = first;
  return true;
}

// Lyrics3 v1: "LYRICSBEGIN", at most 5,100 bytes of text, "LYRICSEND"; the
// block starts at the last "LYRICSBEGIN" in reach of its end.
bool FindLyrics3v1(const ReadBytes& read, std::int64_t start, std::int64_t end, std::int64_t* block) {
  *block = -1;
  const auto end_size = static_cast<std::int64_t>(kLyrics1End.size());
  const auto begin_size = static_cast<std::int64_t>(kLyricsBegin.size());
  if (end - start < end_size + begin_size) return true;
  unsigned char marker[9];
  if (!ReadExactly(read, end - end_size, marker, end_size)) return false;
  if (!Matches(marker, kLyrics1End)) return true;
  const std::int64_t text_end = end - end_size;
  const std::int64_t from = std::max(start, text_end - kLyrics1MaxText - begin_size);
  std::vector<unsigned char> region(static_cast<size_t>(text_end - from));
  if (!ReadExactly(read, from, region.data(), text_end - from)) return false;
  const std::string_view view(reinterpret_cast<const char*>(region.data()), region.size());
  const size_t hit = view.rfind(kLyricsBegin);
  if (hit != std::string_view::npos) *block = from + static_cast<std::int64_t>(hit);
  return true;
}

// An ID3v2.4 tag appended at the end: a footer "3DI", version 4, the footer
// flag and a syncsafe size, with the header "ID3" it points to carrying the
// same version, flags and size.
bool FindAppendedId3v2(const ReadBytes& read, std::int64_t start, std::int64_t end, std::int64_t* block) {
  *block = -1;
  if (end - start < 2 * kId3v2HeaderSize) return true;
  unsigned char footer[kId3v2HeaderSize];
  if (!ReadExactly(read, end - kId3v2HeaderSize, footer, kId3v2HeaderSize)) return false;
  if (!Matches(footer, kId3v2FooterMarker) || footer[3] != 4 || footer[4] == 0xFF || (footer[5] & 0x10) == 0)
    return true;
  if ((footer[6] | footer[7] | footer[8] | footer[9]) & 0x80) return true;
  const std::int64_t body = (std::int64_t{footer[6]} << 21) | (std::int64_t{footer[7]} << 14) |
                            (std::int64_t{footer[8]} << 7) | std::int64_t{footer[9]};
  const std::int64_t first = end - 2 * kId3v2HeaderSize - body;
  if (first < start) return true;
  unsigned char header[kId3v2HeaderSize];
  if (!ReadExactly(read, first, header, kId3v2HeaderSize)) return false;
  if (header[0] == 'I' && header[1] == 'D' && header[2] == '3' && std::memcmp(header + 3, footer + 3, 7) == 0)
    *block = first;
  return true;
}

// Cuts the well-formed tag blocks at the end, one after the other: an APE
// tag, a Lyrics3 v2 or v1 block or an appended ID3v2.4 tag that ends the
// content or stands right before a 128-byte ID3v1 block at its end, which
// goes with it.
bool CutEndBlocks(const ReadBytes& read, KeptRange* range, std::vector<CutBlock>* cuts) {
  using Finder = bool (*)(const ReadBytes&, std::int64_t, std::int64_t, std::int64_t*);
  static constexpr Finder kFinders[] = {FindApeTag, FindLyrics3v2, FindLyrics3v1, FindAppendedId3v2};
  static constexpr CutKind kKinds[] = {CutKind::Ape, CutKind::Lyrics3, CutKind::Lyrics3, CutKind::AppendedId3v2};
  for (;;) {
    std::int64_t end = range->End;
    if (end - range->Start >= kId3v1Size) {
      unsigned char marker[3];
      if (!ReadExactly(read, end - kId3v1Size, marker, 3)) return false;
      if (Matches(marker, kId3v1Marker)) end -= kId3v1Size;
    }
    std::int64_t block = -1;
    std::size_t which = 0;
    for (; which < std::size(kFinders); ++which) {
      if (!kFinders[which](read, range->Start, end, &block)) return false;
      if (block >= 0) break;
    }
    if (block < 0) return true;
    if (cuts != nullptr) {
      if (end != range->End) cuts->push_back({CutKind::Id3v1, range->End - end});
      cuts->push_back({kKinds[which], end - block});
    }
    range->End = block;
    range->TagFound = true;
  }
}

// The end of the last audio frame in tail[from, to): frames are walked from
// each confirmed frame start on, as long as a complete header of the same
// stream follows; the last frame may run past to. Gives from when no
// confirmed frame lies in the range.
std::int64_t AudioEnd(const std::vector<unsigned char>& tail, std::int64_t base, std::int64_t from, std::int64_t to) {
  const auto header_at = [&](std::int64_t pos, FrameHeader* header) {
    return pos + 3 <= to && ReadFrameHeader(tail.data() + (pos - base), header);
  };
  std::int64_t audio_end = from;
  std::int64_t pos = from;
  while (pos < to) {
    FrameHeader header;
    FrameHeader next;
    const bool confirmed =
        header_at(pos, &header) &&
        (pos + header.Length >= to || (header_at(pos + header.Length, &next) && SameStream(header, next)));
    if (!confirmed) {
      ++pos;
      continue;
    }
    const FrameHeader stream = header;
    do {
      pos += header.Length;
      audio_end = std::min(pos, to);
    } while (pos < to && header_at(pos, &header) && SameStream(stream, header));
  }
  return audio_end;
}

}  // namespace

bool FindKeptRange(
    std::int64_t size, const ReadBytes& read, KeptRange* kept, std::int64_t chunk, std::vector<CutBlock>* cuts) {
  KeptRange range{0, size, false};
  std::vector<CutBlock> found;
  if (size < 0 || chunk < 1) return false;

  // Leading block: cut at the first confirmed audio frame behind the ID3v2
  // blocks, so that neither a chance sync pair inside a tag (also behind a
  // block whose declared size is too small) nor audio in front of a chance
  // 0xFF 0xFB is taken for the start of the audio.
  std::int64_t block_end = 0;
  std::int64_t frame = -1;
  if (!FindLeadingBlockEnd(size, read, &block_end)) return false;
  if (!FindFirstFrame(size, read, block_end, chunk, &frame)) return false;
  if (frame > 0) {
    range.Start = frame;
    range.TagFound = true;
    found.push_back({CutKind::Leading, frame});
  }

  // Well-formed blocks at the end, whatever their size: only their frames
  // and headers are read.
  if (!CutEndBlocks(read, &range, &found)) return false;

  // The byte-pattern rules: each looks at the end of what the rules before
  // it kept, so one read of the last kTailBytes covers all of them.
  const std::int64_t base = std::max(range.Start, range.End - kTailBytes);
  std::vector<unsigned char> tail(static_cast<size_t>(range.End - base));
  if (read(base, tail.data(), range.End - base) != range.End - base) return false;
  const auto window_begin = [&](std::int64_t window) { return range.End - std::min(range.End - range.Start, window); };

  // APE: "APE" in the window marks the file as tagged; the cut needs "APETAG".
  std::int64_t from = window_begin(kApeWindow);
  if (FindInTail(tail, base, kApeMarker, from, range.End) >= 0) {
    range.TagFound = true;
    const std::int64_t hit = FindInTail(tail, base, kApeTagMarker, from, range.End);
    if (hit >= 0) {
      found.push_back({CutKind::Ape, range.End - hit});
      range.End = hit;
    }
  }

  // ID3v1.
  from = window_begin(kId3v1Window);
  if (const std::int64_t hit = FindInTail(tail, base, kId3v1Marker, from, range.End); hit >= 0) {
    range.TagFound = true;
    found.push_back({CutKind::Id3v1, range.End - hit});
    range.End = hit;
  }

  // The encoder's text is also written inside audio frames: it counts only
  // behind the end of the last frame.
  from = window_begin(kLameWindow);
  from = AudioEnd(tail, base, from, range.End);
  if (const std::int64_t hit = FindInTail(tail, base, kLameMarker, from, range.End); hit >= 0) {
    range.TagFound = true;
    found.push_back({CutKind::Trailer, range.End - hit});
    range.End = hit;
  }

  *kept = range;
  if (cuts != nullptr) *cuts = std::move(found);
  return true;
}

}  // namespace mp3tidy
