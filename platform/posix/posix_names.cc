// SPDX-License-Identifier: MIT
#include "platform/posix/posix_names.h"

#include "text/cp1252.h"

namespace platform {

std::string NativeName(const std::string& name) { return mp3tidy::Cp1252ToUtf8(name); }

bool IsPlainEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Rejects names that would reach another folder or be cut short at a zero byte when passed on as
  // a C string.
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace platform
