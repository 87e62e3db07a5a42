// SPDX-License-Identifier: MIT
#include "normaliser/option_edits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mp3tidy {

// Each code is two letters padded with two blanks, so a prefix like "SO  Lindenbande -- " needs no
// blank of its own.
const std::array<const char*, 12> CategoryCodes = {
    "CO  ",
    "DD  ",
    "DE  ",
    "EN  ",
    "HB  ",
    "IN  ",
    "KB  ",
    "KL  ",
    "SO  ",
    "WI  ",
    "XM  ",
    "XX  ",
};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Stops at the first digit that is not valid in the base, and takes no sign: "&b12" takes the 1,
// stops at 2 and gives 1.
double BasedValue(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    const int d = DigitValue(c);
    if (d >= base) break;
    value = value * base + d;
  }
  return value;
}

double DecimalValue(std::string_view text) {
  size_t i = 0;
  std::string number;  // the mantissa and exponent in from_chars' syntax
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool any_digit = false;
  bool point = false;
  // Counts digits before the point, not counting leading zeros; together with the exponent it
  // judges an out-of-range result.
  int integer_digits = 0;
  bool nonzero_seen = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      any_digit = true;
      if (c != '0') nonzero_seen = true;
      if (!point && nonzero_seen) ++integer_digits;
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;
  long long exponent = 0;
  // D marks an exponent just as E does; the exponent counts only when a digit follows any sign, so
  // "1e" and "1ex" read 1.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j)
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      if (negative) exponent = -exponent;
      number += 'e' + std::to_string(exponent);
    }
  }
  const char* first = number.data();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    if (!nonzero_seen) return 0;
    // Too large or too small for a double: decide by the decimal magnitude.
    const bool negative = number[0] == '-';
    // Decimal magnitude: "1e999" gives 1 + 999 > 0, so infinity; "1e-999" gives 1 - 999, so 0.
    const double magnitude = (integer_digits + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

}  // namespace

double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text[0] == '&') {
    if (text.size() < 2) return 0;
    switch (text[1]) {
      case 'H':
      case 'h':
        return BasedValue(text.substr(2), 16);
      case 'B':
      case 'b':
        return BasedValue(text.substr(2), 2);
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        return BasedValue(text.substr(2), 8);
      default:
        // "&17" is octal 15; "&9" gives 0, since 9 is not an octal digit.
        return IsDigit(text[1]) ? BasedValue(text.substr(1), 8) : 0;
    }
  }
  return DecimalValue(text);
}

Text MakeCategoryPrefix(const NameOptions& options) {
  Text CategoryPrefix = options.CategoryCode + options.ArtistPrefix;
  if (!options.ArtistPrefix.empty()) CategoryPrefix += " -- ";
  return CategoryPrefix;
}

// p is 1 + count, rounded half to even: "2.5" gives nearbyint(3.5) = 4, and "1.5" gives
// nearbyint(2.5) = 2.
LeadingCut ReadLeadingCut(const Text& DeleteCount) {
  // An empty count field (the usual case) reads as 0 and deletes nothing.
  const double p = DeleteCount.empty() ? 1.0 : std::nearbyint(1.0 + NumericValue(DeleteCount));
  LeadingCut cut;
  // Written negated so that infinity, as from "1e999", also lands here, along with values past
  // int32 such as "3e9".
  if (!(p >= std::numeric_limits<std::int32_t>::min() && p <= std::numeric_limits<std::int32_t>::max())) {
    cut.Kind = LeadingCutKind::All;
  } else if (p != 1) {
    cut.Kind = LeadingCutKind::From;
    cut.Position = static_cast<long long>(p);
  }
  return cut;
}

Text ApplyOptionEdits(Text& WorkName, const NameOptions& options) {
  const Text CategoryPrefix = MakeCategoryPrefix(options);
  const LeadingCut cut = ReadLeadingCut(options.DeleteCount);
  if (cut.Kind == LeadingCutKind::All)
    WorkName.clear();
  else if (cut.Kind == LeadingCutKind::From)
    WorkName = Substring(WorkName, cut.Position);

  // Taken after the cut; a name under four characters yields all of it, so "ab" becomes ".MP" with
  // TypeMP 1.
  const Text last_four = RightPart(WorkName, 4);
  const Text Extension = options.TypeMP == 1 ? Text(".MP") : last_four;
  // Replaces every occurrence of those four characters: "Mix.mp3 Teil 2.mp3" with suffix "X" gives
  // "MixX.mp3 Teil 2X.mp3".
  WorkName = ReplaceAll(WorkName, last_four, options.Suffix + Extension);
  // Runs after the extension edit, so DeleteText "MP" can strip part of the new ".MP".
  WorkName = RemoveAll(WorkName, options.DeleteText);
  return CategoryPrefix;
}

}  // namespace mp3tidy
