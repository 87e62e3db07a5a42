// SPDX-License-Identifier: MIT
#include "normaliser/separator_case.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "normaliser/byte_classes.h"
#include "text/swar.h"

namespace mp3tidy {

namespace {

constexpr std::array<ReplaceRule, 7> kUmlautRules = {{
    {"ae", "\xE4"},
    {"oe", "\xF6"},
    {"ue", "\xFC"},
    {"Ae", "\xC4"},
    {"Oe", "\xD6"},
    {"Ue", "\xDC"},
    {"Mich\xE4l", "Michael"},  // the name keeps its "ae"; no other word does
}};

constexpr std::array<std::string_view, 6> kUmlautCategories = {"DE  ", "HB  ", "KB  ", "KL  ", "WI  ", "DD  "};
constexpr std::array<std::string_view, 3> kWordStartPrefixes = {"CO", "EN", "XM"};

constexpr std::string_view kSeparator = " -- ";

}  // namespace

// Plain comparisons (a four-byte code as one word): these run for every
// name, and a library compare call costs more than the bytes it compares.
bool IsUmlautCategory(std::string_view CategoryCode) {
  if (CategoryCode.size() != 4) return false;
  std::uint32_t given;
  std::memcpy(&given, CategoryCode.data(), sizeof given);
  for (std::string_view code : kUmlautCategories) {
    std::uint32_t listed;
    std::memcpy(&listed, code.data(), sizeof listed);
    if (given == listed) return true;
  }
  return false;
}

bool RaisesWordStarts(std::string_view CategoryPrefix) {
  if (CategoryPrefix.size() < 2) return false;
  for (std::string_view start : kWordStartPrefixes)
    if (CategoryPrefix[0] == start[0] && CategoryPrefix[1] == start[1]) return true;
  return false;
}

namespace {

// The pair rows (all but the last) as one map from the first letter of a
// pair ending in "e" to its umlaut. No pair can overlap another (the "e" that
// ends each starts none) and no umlaut forms a pair, so one sweep over the
// name does what the pair rows do one after another.
struct UmlautPairMap {
  std::array<unsigned char, 256> Umlaut{};
  constexpr UmlautPairMap() {
    for (std::size_t row = 0; row + 1 < kUmlautRules.size(); ++row) {
      const ReplaceRule& rule = kUmlautRules[row];
      if (rule.Search.size() != 2 || rule.Search[1] != 'e' || rule.Replacement.size() != 1 ||
          rule.Replacement[0] == 'e' || rule.Search[0] == 'e')
        throw std::logic_error("umlaut row is no pair ending in e");
      Umlaut[static_cast<unsigned char>(rule.Search[0])] = static_cast<unsigned char>(rule.Replacement[0]);
    }
    for (std::size_t row = 0; row + 1 < kUmlautRules.size(); ++row)
      if (Umlaut[static_cast<unsigned char>(kUmlautRules[row].Replacement[0])] != 0)
        throw std::logic_error("an umlaut would start a pair");
    // The short-name path finds the first letters as the bytes that read
    // a, o or u once 0x20 is set.
    for (int c = 0; c < 256; ++c) {
      const int folded = c | 0x20;
      if ((Umlaut[static_cast<std::size_t>(c)] != 0) != (folded == 'a' || folded == 'o' || folded == 'u'))
        throw std::logic_error("the pair letters are not a, o, u in either case");
    }
  }
};
constexpr UmlautPairMap kUmlautPairs;
static_assert(kUmlautRules.back().Search.size() == 6 && kUmlautRules.back().Search[4] == '\xE4',
              "the last umlaut row is the one name that gets its letters back");

// UpperCaseByte and LowerCaseByte as tables this file can inline, and
// paired so that a computed 0 or 1 picks the map without a branch.
struct CaseMaps {
  std::array<unsigned char, 256> Upper{};
  std::array<unsigned char, 512> LowerOrUpper{};  // [0..255] lower, [256..511] upper
  std::array<unsigned char, 512> KeepOrUpper{};   // [0..255] unchanged, [256..511] upper
  // Below 128 only A-Z and a-z change, each into the other: then a word of
  // such bytes can be cased with arithmetic.
  bool AsciiOnlyLetters = true;
  // Besides, no byte from 0xA6 up changes, and raising a lowered byte gives
  // the raised one: then the short-name path cases a word of bytes outside
  // 0x80-0xA5 with arithmetic, title case and word starts at once.
  bool WordsCasedAtOnce = true;
};
const CaseMaps kCaseMaps = [] {
  CaseMaps maps;
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    maps.Upper[c] = UpperCaseByte(byte);
    maps.LowerOrUpper[c] = LowerCaseByte(byte);
    maps.LowerOrUpper[256 + c] = UpperCaseByte(byte);
    maps.KeepOrUpper[c] = byte;
    maps.KeepOrUpper[256 + c] = UpperCaseByte(byte);
    if (c < 128) {
      const bool capital = c >= 'A' && c <= 'Z';
      const bool small = c >= 'a' && c <= 'z';
      const int lower = capital ? c + 32 : c;
      const int upper = small ? c - 32 : c;
      if (maps.Upper[c] != upper || LowerCaseByte(byte) != lower) maps.AsciiOnlyLetters = false;
    }
    if (c >= 0xA6 && (UpperCaseByte(byte) != byte || LowerCaseByte(byte) != byte)) maps.WordsCasedAtOnce = false;
    if (UpperCaseByte(LowerCaseByte(byte)) != UpperCaseByte(byte)) maps.WordsCasedAtOnce = false;
  }
  maps.WordsCasedAtOnce = maps.WordsCasedAtOnce && maps.AsciiOnlyLetters;
  return maps;
}();

// 1 for the bytes after which title case raises a letter (a blank), and
// after which a word start is raised (a blank or "(").
constexpr std::array<unsigned char, 256> kRaisesNext = [] {
  std::array<unsigned char, 256> raises{};
  raises[' '] = 1;
  return raises;
}();
constexpr std::array<unsigned char, 256> kWordBreak = [] {
  std::array<unsigned char, 256> breaks{};
  breaks[' '] = 1;
  breaks['('] = 1;
  return breaks;
}();

// The high bit of each byte of v (all below 128) that lies in [low, high].
constexpr std::uint64_t InRange(std::uint64_t v, unsigned char low, unsigned char high) {
  return (v + swar::Broadcast(static_cast<unsigned char>(0x80 - low))) &
         ~(v + swar::Broadcast(static_cast<unsigned char>(0x80 - high - 1))) & swar::Broadcast(0x80);
}

char Upper(char c) { return static_cast<char>(kCaseMaps.Upper[static_cast<unsigned char>(c)]); }

// The first hyphen at or after `from`, or n.
std::size_t NextHyphen(const char* text, std::size_t n, std::size_t from) {
  std::size_t i = from;
  if constexpr (swar::kUsable) {
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t hits = swar::BytesEqual(swar::Load8(text + i), '-');
      if (hits != 0) return i + swar::FirstByte(hits);
    }
    if (i < n && n >= 8) {
      // The last bytes as the end of one word that overlaps the bytes
      // already seen; those are masked off.
      const std::uint64_t hits = swar::BytesEqual(swar::Load8(text + n - 8), '-') >> (8 * (i - (n - 8)));
      return hits != 0 ? i + swar::FirstByte(hits) : n;
    }
  }
  for (; i < n; ++i)
    if (text[i] == '-') return i;
  return n;
}

