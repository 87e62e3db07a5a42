// SPDX-License-Identifier: MIT
// Dialog units of the FLTK window: horizontally a quarter of the layout
// font's average character width, vertically an eighth of its height, both
// measured at 96 dpi and multiplied by the desktop's scale.
#pragma once

#include <FL/Enumerations.H>

namespace fltk_window {

struct DialogBase {
  int X;             // average character width in pixels, at 96 dpi
  int Y;             // character height in pixels, at 96 dpi
  double Scale = 1;  // the desktop's scale
};

// The base of a font of the given size at 96 dpi, for a desktop scale.
// Needs an open display.
DialogBase MeasureDialogBase(Fl_Font font, Fl_Fontsize size, double scale);

int DuToPixelsX(const DialogBase& base, int du);
int DuToPixelsY(const DialogBase& base, int du);

}  // namespace fltk_window
