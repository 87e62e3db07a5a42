// Where to cut an MP3 file: the bytes in front of the first audio frame and
// the tag blocks at its end. The decision reads the file through a callback,
// in bounded pieces, so that memory stays the same whatever the file size and
// every platform shares the same rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The part of a file that the tag-free copy keeps: bytes [start, end).
struct KeptRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool TagFound = false;  // some rule found its marker (even when it cut nothing)
};

// Reads up to count bytes at offset into buffer; returns the number read
// (fewer only at the end of the file), or -1 on failure.
using ReadBytes = std::function<std::int64_t(std::int64_t offset, unsigned char* buffer, std::int64_t count)>;

// The forward scan for the first audio frame reads pieces of this size.
constexpr std::int64_t kLeadingScanChunk = 64 * 1024;

// The trailing rules look at most this far back from the end of the content:
// the "LAME3.96" window (50,001 bytes) behind two cuts of up to 1,001 bytes
// each (the APE and the ID3v1 rules).
constexpr std::int64_t kApeWindow = 1001;
constexpr std::int64_t kId3v1Window = 1001;
constexpr std::int64_t kLameWindow = 50001;
constexpr std::int64_t kTailBytes = kLameWindow + kApeWindow + kId3v1Window;

// Decides the kept range of a file of the given size. Never asks for more
// than max(chunk + 2, kTailBytes) bytes at once. Returns false when a read
// fails or the file turns out shorter than size.
bool FindKeptRange(std::int64_t size, const ReadBytes& read, KeptRange* kept,
                   std::int64_t chunk = kLeadingScanChunk);

// The same rules on content held in memory, written as plainly as possible;
// the tests compare the streaming scan against it.
struct CutContent {
  std::string content;
  bool TagFound = false;
};
CutContent CutTagsInMemory(std::string_view content);
