// SPDX-License-Identifier: MIT
#include "text/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace mp3tidy {

namespace {

// Letter pairs of code page 437 that the case maps know besides a-z.
constexpr std::array<std::pair<unsigned char, unsigned char>, 7> kExtraCasePairs = {{
    {0x84, 0x8E},
    {0x94, 0x99},
    {0x81, 0x9A},
    {0x82, 0x90},
    {0xA4, 0xA5},
    {0x86, 0x8F},
    {0x87, 0x80},
}};

// Two 256-entry byte maps built at compile time: every byte starts mapped to itself, then a-z and
// the extra pairs are overwritten, so any byte not named keeps its value in both maps.
struct CaseTables {
  std::array<unsigned char, 256> Upper{};
  std::array<unsigned char, 256> Lower{};
  constexpr CaseTables() {
    for (int c = 0; c < 256; ++c) {
      Upper[c] = static_cast<unsigned char>(c);
      Lower[c] = static_cast<unsigned char>(c);
    }
    // One loop fills both maps, so they stay inverses on the letters; e.g. 'q' (113) goes to 113 -
    // 97 + 65 = 81, which is 'Q'.
    for (int c = 'a'; c <= 'z'; ++c) {
      Upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
      Lower[c - 'a' + 'A'] = static_cast<unsigned char>(c);
    }
    // Each pair sets only its own two entries, so the maps stay inverses for these bytes too.
    for (const auto& [small, capital] : kExtraCasePairs) {
      Upper[small] = capital;
      Lower[capital] = small;
    }
  }
};

constexpr CaseTables kCase;

// Copies t and rewrites each byte through map; the cast to unsigned char keeps bytes from 128 up
// from indexing the map with a negative value.
Text MapBytes(std::string_view t, const std::array<unsigned char, 256>& map) {
  Text out(t);
  for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

long long Length(std::string_view text) { return static_cast<long long>(text.size()); }

// Only the common prefix is compared byte by byte; the length tie-break afterwards makes "DE" less
// than "DE  ".
Order CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? Order::Less : Order::Greater;
  }
  if (a.size() == b.size()) return Order::Equal;
  return a.size() < b.size() ? Order::Less : Order::Greater;
}

long long FindFirst(long long start, std::string_view text, std::string_view search) {
  const long long len = Length(text);
  const long long search_length = Length(search);
  // These returns come before the direction split, so they hold for positive and negative starts
  // alike.
  if (len == 0 || start == 0 || start > len) return 0;
  if (start > 0) {
    if (search_length == 0) return start;
    // start - 1 turns the 1-based position into an offset, and the result is shifted back; e.g.
    // start 3 in "abcabc" for "bc" finds offset 4 and returns 5.
    const size_t q = text.find(search, static_cast<size_t>(start - 1));
    return q == std::string_view::npos ? 0 : static_cast<long long>(q) + 1;
  }
  // Backwards: the last occurrence that ends at or before len + start + 1.
  if (search_length == 0) return 0;
  // bound is how many leading bytes an occurrence must fit in: for "abcabc" and start -2 it is 6 -
  // 2 + 1 = 5, so rfind in "abcab" gives offset 1 and the result 2.
  const long long bound = len + start + 1;
  // Since search is not empty here, this also stops a bound of zero or below before the cast to
  // size_t; start -7 on a 6-byte text gives bound 0.
  if (bound < search_length) return 0;
  const size_t q = text.substr(0, static_cast<size_t>(bound)).rfind(search);
  return q == std::string_view::npos ? 0 : static_cast<long long>(q) + 1;
}

long long CountOf(std::string_view text, std::string_view search) {
  if (search.empty()) return 0;
  long long count = 0;
  // Each next search starts just behind the previous match, so "aaaa" with "aa" matches at offsets
  // 0 and 2 only.
  for (size_t q = text.find(search); q != std::string_view::npos; q = text.find(search, q + search.size())) ++count;
  return count;
}

