// Dialog units of the FLTK window: horizontally a quarter of the font's
// average character width, vertically an eighth of its height.
#pragma once

#include <FL/Enumerations.H>

namespace fltk_window {

struct DialogBase {
  int X;  // average character width in pixels
  int Y;  // character height in pixels
};

// value * numerator / denominator, rounded half away from zero.
int MulDivRounded(int value, int numerator, int denominator);

// Needs an open display.
DialogBase MeasureDialogBase(Fl_Font font, Fl_Fontsize size);

int DuToPixelsX(const DialogBase& base, int du);
int DuToPixelsY(const DialogBase& base, int du);

}  // namespace fltk_window