// The first " -- " in a short text, found from its hyphens; npos if none.
std::size_t FindSeparator(std::string_view text) {
  const char* t = text.data();
  const std::size_t n = text.size();
  for (std::size_t h = NextHyphen(t, n, 1); h + 2 < n; h = NextHyphen(t, n, h + 1))
    if (t[h - 1] == ' ' && t[h + 1] == '-' && t[h + 2] == ' ') return h - 1;
  return std::string_view::npos;
}

// The next place at or after `from` where the umlaut rows change or need
// something: the first letter of a pair ending in "e" (both at or after
// `from`), or the last row's umlaut; n when there is none.
std::size_t NextUmlautWork(const char* data, std::size_t n, std::size_t from, char last_umlaut) {
  const auto event = [&](std::size_t p) -> std::size_t {
    if (data[p] == last_umlaut) return p;
    if (p > from && kUmlautPairs.Umlaut[static_cast<unsigned char>(data[p - 1])] != 0) return p - 1;
    return n;
  };
  std::size_t i = from;
  if constexpr (swar::kUsable) {
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t v = swar::Load8(data + i);
      for (std::uint64_t hits = swar::BytesEqual(v, 'e') | swar::BytesEqual(v, static_cast<unsigned char>(last_umlaut));
           hits != 0;
           hits &= hits - 1) {
        const std::size_t q = event(i + swar::FirstByte(hits));
        if (q != n) return q;
      }
    }
  }
  for (; i < n; ++i) {
    if (data[i] != 'e' && data[i] != last_umlaut) continue;
    const std::size_t q = event(i);
    if (q != n) return q;
  }
  return n;
}

