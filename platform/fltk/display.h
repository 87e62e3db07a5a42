// SPDX-License-Identifier: MIT
// Opening the X display. FLTK ends the program when there is none, or when
// the connection to it is lost; the user is told so in German, as by every
// other message of the program, with the status 1 that FLTK ends with.
#pragma once

#include <string>

namespace fltk_window {

// Opens the display, or says why it cannot and ends the program (status 1)
// before any file is touched.
void OpenDisplayOrExit();

// The message for FLTK's fatal report (FLTK's words given as detail) and
// the display named by DISPLAY (null when unset).
std::string DisplayFailureMessage(const std::string& detail, const char* display);

}  // namespace fltk_window
