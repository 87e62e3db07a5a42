// SPDX-License-Identifier: MIT
// mp3tidy-cli: plans, applies and undoes runs over folders, and reports
// each file on standard output and errors on standard error.
#pragma once

#include <string>
#include <vector>

namespace mp3tidy {

// Runs the program with the arguments after its name (UTF-8, or the
// system's bytes on Linux); returns the exit status.
int RunCli(const std::vector<std::string>& arguments);

}  // namespace mp3tidy
