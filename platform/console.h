// SPDX-License-Identifier: MIT
// The console of the command-line program: its standard streams, whether
// they are a terminal and how wide, and a clock for its progress line.
#pragma once

#include <string_view>

namespace platform {

// The standard streams: 1 output, 2 error.
bool IsTerminal(int stream);
// Columns of the terminal on the stream, 0 when unknown.
int TerminalColumns(int stream);
// Writes UTF-8 text to the stream; a console on Windows gets it as UTF-16.
// False when it could not be written (a closed pipe, a full disk).
bool WriteText(int stream, std::string_view utf8);

// The seconds since some fixed moment, for the progress estimate.
double MonotonicSeconds();

}  // namespace platform
