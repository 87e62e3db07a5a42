// SPDX-License-Identifier: MIT
#include "platform/win32/win32_names.h"

#include <array>

#include "text/cp1252.h"

namespace platform {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "nul.txt" and "Com1 .mp3" give the stems "NUL" and "COM1", both devices; "NULL.txt" gives
// "NULL", which is not one.
bool IsDeviceName(const std::string& name) {
  // The device is addressed by the part before the first dot, blanks at its
  // end ignored.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = UpperAscii(c);
  static constexpr std::array<const char*, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kPlain)
    if (stem == device) return true;
  // Only the digits accepted below make a device, so "COM0" and "LPT10" are plain names.
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)) {
    const auto digit = static_cast<unsigned char>(stem[3]);
    // 1 to 9, and the superscript digits, which Windows treats alike.
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

}  // namespace

// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied as it is.
std::wstring WideText(std::string_view text) {
  const std::u16string utf16 = mp3tidy::Cp1252ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string NarrowText(std::wstring_view text) {
  const std::u16string utf16(text.begin(), text.end());
  return mp3tidy::Utf16ToCp1252(utf16);
}

bool IsExactWindowsName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // The unsigned cast keeps bytes from 0x80 up, which are negative as char, from counting as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  // The device test comes last, so a name like "aux.mp3" passes every character test and is still
  // refused.
  return !IsDeviceName(name);
}

}  // namespace platform
