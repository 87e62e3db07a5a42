// The program's icons, drawn from the XPM images in resources/.
#pragma once

#include <string>

class Fl_Image;
class Fl_Pixmap;

namespace fltk_window {

// The icon with that name ("0-ICON", "ORB", "KREUZ_rt", "HAKEN_gr"; names
// compare case-insensitively), or nullptr when there is none. The pixmaps
// live as long as the program.
Fl_Pixmap* FindIcon(const std::string& name);

// The icon drawn `zoom` times its size, each pixel a sharp block (for a
// desktop scaled to 2x and more); at zoom 1 the icon itself. The images live
// as long as the program.
Fl_Image* FindIconAt(const std::string& name, int zoom);

}  // namespace fltk_window
