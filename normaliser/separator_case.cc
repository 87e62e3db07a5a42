#include "normaliser/separator_case.h"

#include <cstdint>
#include <cstring>

#include "normaliser/swar.h"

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
  }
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
           hits != 0; hits &= hits - 1) {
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

}  // namespace

const std::array<ReplaceRule, 7> UmlautRules = kUmlautRules;

void ApplySeparatorAndCaseRules(Text& WorkName, std::string_view CategoryPrefix, std::string_view CategoryCode,
                                Text& NewName, Text& spare) {
  if (IsUmlautCategory(CategoryCode)) ApplyUmlautRules(WorkName, spare);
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
  const std::size_t most = rewrite == Rewrite::Spaced ? rest + rest / 3 + 1 : rewrite == Rewrite::Bare ? 4 * rest : rest;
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
    const char* w = NewName.data() + body;
    if (Upper(w[0]) == 'T' && Upper(w[1]) == 'H' && Upper(w[2]) == 'E' && w[3] == ' ') NewName.erase(body, 4);
  }

  char* name = NewName.data();
  const std::size_t n = NewName.size();
  // 0-based; p - 1 in 1-based terms. A separator inside the prefix is the
  // first one: nothing written after the prefix can start before it.
  std::size_t separator = FindSeparator(CategoryPrefix);
  if (separator == std::string_view::npos)
    separator = FindText(NewName, kSeparator, body >= kSeparator.size() ? body - (kSeparator.size() - 1) : 0);
  // Title case up to and including the separator's first blank.
  if (separator != std::string_view::npos) TitleCase(name, separator, n);
  // The title's first letter; without a separator, the fourth character.
  const std::size_t title_start = separator == std::string_view::npos ? 3 : separator + kSeparator.size();
  if (title_start < n) name[title_start] = Upper(name[title_start]);

  if (RaisesWordStarts(CategoryPrefix)) RaiseWordStarts(name, n);
}

Text ApplySeparatorAndCaseRules(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode) {
  Text work = WorkName;
  Text spare;
  Text NewName;
  ApplySeparatorAndCaseRules(work, CategoryPrefix, CategoryCode, NewName, spare);
  return NewName;
}

Text ApplySeparatorAndCaseRulesStepByStep(const Text& WorkName, const Text& CategoryPrefix, const Text& CategoryCode) {
  Text w = WorkName;
  // 1. Umlauts.
  if (IsUmlautCategory(CategoryCode))
    for (const ReplaceRule& rule : kUmlautRules) w = ReplaceAll(w, rule.Search, rule.Replacement);
  // 2. Separator.
  w = ReplaceAll(w, " - ", " -- ");
  // 3. Bare hyphens.
  if (CountOf(w, " -- ") == 0) w = ReplaceAll(w, "-", " -- ");
  // 4. Leading characters.
  while (CompareText(w, "") == Order::Greater && CharCode(w) < 65) w = Substring(w, 2);
  // 5. Leading article.
  if (UpperCase(Substring(w, 1, 4)) == "THE ") w = Substring(w, 5);
  // 6. Prefix.
  w = CategoryPrefix + w;
  // 7. Title case before the separator.
  const long long p = FindFirst(1, w, " -- ");
  if (p != 0) {
    const Text entry = w;
    Text cased;
    for (long long i = 1; i <= p; ++i) {
      const Text c = Substring(entry, i, 1);
      const bool raise = i <= 3 || Substring(entry, i - 1, 1) == " " || Substring(entry, i - 2, 2) == "Mc";
      cased += raise ? UpperCase(c) : LowerCase(c);
    }
    w = cased + Substring(entry, p + 1);
  }
  // 8. First letter of the title.
  const long long t = p + 4;
  if (t <= Length(w)) w = Substring(w, 1, t - 1) + UpperCase(Substring(w, t, 1)) + Substring(w, t + 1);
  // 9. Capital word starts.
  if (!RaisesWordStarts(Substring(CategoryPrefix, 1, 2))) return w;
  Text NewName;
  for (long long i = 1; i <= Length(w); ++i) {
    const Text c = Substring(w, i, 1);
    const bool raise = i == 1 || Substring(w, i - 1, 1) == " " || Substring(w, i - 1, 1) == "(";
    NewName += raise ? UpperCase(c) : c;
  }
  return NewName;
}
