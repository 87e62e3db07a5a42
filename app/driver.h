// SPDX-License-Identifier: MIT
// The program's top level: window, scan, preview passes and the commit pass.
#pragma once

#include <cstddef>
#include <vector>

#include "plan/plan.h"
#include "text/text.h"

namespace mp3tidy {

// "  MP3  -  Dateien umbenennen  -  " and the program's contact line.
extern const char* const WindowCaption;

// The scan (ScanFileList) and the rename check (IsRenameAllowed) are shared
// with the command-line program: plan/plan.h.

// Runs the program in the current directory; returns its exit code.
int RunProgram();

}  // namespace mp3tidy
