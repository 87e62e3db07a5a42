// SPDX-License-Identifier: MIT
// Byte-string operations on which every name rule, window text and tag cut
// rests. A text is a std::string of single-byte Windows-1252 characters (or
// raw bytes); positions are 1-based, bytes compare as unsigned values, and no
// operation consults a locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mp3tidy {

using Text = std::string;

enum class Order { Less = -1, Equal = 0, Greater = 1 };

// The number of bytes of text.
long long Length(std::string_view text);

// Byte order: the first differing byte decides (as an unsigned value); a
// text that is the start of the other is the smaller. A text is not empty
// when it compares greater than "".
Order CompareText(std::string_view a, std::string_view b);

// The position (1-based) of the first occurrence of search that starts at
// or after start, 0 when there is none. 0 also for an empty text, a start
// of 0 or past the end. An empty search gives start (within the text). A
// negative start searches backwards: the last occurrence that ends at or
// before position Length(text) + start + 1 (-1: the last occurrence of all),
// and 0 when that bound is shorter than search.
long long FindFirst(long long start, std::string_view text, std::string_view search);

// How many times search occurs, counted from the left without overlap
// ("aaaa" holds "aa" twice); 0 for an empty search.
long long CountOf(std::string_view text, std::string_view search);

// One pass from the left: each occurrence of search is replaced by
// replacement, and the scan goes on behind it in text (replacement is
// never searched). text comes back unchanged for an empty search or text,
// a search longer than text, or no occurrence.
Text ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
// ReplaceAll with an empty replacement.
Text RemoveAll(std::string_view text, std::string_view search);

// At most count bytes of text from position start (1-based) on; a negative
// or default count takes all the rest. A start of 0 or past the end gives
// ""; a negative start counts from the end (-1 is the last byte), and "" when
// that lies before the first byte.
Text Substring(std::string_view text, long long start, long long count = -1);

// The last count bytes of text; all of it for a negative count or one of
// at least its length, "" for 0.
Text RightPart(std::string_view text, long long count);

// The bytes from position start up to the first occurrence of separator at
// or after start; without one, Substring(text, start). "" when start lies
// past the end.
Text TextBefore(long long start, std::string_view text, std::string_view separator);

// The bytes after the first occurrence of separator at or after position
// start ("" when it ends the text); without one, or for an empty
// separator, the whole text unchanged. "" when start lies past the end.
Text TextAfter(long long start, std::string_view text, std::string_view separator);

// Each byte mapped on its own: a-z to A-Z and seven more bytes by the letter
// pairs of code page 437 (see UpperCaseByte), and back. The Windows-1252
// umlauts keep their case.
Text UpperCase(std::string_view text);
Text LowerCase(std::string_view text);

// The value (0 to 255) of the first byte, -1 for an empty text.
int CharCode(std::string_view text);

// The decimal digits of number, after one blank for 0 and positive numbers
// or a minus sign for negative ones: 25 gives " 25".
Text NumberText(long long number);

// The local time of day, "hh:mm:ss" on the 24-hour clock.
Text TimeText();

// Sorts the first count entries of list into CompareText order (count is
// clamped to the list); the order of equal entries is not fixed.
void SortNames(std::vector<Text>& list, long long count);

// The byte maps behind UpperCase and LowerCase, for code that rewrites one
// character at a time.
unsigned char UpperCaseByte(unsigned char c);
unsigned char LowerCaseByte(unsigned char c);

// TimeText's layout for a given time of day: "hh:mm:ss".
Text FormatTimeText(int hours, int minutes, int seconds);

}  // namespace mp3tidy
