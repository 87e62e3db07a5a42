#include "platform/fltk/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

using fltk_window::ScaleFromDesktop;

TEST(DesktopScaleTest, TakesTheLargestOfXftDpiGdkScaleAndQtScaleFactor) {
  struct Case {
    const char* resources;
    const char* gdk;
    const char* qt;
    double scale;
  };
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
      {nullptr, "12", nullptr, 4},             // nor above 4x
      {"Xft.dpi:\tbig\n", "two", "", 1},        // not numbers: ignored
      {"MyXft.dpi:\t192\n", nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ScaleFromDesktop(c.resources, c.gdk, c.qt), c.scale)
        << (c.resources ? c.resources : "(no resources)") << " GDK_SCALE=" << (c.gdk ? c.gdk : "-")
        << " QT_SCALE_FACTOR=" << (c.qt ? c.qt : "-");
  }
}

}  // namespace
