// File access for the tag stripper: a source file read in pieces, and an
// output written under a temporary name and published only when complete.
// Names are bare names in the current directory, Windows-1252.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct InputFile {
  std::intptr_t Handle = -1;  // the platform's descriptor or handle
  std::int64_t Size = 0;      // bytes, taken when opened
  std::string Name;           // as opened
};

// Opens an existing file for reading (never creates one).
bool OpenInputFile(const std::string& name, InputFile* file);

// Reads up to count bytes at offset; returns the number read, 0 at the end,
// -1 on failure.
std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count);

void CloseInputFile(InputFile* file);

enum class OutputName { Free, SameFile, OtherFile };

// Whether name is free, names the very file that source is (compared by
// file identity, not by spelling), or names another existing file.
OutputName CheckOutputName(const InputFile& source, const std::string& name);

// Writes bytes [start, end) of source as the complete content of name: into
// a temporary file of the current directory first, then moved to name
// without replacing anything, or, when name is source itself, replacing it
// atomically. On any failure the temporary file is removed and name is left
// as it was. Returns true when name holds the new content.
bool WriteFileRange(const InputFile& source, std::int64_t start, std::int64_t end, const std::string& name);

}  // namespace platform
