// SPDX-License-Identifier: MIT
// Every text of the main window fits its control: each static text, and the
// longest content each field and counter is expected to show (a German long
// date, five-digit counters, a 15-digit free space, a full progress bar).
// Measured in the real window, with the fonts and controls of the platform
// it is built for. Needs a display and measures at the scale the desktop
// is set to; the end-to-end scripts run it at 96, 144 and 192 dpi.
#include <gtest/gtest.h>
#include <cmath>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/status_panel.h"
#include "platform/window.h"
#include "text/cp1252.h"
#include "text/text.h"

#ifdef _WIN32
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <commctrl.h>
#else
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#endif

namespace mp3tidy {
namespace {

using platform::ControlKind;

constexpr int kMostFiles = 25000;

#ifdef _WIN32
const Text kDriveRoot = "C:\\";
#else
const Text kDriveRoot = "/home";
#endif

// A blank and the 226 steps of a full bar, built in place (GCC 12 takes
// " " + Text(n, ...) for an overlapping copy).
Text FullBar() {
  Text bar(227, '\x01');
  bar[0] = ' ';
  return bar;
}

// The texts a control shows in a run, the longest of each kind; none for
// the boxes the user types into and the file names, which scroll.
std::vector<Text> TextsOf(const ControlRow& row) {
  switch (row.Id) {
    case kArtistPrefixBoxId:
    case kSuffixBoxId:
    case kDeleteTextBoxId:
    case kDeleteCountBoxId:
    case kOldNameFieldId:
    case kNewNameFieldId:
      return {};
    case kDateFieldId:
      return {"Donnerstag, 30. September 2026"};
    case kTimeFieldId:
      return {row.Text, "23:59:59"};
    case kFreeSpaceLabelId:
      return {"Frei auf " + kDriveRoot};
    case kFreeSpaceFieldId:
      return {GroupedNumberText(999'999'999'999'999ULL)};
    case kOldNameHeadingId:
      return {row.Text, "aktueller Titel alt ..."};
    case kNewNameHeadingId:
      return {row.Text, "aktueller Titel neu ..."};
    case kProgressBarId:
      return {row.Text, FullBar()};
    case kPercentTextId:
      return {row.Text, NumberText(100) + " % "};
    case kFilesTotalTextId:
      return {row.Text, " Dateien insgesamt: " + NumberText(kMostFiles)};
    // "bearbeit:" is the window's exact text.
    case kFilesProcessedTextId:
      return {row.Text, " Dateien bearbeit: " + NumberText(kMostFiles)};
    case kTagsDeletedTextId:
      return {row.Text, " Dateien ID3-Tag gel\xF6scht: " + NumberText(kMostFiles)};
    default:
      if (row.Kind == ControlKind::Image || row.Text == nullptr) return {};
      return {row.Text};
  }
}

bool IsBar(const Text& text) { return text.size() > 1 && text[1] == '\x01'; }

// How a text fits: the pixels it needs and the pixels its control gives it.
struct Fit {
  int Needed = 0;
  int Room = 0;
  int NeededHeight = 0;
  int RoomHeight = 0;
  bool Scrolled = false;  // a text box had to scroll to show its end
};

#ifdef _WIN32

std::wstring Wide(const Text& text) {
  const std::u16string utf16 = mp3tidy::Cp1252ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Caption() { return "layout test " + std::to_string(GetCurrentProcessId()); }

HWND Dialog() { return FindWindowW(L"#32770", Wide(Caption()).c_str()); }

// The control at a place in the creation order.
HWND ControlAt(int index) {
  HWND control = GetWindow(Dialog(), GW_CHILD);
  for (int i = 0; i < index && control != nullptr; ++i) control = GetWindow(control, GW_HWNDNEXT);
  return control;
}

std::string ScaleText() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return std::to_string(dpi) + " dpi";
}

Fit Measure(const ControlRow& row, int index, const Text& text) {
  HWND control = ControlAt(index);
  Fit fit;
  if (control == nullptr) return fit;
  const std::wstring wide = Wide(text);
  HDC dc = GetDC(control);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent = {};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SIZE blank = {};
  GetTextExtentPoint32W(dc, L" ", 1, &blank);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old_font);
  ReleaseDC(control, dc);
  RECT client = {}, outer = {};
  GetClientRect(control, &client);
  GetWindowRect(control, &outer);
  fit.Room = client.right;
  fit.RoomHeight = client.bottom;
  fit.Needed = extent.cx;
  fit.NeededHeight = metrics.tmHeight;
  switch (row.Kind) {
    case ControlKind::Label:
    case ControlKind::SunkenLabel:
    case ControlKind::SunkenRightLabel:
      // The bar: a blank, then two dialog units a step.
      if (IsBar(text)) fit.Needed = blank.cx + MulDiv(outer.right - outer.left, 2 * 226, row.W);
      break;
    case ControlKind::TextBox: {
      RECT format = {};
      SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      fit.Room = format.right - format.left;
      fit.RoomHeight = format.bottom - format.top;
      // With the caret at its end, as after the focus selects the text: the
      // first character moves only when the text scrolls.
      SendMessageW(control, EM_SETSEL, 0, 0);
      SendMessageW(control, EM_SCROLLCARET, 0, 0);
      const auto start = static_cast<short>(LOWORD(SendMessageW(control, EM_POSFROMCHAR, 0, 0)));
      SendMessageW(control, EM_SETSEL, wide.size(), wide.size());
      SendMessageW(control, EM_SCROLLCARET, 0, 0);
      const auto at_end = static_cast<short>(LOWORD(SendMessageW(control, EM_POSFROMCHAR, 0, 0)));
      fit.Scrolled = at_end != start;
      SendMessageW(control, EM_SETSEL, 0, 0);
      SendMessageW(control, EM_SCROLLCARET, 0, 0);
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::Button: {
      // The size the control asks for its text (and its box).
      SIZE ideal = {};
      if (SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) && ideal.cx > 0)
        fit.Needed = ideal.cx;
      break;
    }
    case ControlKind::Frame:
      fit.Needed = extent.cx + 2 * metrics.tmAveCharWidth;
      break;
    case ControlKind::Image:
      break;
  }
  return fit;
}

#else

std::string Caption() { return "layout test"; }

std::string ScaleText() {
  char text[64];
  std::snprintf(text, sizeof text, "font %d px", Fl::first_window() != nullptr ? Fl::first_window()->labelsize() : 0);
  return text;
}

// How far a text box has scrolled its text: FLTK keeps it for its
// subclasses; a pointer to the member, taken through one, reads it on any.
struct ScrollReader : Fl_Input {
  static int ScrollOf(const Fl_Input& input) { return (input.*(&ScrollReader::xscroll))(); }
};

int WidthOf(const Text& text) {
  const std::string utf8 = mp3tidy::Cp1252ToUtf8(text);
  return static_cast<int>(std::lround(fl_width(utf8.c_str(), static_cast<int>(utf8.size()))));
}

Fit Measure(const ControlRow& row, int index, const Text& text) {
  Fl_Window* window = Fl::first_window();
  Fit fit;
  if (window == nullptr || index >= window->children()) return fit;
  Fl_Widget* control = window->child(index);
  fl_font(control->labelfont(), control->labelsize());
  fit.Needed = WidthOf(text);
  fit.NeededHeight = fl_height();
  fit.Room = control->w();
  fit.RoomHeight = control->h();
  switch (row.Kind) {
    case ControlKind::Label:
    case ControlKind::SunkenLabel:
    case ControlKind::SunkenRightLabel: {
      // Sunken texts are drawn inside their box's edge.
      const int inset = row.Kind == ControlKind::Label ? 0 : Fl::box_dx(control->box());
      fit.Room -= 2 * inset;
      fit.RoomHeight -= 2 * inset;
      if (IsBar(text)) fit.Needed = WidthOf(" ") + (control->w() * 2 * 226 + row.W / 2) / row.W;
      break;
    }
    case ControlKind::TextBox: {
      // With the caret at its end, as after the focus selects the text.
      auto* input = static_cast<Fl_Input*>(control);
      fl_font(input->textfont(), input->textsize());
      fit.Needed = WidthOf(text);
      fit.NeededHeight = fl_height();
      fit.Room = input->w() - Fl::box_dw(input->box());
      fit.RoomHeight = input->h() - Fl::box_dh(input->box());
      input->position(input->size());
      input->redraw();
      Fl::flush();
      fit.Scrolled = ScrollReader::ScrollOf(*input) != 0;
      input->position(0);
      input->redraw();
      Fl::flush();
      break;
    }
    case ControlKind::CheckBox:
      // The box, a label size square, sits two pixels inside the left edge
      // with two more before the text.
      fit.Room -= control->labelsize() + 2 * (Fl::box_dx(control->box()) + 2);
      break;
    case ControlKind::Button:
      fit.Needed += Fl::box_dw(control->box());
      break;
    case ControlKind::Frame:
      // The title starts four dialog units in.
      fit.Needed += (control->w() * 4 + row.W / 2) / row.W + 2;
      break;
    case ControlKind::Image:
      break;
  }
  return fit;
}

#endif

class MainWindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateMainWindow(
        Caption(), "Donnerstag, 30. September 2026", kDriveRoot, GroupedNumberText(999'999'999'999'999ULL));
    platform::ShowMainWindow(MainWindowCallback);
    for (int i = 0; i < 55; ++i) platform::PumpOnce();
  }
  void TearDown() override { platform::CloseMainWindow(); }
};

