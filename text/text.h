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

long long Length(std::string_view t);
Order CompareText(std::string_view a, std::string_view b);
long long FindFirst(long long s, std::string_view t, std::string_view f);
long long CountOf(std::string_view t, std::string_view f);
Text ReplaceAll(std::string_view t, std::string_view f, std::string_view r);
Text RemoveAll(std::string_view t, std::string_view f);
Text Substring(std::string_view t, long long s, long long n = -1);
Text RightPart(std::string_view t, long long n);
Text TextBefore(long long s, std::string_view t, std::string_view p);
Text TextAfter(long long s, std::string_view t, std::string_view p);
Text UpperCase(std::string_view t);
Text LowerCase(std::string_view t);
int CharCode(std::string_view t);
Text NumberText(long long x);
Text TimeText();
void SortNames(std::vector<Text>& list, long long n);

// The byte maps behind UpperCase and LowerCase, for code that rewrites one
// character at a time.
unsigned char UpperCaseByte(unsigned char c);
unsigned char LowerCaseByte(unsigned char c);

// TimeText's layout for a given time of day: "hh:mm:ss".
Text FormatTimeText(int hours, int minutes, int seconds);

}  // namespace mp3tidy
