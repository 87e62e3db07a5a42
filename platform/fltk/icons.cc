#include "platform/fltk/icons.h"

#include <strings.h>

#include <FL/Fl_Image.H>
#include <FL/Fl_Pixmap.H>

#include <map>
#include <utility>

// The images are plain XPM sources, shared with the Windows resources.
#include "resources/haken_gr.xpm"
#include "resources/kreuz_rt.xpm"
#include "resources/mp3tidy.xpm"
#include "resources/orb.xpm"

namespace fltk_window {

Fl_Pixmap* FindIcon(const std::string& name) {
  struct Entry {
    const char* Name;
    const char* const* Xpm;
    Fl_Pixmap* Pixmap;
  };
  static Entry icons[] = {
      {"0-ICON", mp3tidy_xpm, nullptr},
      {"ORB", orb_xpm, nullptr},
      {"KREUZ_rt", kreuz_rt_xpm, nullptr},
      {"HAKEN_gr", haken_gr_xpm, nullptr},
  };
  for (Entry& icon : icons) {
    if (strcasecmp(icon.Name, name.c_str()) != 0) continue;
    if (icon.Pixmap == nullptr) icon.Pixmap = new Fl_Pixmap(icon.Xpm);
    return icon.Pixmap;
  }
  return nullptr;
}

Fl_Image* FindIconAt(const std::string& name, int zoom) {
  Fl_Pixmap* icon = FindIcon(name);
  if (icon == nullptr || zoom <= 1) return icon;
  static std::map<std::pair<Fl_Pixmap*, int>, Fl_Image*> zoomed;
  Fl_Image*& image = zoomed[{icon, zoom}];
  if (image == nullptr) {
    // The pixmap's pixels with their transparency, then each repeated
    // zoom x zoom times (FLTK copies an RGB image by taking the nearest
    // pixel, so nothing is blurred).
    Fl_RGB_Image pixels(icon);
    image = pixels.copy(icon->w() * zoom, icon->h() * zoom);
  }
  return image;
}

}  // namespace fltk_window
