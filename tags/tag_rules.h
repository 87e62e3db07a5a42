// SPDX-License-Identifier: MIT
// Where to cut an MP3 file: the bytes in front of the first audio frame and
// the tag blocks at its end. The decision reads the file through a callback,
// in bounded pieces, so that memory stays the same whatever the file size and
// every platform shares the same rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tidy {

// The part of a file that the tag-free copy keeps: bytes [start, end).
struct KeptRange {
  std::int64_t Start = 0;
  std::int64_t End = 0;
  bool TagFound = false;  // some rule found its marker (even when it cut nothing)
};

// Reads up to count bytes at offset into buffer; returns the number read
// (fewer only at the end of the file), or -1 on failure.
using ReadBytes = std::function<std::int64_t(std::int64_t offset, unsigned char* buffer, std::int64_t count)>;

// The forward scan for the first audio frame reads pieces of this size.
constexpr std::int64_t kLeadingScanChunk = 64 * 1024;

// The rules, in order (README, "Tag stripping", says the same for users):
//  1. Leading: behind the leading run of well-formed ID3v2 blocks, the
//     first confirmed frame (a complete header whose successor at the frame
//     length is a complete header of the same version, layer and sampling
//     rate, or whose frame reaches the end of the file); without one, the
//     first frame start of any kind. Everything in front of it is cut.
//  2. End blocks: while the content ends, directly or in front of a 128-byte
//     ID3v1 block, with a well-formed APE tag, Lyrics3 v2 or v1 block or
//     appended ID3v2.4 tag, that block is cut with everything behind it.
//     Only its frames and headers are read, whatever its size.
//  3. The byte-pattern rules, each in its window at the end of what the
//     rules before it kept: "APE"/"APETAG" (1,001 bytes), "TAG" (1,001
//     bytes), then "LAME3.96" (50,001 bytes), which counts only behind the
//     end of the last audio frame that a frame walk over its window finds.
// One read of the last kTailBytes covers step 3: the "LAME3.96" window
// behind two cuts of up to 1,001 bytes each.
constexpr std::int64_t kApeWindow = 1001;
constexpr std::int64_t kId3v1Window = 1001;
constexpr std::int64_t kLameWindow = 50001;
constexpr std::int64_t kTailBytes = kLameWindow + kApeWindow + kId3v1Window;

// One block that the copy loses, for a report of what a copy will cut.
enum class CutKind {
  Leading,        // everything in front of the first audio frame (ID3v2 and more)
  Ape,            // an APE tag, or the "APETAG" rule's cut
  Lyrics3,        // a Lyrics3 v2 or v1 block
  AppendedId3v2,  // an ID3v2.4 tag appended with a footer
  Id3v1,          // a 128-byte ID3v1 tag, or the "TAG" rule's cut
  Trailer,        // the encoder text "LAME3.96" and what follows it
};
struct CutBlock {
  CutKind Kind;
  std::int64_t Size;  // bytes
};

// Decides the kept range of a file of the given size. Never asks for more
// than max(chunk + 2, kTailBytes) bytes at once, whatever the size of the
// file or of its tags. Returns false when a read fails or the file turns out
// shorter than size. When cuts is given, it receives the blocks cut, front
// first, then from the end inwards, as the rules find them; their sizes add
// up to what lies outside the kept range.
bool FindKeptRange(std::int64_t size,
                   const ReadBytes& read,
                   KeptRange* kept,
                   std::int64_t chunk = kLeadingScanChunk,
                   std::vector<CutBlock>* cuts = nullptr);

}  // namespace mp3tidy
