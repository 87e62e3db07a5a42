// SPDX-License-Identifier: MIT
// File names cross into the Linux file system as UTF-8.
#pragma once

#include <string>

namespace platform {

// The UTF-8 spelling of a Windows-1252 name.
std::string NativeName(const std::string& name);

// Whether the name may be handed to the file system at all: a bare name
// without "/" or zero bytes, and not "." or "..".
bool IsPlainEntryName(const std::string& name);

}  // namespace platform
