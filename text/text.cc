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

struct CaseTables {
  std::array<unsigned char, 256> Upper{};
  std::array<unsigned char, 256> Lower{};
  constexpr CaseTables() {
    for (int c = 0; c < 256; ++c) {
      Upper[c] = static_cast<unsigned char>(c);
      Lower[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
      Upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
      Lower[c - 'a' + 'A'] = static_cast<unsigned char>(c);
    }
    for (const auto& [small, capital] : kExtraCasePairs) {
      Upper[small] = capital;
      Lower[capital] = small;
    }
  }
};

constexpr CaseTables kCase;

Text MapBytes(std::string_view t, const std::array<unsigned char, 256>& map) {
  Text out(t);
  for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

long long Length(std::string_view t) { return static_cast<long long>(t.size()); }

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

long long FindFirst(long long s, std::string_view t, std::string_view f) {
  const long long len = Length(t);
  const long long flen = Length(f);
  if (len == 0 || s == 0 || s > len) return 0;
  if (s > 0) {
    if (flen == 0) return s;
    const size_t q = t.find(f, static_cast<size_t>(s - 1));
    return q == std::string_view::npos ? 0 : static_cast<long long>(q) + 1;
  }
  // Backwards: the last occurrence that ends at or before len + s + 1.
  if (flen == 0) return 0;
  const long long bound = len + s + 1;
  if (bound < flen) return 0;
  const size_t q = t.substr(0, static_cast<size_t>(bound)).rfind(f);
  return q == std::string_view::npos ? 0 : static_cast<long long>(q) + 1;
}

long long CountOf(std::string_view t, std::string_view f) {
  if (f.empty()) return 0;
  long long count = 0;
  for (size_t q = t.find(f); q != std::string_view::npos; q = t.find(f, q + f.size())) ++count;
  return count;
}

Text ReplaceAll(std::string_view t, std::string_view f, std::string_view r) {
  if (f.empty() || t.empty() || f.size() > t.size()) return Text(t);
  size_t q = t.find(f);
  if (q == std::string_view::npos) return Text(t);
  Text out;
  out.reserve(t.size());
  size_t from = 0;
  while (q != std::string_view::npos) {
    out.append(t, from, q - from);
    out.append(r);
    from = q + f.size();
    q = t.find(f, from);
  }
  out.append(t, from);
  return out;
}

Text RemoveAll(std::string_view t, std::string_view f) { return ReplaceAll(t, f, {}); }

Text Substring(std::string_view t, long long s, long long n) {
  const long long len = Length(t);
  if (s == 0 || s > len) return {};
  if (s < 0) {
    s = len + s + 1;
    if (s < 1) return {};
  }
  const long long rest = len - s + 1;
  const long long count = (n < 0 || n > rest) ? rest : n;
  return Text(t.substr(static_cast<size_t>(s - 1), static_cast<size_t>(count)));
}

Text RightPart(std::string_view t, long long n) {
  const long long len = Length(t);
  if (n < 0 || n >= len) return Text(t);
  return Text(t.substr(static_cast<size_t>(len - n)));
}

Text TextBefore(long long s, std::string_view t, std::string_view p) {
  if (s > Length(t)) return {};
  const long long q = FindFirst(s, t, p);
  if (q == 0 || s < 1) return Substring(t, s);
  return Substring(t, s, q - s);
}

Text TextAfter(long long s, std::string_view t, std::string_view p) {
  if (s > Length(t)) return {};
  if (p.empty()) return Text(t);
  const long long q = FindFirst(s, t, p);
  if (q == 0) return Text(t);
  return Substring(t, q + Length(p));
}

unsigned char UpperCaseByte(unsigned char c) { return kCase.Upper[c]; }
unsigned char LowerCaseByte(unsigned char c) { return kCase.Lower[c]; }

Text UpperCase(std::string_view t) { return MapBytes(t, kCase.Upper); }
Text LowerCase(std::string_view t) { return MapBytes(t, kCase.Lower); }

int CharCode(std::string_view t) { return t.empty() ? -1 : static_cast<unsigned char>(t[0]); }

Text NumberText(long long x) {
  // Written in one go: GCC 12 at -O3 takes " " + std::to_string(x) for an
  // overlapping copy (a false -Wrestrict alarm).
  char buffer[24];
  const int length = std::snprintf(buffer, sizeof buffer, x < 0 ? "%lld" : " %lld", x);
  return Text(buffer, static_cast<std::size_t>(length));
}

Text FormatTimeText(int hours, int minutes, int seconds) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours % 100, minutes % 100, seconds % 100);
  return buffer;
}

Text TimeText() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);  // one thread: the shared buffer is safe
  if (local == nullptr) return FormatTimeText(0, 0, 0);
  return FormatTimeText(local->tm_hour, local->tm_min, local->tm_sec);
}

void SortNames(std::vector<Text>& list, long long n) {
  n = std::clamp<long long>(n, 0, static_cast<long long>(list.size()));
  std::sort(
      list.begin(), list.begin() + n, [](const Text& a, const Text& b) { return CompareText(a, b) == Order::Less; });
}

}  // namespace mp3tidy
