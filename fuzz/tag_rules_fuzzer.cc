// SPDX-License-Identifier: MIT
// The streaming tag decision against the in-memory one on any content: the
// same kept range and the same "tag found", at any piece size, with reads
// that stay inside the file and within the stated bound. A failing read, or
// a file shorter than stated, must give a failed decision, never a range.
//
// Input: piece size (2 bytes), a run length (2 bytes) and its byte (1 byte),
// where the run goes (2 bytes), a fault (1 byte), then the content. The run
// lets a short input stand for a file past the 52,003 bytes the trailing
// rules read.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tags/tag_rules.h"
#include "tags/tag_rules_in_memory.h"

using namespace mp3tidy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int64_t chunk = 1 + in.Word();
  // Mostly short runs (long files run slowly); one word value in 64 makes the
  // file end around the edge of what the trailing rules read (48,000 to
  // 56,184 bytes).
  const std::uint16_t run_word = in.Word();
  const std::size_t run = run_word < 0xFC00 ? run_word % 2048 : 48000 + 8 * std::size_t{run_word - 0xFC00u};
  const char run_byte = static_cast<char>(in.Byte());
  const std::size_t run_at = in.Word();
  const std::uint8_t fault = in.Byte();
  const std::string_view bytes = in.Rest();
  const std::size_t split = std::min(run_at, bytes.size());
  std::string content(bytes.substr(0, split));
  content.append(run, run_byte);
  content.append(bytes.substr(split));

  // Fault 0x80 + n: the n-th read fails. Fault 0x40 + n: the file holds n + 1
  // bytes fewer than its stated size (a file cut short while read).
  const bool failing_read = (fault & 0x80) != 0;
  const bool cut_short = !failing_read && (fault & 0x40) != 0;
  const int fail_at = fault & 0x3F;
  const auto real_size = static_cast<std::int64_t>(content.size());
  const std::int64_t stated_size = real_size + (cut_short ? fail_at + 1 : 0);
  const std::int64_t bound = std::max(chunk + 2, kTailBytes);

  int reads = 0;
  bool failed = false;
  const ReadBytes read = [&](std::int64_t offset, unsigned char* buffer, std::int64_t count) -> std::int64_t {
    if (offset < 0 || count < 0 || offset > stated_size || count > stated_size - offset)
      fuzz::Fail("read outside the file");
    if (count > bound) fuzz::Fail("read larger than the bound");
    if (failing_read && reads++ == fail_at) {
      failed = true;
      return -1;
    }
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, real_size - offset));
    if (n > 0) std::memcpy(buffer, content.data() + offset, static_cast<std::size_t>(n));
    if (n < count) failed = true;
    return n;
  };

  KeptRange kept;
  const bool ok = FindKeptRange(stated_size, read, &kept, chunk);
  if (failed) {
    if (ok) fuzz::Fail("a failed or short read gave a kept range");
    return 0;
  }
  if (!ok) fuzz::Fail("the decision failed with every read served");
  if (kept.Start < 0 || kept.Start > kept.End || kept.End > real_size) fuzz::Fail("kept range outside the file");

  const CutContent expected = CutTagsInMemory(content);
  const std::string_view streamed = std::string_view(content).substr(static_cast<std::size_t>(kept.Start),
                                                                     static_cast<std::size_t>(kept.End - kept.Start));
  if (streamed != expected.Content) fuzz::Fail("streaming and in-memory kept ranges differ");
  if (kept.TagFound != expected.TagFound) fuzz::Fail("streaming and in-memory \"tag found\" differ");
  return 0;
}
