// SPDX-License-Identifier: MIT
// File and window texts cross into Windows as UTF-16, through the wide ("W")
// calls only: the ANSI calls would map characters outside the code page to
// look-alikes ("best fit"), so a name could silently address another file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The UTF-16 spelling of a Windows-1252 text.
std::wstring WideText(std::string_view text);

// The Windows-1252 spelling of a UTF-16 text; "?" for every character the
// code page cannot hold.
std::string NarrowText(std::wstring_view text);

// Whether Windows would store a file under exactly this bare name. Refused:
// the empty name, "." and "..", control characters, the characters
// <>:"/\|?*, a trailing dot or blank (Windows drops them silently) and the
// device names (CON, NUL, COM1, ... with or without an extension), which
// address a device instead of a file.
bool IsExactWindowsName(const std::string& name);

}  // namespace platform
