// SPDX-License-Identifier: MIT
#include "platform/fltk/desktop_scale.h"

#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fltk_window {
namespace {

// A positive number, or 0 when the text is none.
double PositiveNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  // strtod stops at end; blanks after the number are skipped next, so "2 " counts but "2x" does
  // not.
  const double value = std::strtod(text, &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // Also rejects zero, negatives and NaN, since !(value > 0) holds for NaN.
  if (end == text || (end != nullptr && *end != '\0') || !(value > 0)) return 0;
  return value;
}

// The value of "Xft.dpi:" in the resources text (one "name:\tvalue" a
// line), 0 when it has none.
double XftDpi(const char* resources) {
  if (resources == nullptr) return 0;
  const std::string text(resources);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline ends at the text's end.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    // The trimmed name must match exactly, so "MyXft.dpi" is skipped.
    if (name != "Xft.dpi") continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // The first Xft.dpi line decides; a value that is no number gives 0 without looking further.
    return PositiveNumber(value.c_str());
  }
  return 0;
}

}  // namespace

double ScaleFromDesktop(const char* x_resources, const char* gdk_scale, const char* qt_scale_factor) {
  double scale = 1;
  const double dpi = XftDpi(x_resources);
  // For example, 144 dpi gives 144 / 96 = 1.5.
  if (dpi > 0) scale = std::max(scale, dpi / 96);
  scale = std::max(scale, PositiveNumber(gdk_scale));
  scale = std::max(scale, PositiveNumber(qt_scale_factor));
  // Starting from 1 keeps the floor at 1x; GDK_SCALE 12 is clamped to 4.
  return std::min(scale, 4.0);
}

double DesktopScale() {
  // Without an open display, only the two variables count.
  const char* resources = fl_display != nullptr ? XResourceManagerString(fl_display) : nullptr;
  return ScaleFromDesktop(resources, std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
}

}  // namespace fltk_window