// The pair rows in one sweep (see UmlautPairMap), then the last row where
// its umlaut occurs. The sweep jumps from one place that matters to the
// next and moves the bytes between them as a block.
void ApplyUmlautRules(Text& WorkName, Text& spare) {
  char* data = WorkName.data();
  const std::size_t n = WorkName.size();
  const ReplaceRule& last = kUmlautRules.back();
  const char last_umlaut = last.Search[4];
  bool may_hold_last = false;  // the last row's text needs its umlaut
  std::size_t write = 0;
  std::size_t read = 0;
  for (;;) {
    // Bytes before `read` are done; those from `read` on are still the
    // name's own, since `write` never passes `read`.
    const std::size_t q = NextUmlautWork(data, n, read, last_umlaut);
    if (q > read && write != read) std::memmove(data + write, data + read, q - read);
    write += q - read;
    if (q == n) break;
    if (data[q] == last_umlaut) {
      data[write++] = data[q];
      read = q + 1;
      may_hold_last = true;
    } else {
      const char umlaut = static_cast<char>(kUmlautPairs.Umlaut[static_cast<unsigned char>(data[q])]);
      data[write++] = umlaut;
      read = q + 2;
      may_hold_last = may_hold_last || umlaut == last_umlaut;
    }
  }
  WorkName.resize(write);
  if (may_hold_last) ReplaceAllInPlace(WorkName, last.Search, last.Replacement, spare);
}

// Title case over name[0, end]: a byte is raised when it is one of the first
// three, follows a blank, or follows "Mc"; every other byte is lowered. The
// bytes looked back at are those before this rewrite. `size` is the length of
// the whole name, which reaches past `end`.
void TitleCase(char* name, std::size_t end, std::size_t size) {
  std::size_t i = 0;
  // The two bytes before i as they stood on entry.
  unsigned char before_previous = 0;
  unsigned char previous = 0;
  if constexpr (swar::kUsable) {
    // Eight bytes a step while a whole word can be read; the bytes of the word
    // past `end` are read, never written.
    std::uint64_t before = 0;  // the entry word before this one
    for (; i <= end && i + 8 <= size; i += 8) {
      const std::uint64_t v = swar::Load8(name + i);
      const std::uint64_t previous_bytes = v << 8 | before >> 56;
      const std::uint64_t previous2_bytes = v << 16 | before >> 48;
      std::uint64_t raise = swar::BytesEqual(previous_bytes, ' ') |
                            (swar::BytesEqual(previous2_bytes, 'M') & swar::BytesEqual(previous_bytes, 'c'));
      if (i == 0) raise = (raise & ~std::uint64_t{0xFFFFFF}) | 0x808080;  // the first three bytes
      const std::size_t count = end - i + 1 < 8 ? end - i + 1 : 8;
      if ((v & swar::Broadcast(0x80)) == 0 && kCaseMaps.AsciiOnlyLetters) {
        // Only the 26 letters each way change: all eight bytes at once.
        const std::uint64_t capital = InRange(v, 'A', 'Z');
        const std::uint64_t small = InRange(v, 'a', 'z');
        const std::uint64_t raised = (raise >> 7) * 0xFF;
        const std::uint64_t cased = ((v & ~(small >> 2)) & raised) | ((v | (capital >> 2)) & ~raised);
        const std::uint64_t keep = count == 8 ? 0 : ~std::uint64_t{0} << (8 * count);  // bytes past `end`
        const std::uint64_t out = (cased & ~keep) | (v & keep);
        std::memcpy(name + i, &out, sizeof out);
      } else {
        for (std::size_t j = 0; j < count; ++j) {
          const unsigned up = static_cast<unsigned>(raise >> (8 * j + 7)) & 1u;
          name[i + j] = static_cast<char>(kCaseMaps.LowerOrUpper[up << 8 | static_cast<unsigned>(v >> (8 * j) & 0xFF)]);
        }
      }
      before = v;
    }
    if (i > end) return;
    before_previous = static_cast<unsigned char>(before >> 48);
    previous = static_cast<unsigned char>(before >> 56);
  }
  for (; i <= end; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const unsigned raise = (i < 3) | kRaisesNext[previous] | ((before_previous == 'M') & (previous == 'c'));
    name[i] = static_cast<char>(kCaseMaps.LowerOrUpper[raise << 8 | c]);
    before_previous = previous;
    previous = c;
  }
}

