// SPDX-License-Identifier: MIT
// The program's icons and the window's glyphs, drawn at build time from the
// SVG drawings in resources/ at every scale step of a desktop (100 % to
// 400 %) and carried in the program as PNG images.
#pragma once

#include <string>
#include <vector>

class Fl_RGB_Image;

namespace fltk_window {

// The image with that name ("0-ICON", "ORB", "KREUZ_rt", "HAKEN_gr"; names
// compare case-insensitively) at the desktop's scale: its size at 100 %
// times the scale, rounded, drawn for the nearest scale step (and resampled
// smoothly from it when the scale lies between steps). nullptr when there
// is no such image. The images live as long as the program.
Fl_RGB_Image* FindIconAt(const std::string& name, double scale);

// Every size of the program icon, smallest first, for the window manager.
std::vector<const Fl_RGB_Image*> ProgramIcons();

// The size of a w x h image (at 100 %) at the given scale: each side
// multiplied and rounded, halves up, as the Windows program rounds it.
int ScaledSide(int side, double scale);

}  // namespace fltk_window
