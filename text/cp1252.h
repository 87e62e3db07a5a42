// SPDX-License-Identifier: MIT
// Conversions between the core's Windows-1252 texts and the platforms'
// encodings. Every Windows-1252 byte round-trips: the five bytes the code
// page leaves undefined stand for the control characters of the same value.
// A character Windows-1252 cannot hold, or a malformed sequence, becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace mp3tidy {

std::string Cp1252ToUtf8(std::string_view text);
// The same, appended to *out: a report converts name after name into one
// buffer, a run of ASCII at a time.
void AppendCp1252AsUtf8(std::string_view cp1252, std::string* out);
std::string Utf8ToCp1252(std::string_view text);
// The same, appended to *out: a scan converts every name into one buffer.
void AppendUtf8AsCp1252(std::string_view text, std::string* out);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);

// A Windows-1252 text with its letters in one case, as the file systems
// that ignore case fold them (a-z, the accented letters, š œ ž ÿ).
std::string FoldedCp1252(std::string_view text);
// The same in place.
void FoldCp1252(std::string* text);

// The code point of one Windows-1252 byte, and the byte of a code point
// (-1 when the code page has none).
char32_t Cp1252ToCodePoint(unsigned char byte);
int CodePointToCp1252(char32_t code_point);

// Bytes that may not be UTF-8 (a path as Linux spells it) as valid UTF-8:
// every byte that is not part of the shortest form of a character (no
// overlong form, no surrogate, nothing past U+10FFFF) becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace mp3tidy
