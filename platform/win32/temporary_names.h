// SPDX-License-Identifier: MIT
// The names of the program's temporary files on Windows:
// ".mp3tidy-<machine>-<process>-<start>-<random>.tmp", so that one that a
// stopped machine or a refused removal left behind can be told from one a
// running program is writing (see IsLeftoverOfEndedRun in file_io.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::win32 {

// When a process started, in the system's 100 ns units; 0 when unknown.
std::uint64_t StartTimeOf(HANDLE process);

// ".mp3tidy-<machine>-<process>-<start>-" of a process of this machine.
std::string TemporaryPrefixOf(DWORD process, std::uint64_t start);
// The same of this process.
const std::string& OwnTemporaryPrefix();

// A fresh name for a temporary file of this process.
std::wstring TemporaryName();

// The name the old file of an in-place rewrite takes for the moment
// between its two renames. A run stopped right then leaves the user's
// original under it: it must never look like a temporary file, which a
// later run removes, and it says what it holds.
std::wstring AsideName();

}  // namespace platform::win32