Text ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  if (search.empty() || text.empty() || search.size() > text.size()) return Text(text);
  size_t q = text.find(search);
  if (q == std::string_view::npos) return Text(text);
  Text out;
  out.reserve(text.size());
  size_t from = 0;
  while (q != std::string_view::npos) {
    // The gap since the last match goes out first, then the replacement; the next find runs on the
    // original text from the match's end.
    out.append(text, from, q - from);
    out.append(replacement);
    from = q + search.size();
    q = text.find(search, from);
  }
  out.append(text, from);
  return out;
}

Text RemoveAll(std::string_view text, std::string_view search) { return ReplaceAll(text, search, {}); }

Text Substring(std::string_view text, long long start, long long count) {
  const long long len = Length(text);
  // A negative start becomes len + start + 1, so -1 is the last byte and -4 on the 10-byte
  // "Sommerwind" is 7.
  if (start == 0 || start > len) return {};
  if (start < 0) {
    start = len + start + 1;
    if (start < 1) return {};
  }
  const long long rest = len - start + 1;
  // rest is the number of bytes from start to the end; a negative count or one above rest is cut
  // to it.
  const long long taken = (count < 0 || count > rest) ? rest : count;
  return Text(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(taken)));
}

Text RightPart(std::string_view text, long long count) {
  const long long len = Length(text);
  // Past this check 0 <= count < len, so the offset len - count lies inside the text, and a count
  // of 0 gives the empty tail.
  if (count < 0 || count >= len) return Text(text);
  return Text(text.substr(static_cast<size_t>(len - count)));
}

Text TextBefore(long long start, std::string_view text, std::string_view separator) {
  if (start > Length(text)) return {};
  const long long q = FindFirst(start, text, separator);
  // A start below 1 also takes this path, so a found position is not used for it; TextBefore(3,
  // "a.bc", ".") finds nothing and returns "bc".
  if (q == 0 || start < 1) return Substring(text, start);
  // q - start is the length up to the separator: for "a.b.c" with start 3, q is 4 and one byte "b"
  // comes back.
  return Substring(text, start, q - start);
}

Text TextAfter(long long start, std::string_view text, std::string_view separator) {
  if (start > Length(text)) return {};
  if (separator.empty()) return Text(text);
  const long long q = FindFirst(start, text, separator);
  if (q == 0) return Text(text);
  // When the separator ends the text this position is len + 1, past the end, so Substring gives
  // "".
  return Substring(text, q + Length(separator));
}

unsigned char UpperCaseByte(unsigned char c) { return kCase.Upper[c]; }
unsigned char LowerCaseByte(unsigned char c) { return kCase.Lower[c]; }

Text UpperCase(std::string_view text) { return MapBytes(text, kCase.Upper); }
Text LowerCase(std::string_view text) { return MapBytes(text, kCase.Lower); }

// The cast to unsigned char first makes bytes from 128 up give 128 to 255 rather than negative
// values.
int CharCode(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text[0]); }

Text NumberText(long long number) {
  // Written in one go: GCC 12 at -O3 takes " " + std::to_string(number) for
  // an overlapping copy (a false -Wrestrict alarm).
  char buffer[24];
  // The blank goes into the format only for number >= 0; the longest result, 20 characters plus
  // the terminator, fits the 24 bytes.
  const int length = std::snprintf(buffer, sizeof buffer, number < 0 ? "%lld" : " %lld", number);
  return Text(buffer, static_cast<std::size_t>(length));
}

Text FormatTimeText(int hours, int minutes, int seconds) {
  char buffer[16];
  // Each field is reduced modulo 100 so a non-negative value prints in exactly two digits.
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours % 100, minutes % 100, seconds % 100);
  return buffer;
}

Text TimeText() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);  // one thread: the shared buffer is safe
  // If localtime fails, "00:00:00" is returned instead of reading through a null pointer.
  if (local == nullptr) return FormatTimeText(0, 0, 0);
  return FormatTimeText(local->tm_hour, local->tm_min, local->tm_sec);
}

void SortNames(std::vector<Text>& list, long long count) {
  count = std::clamp<long long>(count, 0, static_cast<long long>(list.size()));
  std::sort(list.begin(), list.begin() + count, [](const Text& a, const Text& b) {
    return CompareText(a, b) == Order::Less;
  });
}

}  // namespace mp3tidy