// Raises the first byte and every byte after a blank or "(". Case changes
// never make or remove a blank or "(", so the byte before is the same
// before and after its own rewrite.
void RaiseWordStarts(char* name, std::size_t n) {
  std::size_t i = 0;
  unsigned word_start = 1;
  if constexpr (swar::kUsable) {
    std::uint64_t before = static_cast<std::uint64_t>(' ') << 56;  // as if a blank came first
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t v = swar::Load8(name + i);
      const std::uint64_t previous = v << 8 | before >> 56;
      std::uint64_t raise = swar::BytesEqual(previous, ' ') | swar::BytesEqual(previous, '(');
      if ((v & swar::Broadcast(0x80)) == 0 && kCaseMaps.AsciiOnlyLetters) {
        // Only a to z change: the raised ones lose their 0x20 bit, all at once.
        const std::uint64_t out = v ^ ((InRange(v, 'a', 'z') & raise) >> 2);
        std::memcpy(name + i, &out, sizeof out);
      } else {
        for (; raise != 0; raise &= raise - 1) {
          char& c = name[i + swar::FirstByte(raise)];
          c = Upper(c);
        }
      }
      before = v;
    }
    if (i > 0) word_start = kWordBreak[static_cast<unsigned char>(before >> 56)];
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    name[i] = static_cast<char>(kCaseMaps.KeepOrUpper[word_start << 8 | c]);
    word_start = kWordBreak[c];
  }
}

// --- Short names -------------------------------------------------------------
//
// The usual name is short and needs few changes: a separator or two, some
// umlauts. The steps above walk it from hyphen to hyphen and from "e" to
// "e", and each of those stops is a branch the processor guesses wrong about
// half the time. For names of at most 128 bytes, the short way instead asks
// every byte its questions at once, sixteen bytes at a time (see
// byte_classes.h), and keeps the answers as bit sets of positions; the name
// is then written once, segment by segment, and cased sixteen bytes at a
// time. Shapes it does not handle (see there) go the way above.

using byte_classes::PositionSet;

constexpr std::uint32_t Word4(char a, char b, char c, char d) {
  return std::bit_cast<std::uint32_t>(std::array<char, 4>{a, b, c, d});
}
constexpr std::uint32_t kSeparatorWord = Word4(' ', '-', '-', ' ');
constexpr std::uint32_t kAeWord = Word4('a', 'e', 0, 0);

