// SPDX-License-Identifier: MIT
#include "platform/fltk/display.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fltk_window {
namespace {

// FLTK's fatal handler: after it the program cannot go on, as FLTK's own
// handler would not either.
[[noreturn]] void SayFatal(const char* format, ...) {
  char detail[512];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  const std::string message = DisplayFailureMessage(detail, std::getenv("DISPLAY"));
  std::fputs(message.c_str(), stderr);
  std::exit(1);
}

}  // namespace

std::string DisplayFailureMessage(const std::string& detail, const char* display) {
  // FLTK says "Can't open display: NAME" when none could be opened; any
  // other fatal report comes from an open connection that broke.
  if (detail.rfind("Can't open display", 0) == 0) {
    if (display == nullptr || display[0] == 0)
      return "mp3tidy: Kein X-Display: DISPLAY ist nicht gesetzt. Es wurde nichts ge\xC3\xA4ndert.\n";
    return std::string("mp3tidy: Das X-Display \"") + display +
           "\" ist nicht erreichbar. Es wurde nichts ge\xC3\xA4ndert.\n";
  }
  return "mp3tidy: Die Verbindung zum X-Display ist abgebrochen (" + detail + ").\n";
}

void OpenDisplayOrExit() {
  Fl::fatal = SayFatal;
  fl_open_display();
}

}  // namespace fltk_window
