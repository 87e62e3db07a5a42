// The program's top level: window, scan, preview passes and the commit pass.
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.h"

namespace mp3tidy {

// The file list never holds more names than this.
constexpr std::size_t kFileListCapacity = 25000;

// "  MP3  -  Dateien umbenennen  -  " and the program's contact line.
extern const char* const WindowCaption;

// The "*.mp3" names of the current directory in byte order. When there are
// more than the capacity, the first ones in byte order are kept.
std::vector<Text> ScanFileList(std::size_t capacity = kFileListCapacity);

// Whether the driver may rename old_name to new_name: both bare names of at
// most 127 characters with no wildcard, path separator or zero byte, and not
// "." or "..", and different from each other.
bool IsRenameAllowed(const Text& old_name, const Text& new_name);

// Runs the program in the current directory; returns its exit code.
int RunProgram();

}  // namespace mp3tidy