TEST_F(MainWindowLayoutTest, EveryTextFitsItsControl) {
  for (size_t index = 0; index < MainWindowControls.size(); ++index) {
    const ControlRow& row = MainWindowControls[index];
    for (const Text& text : TextsOf(row)) {
      if (row.Id != 0) platform::SetControlText(row.Id, text);
      for (int i = 0; i < 5; ++i) platform::PumpOnce();
      const Fit fit = Measure(row, static_cast<int>(index), text);
      std::string shown = "the full progress bar";
      if (!IsBar(text)) shown = "\"" + mp3tidy::Cp1252ToUtf8(text).append("\"");
      EXPECT_LE(fit.Needed, fit.Room) << "control " << index + 1 << " (id " << row.Id << ") at " << ScaleText() << ": "
                                      << shown << " needs " << fit.Needed << " px, has " << fit.Room;
      EXPECT_LE(fit.NeededHeight, fit.RoomHeight)
          << "control " << index + 1 << " (id " << row.Id << ") at " << ScaleText() << ": " << shown << " needs "
          << fit.NeededHeight << " px of height, has " << fit.RoomHeight;
      EXPECT_FALSE(fit.Scrolled) << "control " << index + 1 << " (id " << row.Id << ") at " << ScaleText() << ": "
                                 << shown << " scrolls to show its end";
    }
  }
}

}  // namespace
}  // namespace mp3tidy
