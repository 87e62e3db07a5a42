// SPDX-License-Identifier: MIT
// The delete count as typed: any text converts without a crash or undefined
// behaviour into a number (never NaN), a decimal number reads as the C
// library reads it, and the position the pass keeps from lies in 32 bits or
// deletes everything, the same for the fast chain and the row-by-row one.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/fuzz_input.h"
#include "normaliser/normaliser.h"
#include "normaliser/option_edits.h"
#include "normaliser/plain_chain.h"

using namespace mp3tidy;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of the text in strtod's syntax ("D" and
// "d" exponents written "e"); empty when the text starts with no decimal
// number or with "&".
std::string DecimalPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  bool point = false;
  for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    digits = digits || IsDigit(text[i]);
    point = point || text[i] == '.';
    number += text[i];
  }
  if (!digits) return {};
  if (i + 1 < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (text[j] == '+' || text[j] == '-') exponent += text[j++];
    // Exponents beyond five digits are left out: any real text has fewer.
    std::size_t count = 0;
    for (; j < text.size() && IsDigit(text[j]); ++j, ++count) exponent += text[j];
    if (count > 0 && count <= 5) number += exponent;
    if (count > 5) return {};
  }
  return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = NumericValue(text);
  if (std::isnan(value)) fuzz::Fail("the count reads as NaN");

  const std::string decimal = DecimalPrefix(text);
  if (!decimal.empty()) {
    const double expected = std::strtod(decimal.c_str(), nullptr);
    if (value != expected && !(value == 0 && expected == 0)) {
      std::fprintf(stderr, "'%s': %.17g, strtod %.17g\n", decimal.c_str(), value, expected);
      fuzz::Fail("a decimal count reads other than strtod reads it");
    }
  }

  NameOptions options;
  options.DeleteCount = Text(text);
  const LeadingCut cut = ReadLeadingCut(options.DeleteCount);
  const double p = std::nearbyint(1.0 + value);
  const bool in_range = p >= std::numeric_limits<std::int32_t>::min() && p <= std::numeric_limits<std::int32_t>::max();
  switch (cut.Kind) {
    case LeadingCutKind::All:
      if (in_range) fuzz::Fail("a count within 32 bits deletes everything");
      break;
    case LeadingCutKind::From:
      if (!in_range || cut.Position != static_cast<long long>(p) || p == 1)
        fuzz::Fail("the position kept from is not the rounded count");
      break;
    case LeadingCutKind::None:
      if (p != 1 && !text.empty()) fuzz::Fail("a count other than 0 deletes nothing");
      break;
  }

  // Both chains on names around the usual lengths and past 128 bytes.
  static NamePass pass;
  pass.Restart(options);
  for (const char* name : {"07 Sommerwind.mp3",
                           "",
                           "0123456789012345678901234567890123456789012345678901234567890123456789"
                           "0123456789012345678901234567890123456789012345678901234567890123456789.mp3"}) {
    const Text expected = ComputeNewNamePlain(name, options);
    if (pass.ComputeNewNameView(name) != expected) {
      std::fprintf(stderr, "count '%s'\n", fuzz::Escaped(text).c_str());
      fuzz::Fail("the chains cut different lengths");
    }
  }
  return 0;
}
