// SPDX-License-Identifier: MIT
// The scale the desktop asks programs to draw at, found the way X11
// programs find it: the X resource Xft.dpi (96 dpi is 1x), and the
// environment variables GDK_SCALE and QT_SCALE_FACTOR where set. Desktops
// set one or more of them to the same scale (KDE at 200 % sets Xft.dpi 192
// and GDK_SCALE 2), so the largest wins; never below 1, never above 4.
#pragma once

namespace fltk_window {

// From the X resources text (XResourceManagerString; may be null) and the
// two variables' values (null when unset).
double ScaleFromDesktop(const char* x_resources, const char* gdk_scale, const char* qt_scale_factor);

// The scale of the open display and this process's environment.
double DesktopScale();

}  // namespace fltk_window
