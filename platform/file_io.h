// SPDX-License-Identifier: MIT
// File access for the tag stripper: a source file read in pieces, and an
// output written under a temporary name and published only when complete.
// Names are bare Windows-1252 names in a folder held open (folder.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/folder.h"
#include "platform/status.h"

namespace platform {

struct InputFile {
  std::intptr_t Handle = -1;   // the platform's descriptor or handle
  std::int64_t Size = 0;       // bytes, taken when opened
  std::string Name;            // as opened
  const Folder* In = nullptr;  // the folder it was opened in; outlives the file
};

// Opens an existing plain file of the folder for reading (never creates
// one, never follows a link).
Status OpenInputFile(const Folder& folder, const std::string& name, InputFile* file);

// Reads up to count bytes at offset; returns the number read, 0 at the end,
// -1 on failure.
std::int64_t ReadInputFile(const InputFile& file, std::int64_t offset, unsigned char* buffer, std::int64_t count);

void CloseInputFile(InputFile* file);

enum class OutputName { Free, SameFile, OtherFile };

// Whether name (in the source's folder) is free, names the very file that
// source is (compared by file identity, not by spelling), or names another
// existing file.
OutputName CheckOutputName(const InputFile& source, const std::string& name);

// Writes bytes [start, end) of source as the complete content of name, in
// the source's folder: into a temporary file first, then moved to name
// without replacing anything, or, when name is source itself, replacing it
// atomically. expected says which of the two the caller has announced
// (Free or SameFile); when the name turns out otherwise, nothing is
// written (Changed). On any failure the temporary file is removed and name
// is left as it was. With fingerprint, the fingerprint of the bytes
// written (see fingerprint.h) is put there.
Status WriteFileRange(const InputFile& source,
                      std::int64_t start,
                      std::int64_t end,
                      const std::string& name,
                      OutputName expected,
                      std::uint64_t* fingerprint = nullptr);

// Temporary files carry the number and start time of the process that
// writes them, so that one a killed run left behind can be told from one
// a running program is writing. A leftover's name as the system spells it.
bool IsLeftoverOfEndedRun(const std::string& native_name);
// Removes a leftover whose run has ended (only a plain file).
Status RemoveLeftover(const Folder& folder, const std::string& native_name);

}  // namespace platform
