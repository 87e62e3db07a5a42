// SPDX-License-Identifier: MIT
// The conversions between Windows-1252 and UTF-8 / UTF-16. Every byte string
// (so every name the chain can produce) comes back unchanged; any UTF-8 or
// UTF-16 input converts without a crash into at most one byte per unit, with
// "?" for what the code page cannot hold, and what comes out is stable.
//
// Input: one byte saying which direction, then the text.
#include <string>

#include "fuzz/fuzz_input.h"
#include "text/cp1252.h"

namespace {

using mp3tidy::Cp1252ToUtf16;
using mp3tidy::Cp1252ToUtf8;
using mp3tidy::Utf16ToCp1252;
using mp3tidy::Utf8ToCp1252;

void CheckRoundTrip(std::string_view cp1252) {
  if (Utf8ToCp1252(Cp1252ToUtf8(cp1252)) != cp1252) fuzz::Fail("UTF-8 round trip changed the text");
  if (Utf16ToCp1252(Cp1252ToUtf16(cp1252)) != cp1252) fuzz::Fail("UTF-16 round trip changed the text");
}

// Well-formed UTF-8 whose every character Windows-1252 holds: the plain
// decoder's verdict, written independently of the converter.
bool HoldsOnlyCp1252(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
    if (length == 0 || i + length > utf8.size()) return false;
    char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (mp3tidy::CodePointToCp1252(cp) < 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  const std::string_view text = in.Rest();
  switch (mode % 3) {
    case 0:
      CheckRoundTrip(text);
      break;
    case 1: {  // the text as UTF-8, as a file name from disk
      const std::string out = Utf8ToCp1252(text);
      if (out.size() > text.size()) fuzz::Fail("UTF-8 gave more bytes than it had");
      if (HoldsOnlyCp1252(text) ? Cp1252ToUtf8(out) != text : out.find('?') == std::string::npos)
        fuzz::Fail("UTF-8 text converted wrongly: a lost character gives \"?\", a held one comes back");
      CheckRoundTrip(out);
      break;
    }
    default: {  // the text as UTF-16 units, as a name from the wide calls
      std::u16string units(text.size() / 2, u'\0');
      for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * k]) |
                                         (static_cast<unsigned char>(text[2 * k + 1]) << 8));
      const std::string out = Utf16ToCp1252(units);
      if (out.size() > units.size()) fuzz::Fail("UTF-16 gave more bytes than it had units");
      bool held = true;
      for (char16_t unit : units) held = held && mp3tidy::CodePointToCp1252(unit) >= 0;
      if (held ? Cp1252ToUtf16(out) != units : out.find('?') == std::string::npos)
        fuzz::Fail("UTF-16 text converted wrongly: a lost character gives \"?\", a held one comes back");
      CheckRoundTrip(out);
      break;
    }
  }
  return 0;
}
