// SPDX-License-Identifier: MIT
#include "platform/fltk/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

using fltk_window::ScaleFromDesktop;

TEST(DesktopScaleTest, TakesTheLargestOfXftDpiGdkScaleAndQtScaleFactor) {
  // Each case holds the resources text, GDK_SCALE, QT_SCALE_FACTOR and the expected scale; null
  // means no resources or an unset variable.
  struct Case {
    const char* Resources;
    const char* Gdk;
    const char* Qt;
    double Scale;
  };
  // "Xft.dpi: 120" has a blank instead of a tab and no newline, yet gives 120 / 96 = 1.25.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 1},
      {"", nullptr, nullptr, 1},
      {"Xft.dpi:\t96\n", nullptr, nullptr, 1},
      {"Xft.dpi:\t192\n", nullptr, nullptr, 2},
      {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", nullptr, nullptr, 1.5},
      {"Xft.dpi: 120", nullptr, nullptr, 1.25},
      {"Xft.dpi:\t192\n", "2", nullptr, 2},  // KDE at 200 %: both say 2
      {nullptr, "2", nullptr, 2},
      {nullptr, nullptr, "1.5", 1.5},
      {"Xft.dpi:\t72\n", nullptr, nullptr, 1},  // never below 1x
      {nullptr, "12", nullptr, 4},              // nor above 4x
      {"Xft.dpi:\tbig\n", "two", "", 1},        // not numbers: ignored
      {"MyXft.dpi:\t192\n", nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    // The streamed inputs name the failing case, since every case runs inside this one test.
    EXPECT_DOUBLE_EQ(ScaleFromDesktop(c.Resources, c.Gdk, c.Qt), c.Scale)
        << (c.Resources ? c.Resources : "(no resources)") << " GDK_SCALE=" << (c.Gdk ? c.Gdk : "-")
        << " QT_SCALE_FACTOR=" << (c.Qt ? c.Qt : "-");
  }
}

}  // namespace