void Store4(char* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }
void Store8(char* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Copies 32 bytes, then the rest of `length` if there is more: the usual
// segment between two changes fits in one go, so the branch is well guessed.
void CopySegment(char* to, const char* from, std::size_t length) {
  for (std::size_t k = 0; k < 32; k += 8) Store8(to + k, swar::Load8(from + k));
  for (std::size_t k = 32; k < length; k += 8) Store8(to + k, swar::Load8(from + k));
}

#if defined(MP3TIDY_BYTE_CLASSES_SSE2)

// Sixteen bytes a step, from the first chunk on. The bytes before each
// chunk are taken, as they stood on entry, from the chunk before, kept as it
// was read: one load a chunk, and the oldest stores are read first.
void CaseWords(char* name, std::size_t length, std::size_t title_end, bool word_starts) {
  const std::size_t end = word_starts ? length : title_end;
  // 0xFF for each of sixteen positions that lies before a limit: a window
  // into sixteen 0xFF and sixteen 0x00, placed by the distance to the limit.
  alignas(16) static constexpr unsigned char kBefore[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const auto before = [](std::size_t limit, std::size_t i) {
    const std::size_t inside = limit > i ? (limit - i < 16 ? limit - i : 16) : 0;
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBefore + 16 - inside));
  };
  const __m128i word_start_mask = word_starts ? _mm_set1_epi8(-1) : _mm_setzero_si128();
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i capital_m = _mm_set1_epi8('M');
  const __m128i small_c = _mm_set1_epi8('c');
  const __m128i parenthesis = _mm_set1_epi8('(');
  const __m128i a_capital = _mm_set1_epi8('A');
  const __m128i a_small = _mm_set1_epi8('a');
  const __m128i letters = _mm_set1_epi8(25);
  const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i high_cased = _mm_set1_epi8(0x25);
  const __m128i case_bit = _mm_set1_epi8(0x20);
  __m128i before_v = _mm_setzero_si128();  // the chunk before, as it stood on entry
  for (std::size_t i = 0; i < end; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
    const __m128i previous = _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(before_v, 15));
    const __m128i previous2 = _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(before_v, 14));
    before_v = v;
    const __m128i after_blank = _mm_cmpeq_epi8(previous, blank);
    const __m128i title = before(title_end, i);
    const __m128i title_raise = _mm_and_si128(
        _mm_or_si128(
            _mm_or_si128(after_blank,
                         _mm_and_si128(_mm_cmpeq_epi8(previous2, capital_m), _mm_cmpeq_epi8(previous, small_c))),
            before(i == 0 ? 3 : 0, 0)),
        title);
    const __m128i word_raise = _mm_and_si128(
        _mm_or_si128(_mm_or_si128(after_blank, _mm_cmpeq_epi8(previous, parenthesis)), before(i == 0 ? 1 : 0, 0)),
        word_start_mask);
    const __m128i raise = _mm_or_si128(title_raise, word_raise);
    const __m128i lower = _mm_andnot_si128(raise, title);
    // Unsigned "x - low <= span" as "min(x - low, span) == x - low".
    const __m128i from_a_capital = _mm_sub_epi8(v, a_capital);
    const __m128i from_a_small = _mm_sub_epi8(v, a_small);
    const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(from_a_capital, letters), from_a_capital);
    const __m128i small = _mm_cmpeq_epi8(_mm_min_epu8(from_a_small, letters), from_a_small);
    const __m128i from_high = _mm_sub_epi8(v, high);
    const int special = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_high, high_cased), from_high));
    if (special == 0) {
      const __m128i flip =
          _mm_and_si128(_mm_or_si128(_mm_and_si128(small, raise), _mm_and_si128(capital, lower)), case_bit);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(name + i), _mm_xor_si128(v, flip));
    } else {
      // Byte by byte for the code page 437 pairs: title case, then the word start.
      const auto in_title = static_cast<unsigned>(_mm_movemask_epi8(title));
      const auto up = static_cast<unsigned>(_mm_movemask_epi8(title_raise));
      const auto word_up = static_cast<unsigned>(_mm_movemask_epi8(word_raise));
      for (unsigned j = 0; j < 16; ++j) {
        const auto c = static_cast<unsigned char>(name[i + j]);
        unsigned cased = (in_title >> j & 1) != 0 ? kCaseMaps.LowerOrUpper[(up >> j & 1) << 8 | c] : c;
        cased = kCaseMaps.KeepOrUpper[(word_up >> j & 1) << 8 | cased];
        name[i + j] = static_cast<char>(cased);
      }
    }
  }
}

#else

// The high bit of each byte from 0x80 to 0xA5, the only bytes above 127
// that case can change (CaseMaps::WordsCasedAtOnce).
constexpr std::uint64_t CasedHighBytes(std::uint64_t v) {
  return v & ~((v & swar::kLows) + swar::Broadcast(0x80 - 0x26)) & swar::Broadcast(0x80);
}

