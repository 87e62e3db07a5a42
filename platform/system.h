// SPDX-License-Identifier: MIT
// Clock, locale, volume and process facts that the status panel shows.
#pragma once

#include <string>

namespace platform {

// The current directory, Windows-1252; "" when it cannot be found.
std::string CurrentDirectory();

// The root of the volume that holds the current directory: on Windows the
// drive ("C:\"), elsewhere the mount point. "" when it cannot be found.
std::string CurrentDriveRoot();

// Today's date in the long date format of the user's locale; "" on failure.
std::string LongDateText();

// Free bytes of the volume holding root (all free bytes, not the share a
// quota leaves the user). False when the query fails.
bool FreeBytesOfVolume(const std::string& root, unsigned long long* bytes);

// Full path of the running program's executable, Windows-1252, whatever its
// length (the error text's ProgramPath() is its first 254 bytes).
std::string ExecutablePath();

void SleepMilliseconds(int milliseconds);

}  // namespace platform
