// The program's icons, drawn from the XPM images in resources/.
#pragma once

#include <string>

class Fl_Pixmap;

namespace fltk_window {

// The icon with that name ("0-ICON", "ORB", "KREUZ_rt", "HAKEN_gr"; names
// compare case-insensitively), or nullptr when there is none. The pixmaps
// live as long as the program.
Fl_Pixmap* FindIcon(const std::string& name);

}  // namespace fltk_window