// The bytes [0, length) of the name written out, cased: title case over
// [0, title_end), the capital word starts over all of it when `word_starts`.
// Whole words are read and written, up to the one holding the last byte
// that can change; the RoomyText has room behind the name for that.
void CaseWords(char* name, std::size_t length, std::size_t title_end, bool word_starts) {
  const std::size_t end = word_starts ? length : title_end;
  const std::uint64_t word_start_mask = word_starts ? ~std::uint64_t{0} : 0;
  std::uint64_t before = 0;  // the word before, as it stood on entry
  for (std::size_t i = 0; i < end; i += 8) {
    const std::uint64_t v = swar::Load8(name + i);
    const std::uint64_t previous = v << 8 | before >> 56;
    const std::uint64_t previous2 = v << 16 | before >> 48;
    const std::uint64_t after_blank = swar::BytesEqual(previous, ' ');
    const std::size_t inside = title_end > i ? (title_end - i < 8 ? title_end - i : 8) : 0;
    const std::uint64_t title =
        (inside == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * inside)) - 1) & swar::Broadcast(0x80);
    const std::uint64_t title_raise =
        (after_blank | (swar::BytesEqual(previous2, 'M') & swar::BytesEqual(previous, 'c')) |
         (i == 0 ? 0x808080u : 0u)) &
        title;
    const std::uint64_t word_raise =
        (after_blank | swar::BytesEqual(previous, '(') | (i == 0 ? 0x80u : 0u)) & word_start_mask;
    const std::uint64_t raise = title_raise | word_raise;
    const std::uint64_t lower = title & ~raise;
    std::uint64_t out;
    if (CasedHighBytes(v) == 0) {
      const std::uint64_t v7 = v & swar::kLows;
      const std::uint64_t ascii = ~v & swar::Broadcast(0x80);
      const std::uint64_t capital = InRange(v7, 'A', 'Z') & ascii;
      const std::uint64_t small = InRange(v7, 'a', 'z') & ascii;
      out = v ^ (((small & raise) | (capital & lower)) >> 2);
    } else {
      // Step by step for the code page 437 pairs: title case, then the
      // word start.
      out = 0;
      for (unsigned j = 0; j < 8; ++j) {
        const auto c = static_cast<unsigned>(v >> (8 * j) & 0xFF);
        const unsigned in_title = static_cast<unsigned>(title >> (8 * j + 7)) & 1;
        const unsigned up = static_cast<unsigned>(title_raise >> (8 * j + 7)) & 1;
        unsigned cased = in_title ? kCaseMaps.LowerOrUpper[up << 8 | c] : c;
        cased = kCaseMaps.KeepOrUpper[(static_cast<unsigned>(word_raise >> (8 * j + 7)) & 1) << 8 | cased];
        out |= static_cast<std::uint64_t>(cased) << (8 * j);
      }
    }
    Store8(name + i, out);
    before = v;
  }
}

#endif

}  // namespace

