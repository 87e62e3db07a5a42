// SPDX-License-Identifier: MIT
// UTF-8 to and from UTF-16, for the texts of the command line (arguments,
// paths, usage), which are not Windows-1252 like the core's.
#pragma once

#include <string>

namespace platform {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const wchar_t* text);

}  // namespace platform
