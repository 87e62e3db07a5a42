// SPDX-License-Identifier: MIT
#include "text/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/swar.h"

namespace mp3tidy {
namespace {

// Code points of the bytes 0x80 to 0x9F; the undefined five map to
// themselves so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only the high bit of each byte is set, so the AND with eight loaded bytes is zero exactly when
// all eight are ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

char ByteOrQuestionMark(char32_t cp) {
  const int byte = CodePointToCp1252(cp);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  // Only 0x80 to 0x9F need the table, since the other bytes share their value with the code point;
  // for example 0x80 gives U+20AC.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

int CodePointToCp1252(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<int>(code_point);
  // Searches the 32 table entries one by one. An undefined byte such as 0x81 is found at its own
  // value, which keeps the round trip exact.
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == code_point) return static_cast<int>(0x80 + i);
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  AppendCp1252AsUtf8(text, &out);
  return out;
}

void AppendCp1252AsUtf8(std::string_view cp1252, std::string* out) {
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp1252[i]);
    if (byte < 0x80) {
      // A run of ASCII, the usual name, in one append.
      const std::size_t end = swar::EndOfRun(
          cp1252,
          i,
          [](std::uint64_t word) { return (word & swar::kHighBits) == 0; },
          [](unsigned char c) { return c < 0x80; });
      out->append(cp1252, i, end - i);
      // EndOfRun returns at least i + 1 because the byte at i is ASCII. Setting i to end - 1 lets
      // the loop's ++i land on the first byte past the run.
      i = end - 1;
      continue;
    }
    const char32_t code = Cp1252ToCodePoint(byte);
    // Every table value is below U+10000 and at least 0x80, so two or three UTF-8 bytes suffice:
    // 0xE4 gives C3 A4, and 0x80 (U+20AC) gives E2 82 AC.
    if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
    } else {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A length of 0 marks a continuation byte or a lead byte of 0xF8 or above; either is replaced
    // below.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length > 1) {
      // The shortest form only, no surrogate, nothing past U+10FFFF.
      char32_t code = byte & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      valid = code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      // Only one byte is skipped, so the bytes after a bad lead are examined again as possible
      // starts of characters.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8AsCp1252(text, &out);
  return out;
}

void AppendUtf8AsCp1252(std::string_view text, std::string* out_text) {
  std::string& out = *out_text;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      // A run of ASCII, the usual name, in one append; eight bytes are
      // tested at a time.
      size_t end = i + 1;
      while (end + 8 <= text.size() && (Load8(text.data() + end) & kHighBits) == 0) end += 8;
      // The last few bytes: in one word, overlapping bytes already seen.
      if (end < text.size() && end + 8 > text.size() && text.size() >= 8 &&
          (Load8(text.data() + text.size() - 8) & kHighBits) == 0)
        end = text.size();
      while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
      out.append(text, i, end - i);
      i = end;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      out += '?';  // a stray continuation byte or an invalid lead byte
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF. For example, C0 AF decodes to
    // 0x2F, which is below the minimum of 0x80.
    if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += '?';
      // A complete but refused sequence gives one "?" for all its bytes. A cut sequence resumes at
      // j, the first byte not taken as a continuation; for "a\xC3b" this is the "b", which is
      // kept.
      i = valid ? j : (j > i + 1 ? j : i + 1);
      continue;
    }
    // A well-formed character can still lack a Windows-1252 byte: Ă gives "?", and so does every
    // four-byte sequence, because all its values lie past the table.
    out += ByteOrQuestionMark(cp);
    i = j;
  }
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // One UTF-16 unit per byte, because every table value lies in the basic plane.
  for (char c : text) out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate followed by a low one is a single character and gives a single "?". A lone
    // surrogate goes on to ByteOrQuestionMark, which also gives "?" because no table entry matches
    // it.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a character beyond the basic plane: one "?"
      out += '?';
      continue;
    }
    out += ByteOrQuestionMark(unit);
  }
  return out;
}

std::string FoldedCp1252(std::string_view text) {
  std::string folded(text);
  FoldCp1252(&folded);
  return folded;
}

void FoldCp1252(std::string* text) {
  for (char& c : *text) {
    const auto byte = static_cast<unsigned char>(c);
    // Folds to upper case. a-z and 0xE0 to 0xFE drop 0x20, except ÷ (0xF7). š, œ and ž move 0x10
    // down to Š, Œ and Ž, and ÿ becomes Ÿ (0x9F). ß (0xDF) stays unchanged.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
      c = static_cast<char>(byte - 0x20);
    else if (byte == 0x9A || byte == 0x9C || byte == 0x9E)
      c = static_cast<char>(byte - 0x10);
    else if (byte == 0xFF)
      c = static_cast<char>(0x9F);
  }
}

}  // namespace mp3tidy