// Steps 1 to 9 the short way. The shapes left to the general way: a "--"
// anywhere, " - " following right on " - " (" - - "), an article that
// touches a separator, a literal "\xE4" with the umlaut rows on, a prefix
// shorter than three bytes.
bool ApplySeparatorAndCaseRulesShort(RoomyText& WorkName, const CategorySetting& category, RoomyText& NewName) {
  const std::string_view CategoryPrefix = category.CategoryPrefix;
  const bool umlauts = category.Umlauts;
  if constexpr (!swar::kUsable) return false;
  if (!kCaseMaps.WordsCasedAtOnce) return false;
  const std::size_t n = WorkName.size();
  if (n > kShortNameMax || CategoryPrefix.size() > kShortPrefixMax) return false;

  char* in = WorkName.data();

  using namespace byte_classes;
  const auto [hyphen, blank, letter] = ClassifyInRoom<3>(in, n, [](Chunk x) {
    return std::array<Answer, 3>{Equal(x, '-'), Equal(x, ' '), AtLeast(x, 65)};
  });
  // A pair's "e", after its letter (pairs never overlap: see UmlautPairMap).
  PositionSet pair;
  if (umlauts) {
    const auto [e, pair_letter, literal_umlaut] = ClassifyInRoom<3>(in, n, [](Chunk x) {
      return std::array<Answer, 3>{
          Equal(x, 'e'), Or(Or(EqualFolded(x, 'a'), EqualFolded(x, 'o')), EqualFolded(x, 'u')), Equal(x, 0xE4)};
    });
    if (literal_umlaut.Any()) return false;
    pair = e & pair_letter.Up(1);
  }
  // Zero bytes right behind the name, for the looks a few bytes ahead (and
  // zero bytes before it, which a RoomyText has anyway). Written after the
  // classes were read: a load over bytes just stored at another size waits.
  Store8(in + n, 0);
  Store8(in + n + 8, 0);
  // The hyphen of each " - ".
  const PositionSet spaced = hyphen & blank.Up(1) & blank.Down(1);
  if ((hyphen & hyphen.Down(1)).Any() || (spaced & spaced.Down(2)).Any()) return false;

  // Without a "--" there is no " -- ": step 3 rewrites every hyphen unless
  // step 2 rewrote a " - ". Separator bytes and umlauts lie below and above
  // "A", so the first byte of 65 or more is the same in every step.
  const bool bare = !spaced.Any();
  std::size_t start = letter.First();
  if (start > n) start = n;
  if (start + 4 <= n && Upper(in[start]) == 'T' && Upper(in[start + 1]) == 'H' && Upper(in[start + 2]) == 'E') {
    if (in[start + 3] == ' ') {
      if (in[start + 4] == ' ' || in[start + 4] == '-') return false;
      start += 4;
    } else if (bare && in[start + 3] == '-') {
      return false;  // the separator written there would bring the article's blank
    }
  }
  // A spaced separator starts at the blank before its hyphen, which lies in
  // the part kept only when the hyphen lies past `start`.
  const PositionSet separators = bare ? hyphen.From(start) : spaced.From(start + 1);
  const PositionSet pairs = pair.From(start);
  const PositionSet changes = separators | pairs;

  NewName.resize(CategoryPrefix.size() + 4 * (n - start));  // the most it can take
  char* out = NewName.data();
  // Whole words of the padded prefix: the same count for every name of a pass.
  for (std::size_t k = 0; k < CategoryPrefix.size(); k += 8) Store8(out + k, swar::Load8(category.Padded.data() + k));
  std::size_t length = CategoryPrefix.size();
  std::size_t read = start;
  std::size_t first_separator = std::string_view::npos;
  const std::size_t separator_before = bare ? 0 : 1;  // the separator's text starts this far before its hyphen
  const std::size_t separator_after = bare ? 1 : 2;   // and the text after it this far behind
  // One change at p: a pair's "e", or a separator's hyphen. Written without
  // branches on which kind it is.
  const auto change = [&](std::size_t p, bool is_pair) {
    const auto before = static_cast<unsigned char>(in[p - 1]);
    // "Mich\xE4l" gets its letters back: the pair in "Michael" stays.
    const bool keep = is_pair & (before == 'a') & (std::memcmp(in + p - 5, "Mich", 4) == 0) & (in[p + 1] == 'l');
    const std::size_t segment_end = p - (is_pair ? 1 : separator_before);
    CopySegment(out + length, in + read, segment_end - read);
    length += segment_end - read;
    first_separator = !is_pair && first_separator == std::string_view::npos ? length : first_separator;
    const std::uint32_t text = is_pair ? (keep ? kAeWord : kUmlautPairs.Umlaut[before]) : kSeparatorWord;
    Store4(out + length, text);
    length += is_pair ? (keep ? 2 : 1) : 4;
    read = p + (is_pair ? 1 : separator_after);
  };
  // One loop over both halves of the sets, so that `change` is written out
  // once, in place.
  const std::uint64_t change_words[2] = {changes.Low, changes.High};
  const std::uint64_t pair_words[2] = {pairs.Low, pairs.High};
  for (unsigned half = 0; half < 2; ++half) {
    for (std::uint64_t bits = change_words[half]; bits != 0; bits &= bits - 1) {
      const auto p = static_cast<unsigned>(std::countr_zero(bits));
      change(64 * half + p, (pair_words[half] >> p & 1) != 0);
    }
  }
  // The rest.
  std::memcpy(out + length, in + read, n - read);
  length += n - read;

  // Neither umlauts nor the separators written can form a " -- " before the
  // first one written, and none reaches into the prefix, whose last byte is
  // a blank when it holds no separator.
  std::size_t separator = category.PrefixSeparator;
  if (separator == std::string_view::npos) separator = first_separator;
  CaseWords(out, length, separator == std::string_view::npos ? 0 : separator + 1, category.WordStarts);
  const std::size_t title_start = separator == std::string_view::npos ? 3 : separator + kSeparator.size();
  if (title_start < length) out[title_start] = Upper(out[title_start]);
  NewName.resize(length);
  return true;
}

const std::array<ReplaceRule, 7> UmlautRules = kUmlautRules;

CategorySetting PrepareCategory(std::string_view CategoryPrefix, std::string_view CategoryCode) {
  CategorySetting category;
  category.CategoryPrefix = CategoryPrefix;
  category.Umlauts = IsUmlautCategory(CategoryCode);
  category.WordStarts = RaisesWordStarts(CategoryPrefix);
  category.PrefixSeparator = FindSeparator(CategoryPrefix);
  if (CategoryPrefix.size() <= kShortPrefixMax) CategoryPrefix.copy(category.Padded.data(), CategoryPrefix.size());
  return category;
}

void ApplySeparatorAndCaseRules(Text& WorkName, const CategorySetting& category, Text& NewName, Text& spare) {
  const std::string_view CategoryPrefix = category.CategoryPrefix;
  if (category.Umlauts) ApplyUmlautRules(WorkName, spare);
  const std::string_view work = WorkName;

  // One separator between artist and title. Bare hyphens only become
  // separators when the name has none: then every hyphen does. Every text
  // involved holds a hyphen, so the name is walked from hyphen to hyphen.
  const char* w = work.data();
  const std::size_t size = work.size();
  enum class Rewrite { Spaced, None, Bare };
  Rewrite rewrite = Rewrite::Bare;
  std::size_t first_spaced = size;  // the hyphen of the first " - "
  for (std::size_t h = NextHyphen(w, size, 0); h < size; h = NextHyphen(w, size, h + 1)) {
    if (h == 0 || w[h - 1] != ' ') continue;
    if (h + 1 < size && w[h + 1] == ' ') {
      rewrite = Rewrite::Spaced;
      first_spaced = h;
      break;
    }
    if (h + 2 < size && w[h + 1] == '-' && w[h + 2] == ' ') rewrite = Rewrite::None;
  }

  // Leading numbering and punctuation: everything below "A" goes. The
  // separator is made of such bytes, so the first byte that stays is the
  // same before and after the separators are written, and no separator
  // reaches across it: the name can be cut first and written after.
  std::size_t start = 0;
  while (start < size && static_cast<unsigned char>(w[start]) < 65) ++start;

  // The prefix, then the rest of the name with its separators written out,
  // straight into NewName. Each " - " grows by one byte, each "-" by three.
  const std::size_t rest = size - start;
  const std::size_t most = rewrite == Rewrite::Spaced ? rest + rest / 3 + 1
                           : rewrite == Rewrite::Bare ? 4 * rest
                                                      : rest;
  NewName.resize(CategoryPrefix.size() + most);
  char* out = NewName.data();
  CategoryPrefix.copy(out, CategoryPrefix.size());
  std::size_t length = CategoryPrefix.size();
  std::size_t read = start;
  const auto write_separator = [&](std::size_t at, std::size_t replaced) {
    std::memcpy(out + length, w + read, at - read);
    length += at - read;
    kSeparator.copy(out + length, kSeparator.size());
    length += kSeparator.size();
    read = at + replaced;
  };
  if (rewrite == Rewrite::Spaced) {
    // " - " left to right, no overlaps, in the part that stays: its hyphen
    // lies at least one byte past `read`.
    // The first " - " of the name is the first of the rest unless it was cut.
    for (std::size_t h = first_spaced - 1 >= read ? first_spaced : NextHyphen(w, size, read + 1); h < size;) {
      if (w[h - 1] == ' ' && h + 1 < size && w[h + 1] == ' ') {
        write_separator(h - 1, 3);
        h = NextHyphen(w, size, read + 1);
      } else {
        h = NextHyphen(w, size, h + 1);
      }
    }
  } else if (rewrite == Rewrite::Bare) {
    for (std::size_t h = NextHyphen(w, size, read); h < size; h = NextHyphen(w, size, read)) write_separator(h, 1);
  }
  std::memcpy(out + length, w + read, size - read);
  length += size - read;
  NewName.resize(length);

  // A leading "THE " (any case) goes, once.
  const std::size_t body = CategoryPrefix.size();
  if (length - body >= 4) {
    const char* head = NewName.data() + body;
    if (Upper(head[0]) == 'T' && Upper(head[1]) == 'H' && Upper(head[2]) == 'E' && head[3] == ' ')
      NewName.erase(body, 4);
  }

  char* name = NewName.data();
  const std::size_t n = NewName.size();
  // 0-based; p - 1 in 1-based terms. A separator inside the prefix is the
  // first one: nothing written after the prefix can start before it.
  std::size_t separator = category.PrefixSeparator;
  if (separator == std::string_view::npos)
    separator = FindText(NewName, kSeparator, body >= kSeparator.size() ? body - (kSeparator.size() - 1) : 0);
  // Title case up to and including the separator's first blank.
  if (separator != std::string_view::npos) TitleCase(name, separator, n);
  // The title's first letter; without a separator, the fourth character.
  const std::size_t title_start = separator == std::string_view::npos ? 3 : separator + kSeparator.size();
  if (title_start < n) name[title_start] = Upper(name[title_start]);

  if (category.WordStarts) RaiseWordStarts(name, n);
}

Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode) {
  const CategorySetting category = PrepareCategory(CategoryPrefix, CategoryCode);
  if (WorkName.size() <= kShortNameMax) {
    RoomyText work(kShortNameMax);
    RoomyText result(kShortResultCapacity);
    work.assign(WorkName);
    if (ApplySeparatorAndCaseRulesShort(work, category, result)) return Text(result);
  }
  Text work = WorkName;
  Text spare;
  Text NewName;
  ApplySeparatorAndCaseRules(work, category, NewName, spare);
  return NewName;
}

}  // namespace mp3tidy
