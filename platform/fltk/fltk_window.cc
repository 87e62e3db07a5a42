// SPDX-License-Identifier: MIT
// The main window on FLTK 1.3: a fixed dialog laid out in dialog units of the
// window font, serviced one event step at a time by PumpOnce.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/fltk/desktop_scale.h"
#include "platform/fltk/display.h"
#include "platform/fltk/fltk_window_metrics.h"
#include "platform/fltk/icons.h"
#include "platform/window.h"
#include "text/cp1252.h"

namespace fltk_window {

DialogBase MeasureDialogBase(Fl_Font font, Fl_Fontsize size, double scale) {
  fl_font(font, size);
  // The average width of the Latin letters, rounded as dialog managers do.
  const double letters = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  DialogBase base;
  base.X = (static_cast<int>(letters) / 26 + 1) / 2;
  base.Y = fl_height();
  base.Scale = scale;
  return base;
}

// Rounded half away from zero.
int DuToPixels(int du, int base, int per, double scale) {
  const double pixels = du * base * scale / per;
  return static_cast<int>(pixels >= 0 ? std::floor(pixels + 0.5) : -std::floor(-pixels + 0.5));
}

int DuToPixelsX(const DialogBase& base, int du) { return DuToPixels(du, base.X, 4, base.Scale); }
int DuToPixelsY(const DialogBase& base, int du) { return DuToPixels(du, base.Y, 8, base.Scale); }

}  // namespace fltk_window

namespace {

using fltk_window::DialogBase;
using platform::ControlKind;

// The window font, a small sans serif like a Windows dialog's: Helvetica
// maps to the desktop's sans font through fontconfig.
constexpr Fl_Font kFont = FL_HELVETICA;
// The layout is in dialog units of that font at 11 pixels (8 point at
// 96 dpi, rounded as Windows rounds its dialog font), its texts are drawn at
// 10. The desktop's sans serif (DejaVu Sans on Debian) is about a tenth
// wider than the Windows dialog font the layout was made for: the longest
// German texts (a long date, five-digit counters) fit their fields then as
// they do on Windows. The desktop's scale (Xft.dpi, GDK_SCALE,
// QT_SCALE_FACTOR) multiplies both, so the window's size follows it.
constexpr Fl_Fontsize kLayoutFontSize = 11;
constexpr Fl_Fontsize kTextFontSize = 10;

// The desktop's scale as found when the display opened: it sizes the font
// and the layout and picks the drawing of each glyph.
double g_scale = 1;
Fl_Fontsize g_font_size = kTextFontSize;

// Pixels of a 96-dpi design at the desktop's scale.
int Scaled(int pixels) { return static_cast<int>(std::lround(pixels * g_scale)); }

// Each 0x01 byte of a text (the progress bar) is drawn as a solid block two
// dialog units wide, so a full bar of 226 blocks fills its 459-unit field.
constexpr int kBlockWidthDu = 2;
constexpr char kBlockByte = '\x01';

DialogBase g_base{7, 14, 1};

// Width in pixels of a Windows-1252 text drawn by DrawLabelText.
int LabelTextWidth(const std::string& text) {
  int width = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    if (text[i] == kBlockByte) {
      while (j < text.size() && text[j] == kBlockByte) ++j;
      width += fltk_window::DuToPixelsX(g_base, kBlockWidthDu * static_cast<int>(j - i));
    } else {
      while (j < text.size() && text[j] != kBlockByte) ++j;
      const std::string utf8 = mp3tidy::Cp1252ToUtf8(text.substr(i, j - i));
      width += static_cast<int>(std::lround(fl_width(utf8.c_str(), static_cast<int>(utf8.size()))));
    }
    i = j;
  }
  return width;
}

// Draws the text with its top-left corner at (x, top), without the label
// markup FLTK applies elsewhere ('&' underlines, '@' symbols): file names and
// mount points are shown as they are.
void DrawLabelText(const std::string& text, int x, int top, int block_top, int block_height) {
  const int baseline = top + fl_height() - fl_descent();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    if (text[i] == kBlockByte) {
      while (j < text.size() && text[j] == kBlockByte) ++j;
      const int width = fltk_window::DuToPixelsX(g_base, kBlockWidthDu * static_cast<int>(j - i));
      const Fl_Color text_color = fl_color();
      fl_color(FL_SELECTION_COLOR);
      fl_rectf(x, block_top, width, block_height);
      fl_color(text_color);
      x += width;
    } else {
      while (j < text.size() && text[j] != kBlockByte) ++j;
      const std::string utf8 = mp3tidy::Cp1252ToUtf8(text.substr(i, j - i));
      fl_draw(utf8.c_str(), static_cast<int>(utf8.size()), x, baseline);
      x += static_cast<int>(std::lround(fl_width(utf8.c_str(), static_cast<int>(utf8.size()))));
    }
    i = j;
  }
}

// A static text: plain, or in a sunken box, left or right aligned.
class TextLabel : public Fl_Box {
 public:
  TextLabel(int x, int y, int w, int h, ControlKind kind, const std::string& text)
      : Fl_Box(x, y, w, h), kind_(kind), text_(text) {
    box(kind == ControlKind::Label ? FL_FLAT_BOX : FL_THIN_DOWN_BOX);
    clear_visible_focus();
  }
  void SetText(const std::string& text) {
    text_ = text;
    redraw();
  }

 protected:
  void draw() override {
    draw_box();
    const int inset = kind_ == ControlKind::Label ? 0 : Fl::box_dx(box());
    const int left = x() + inset;
    const int top = y() + inset;
    const int width = w() - 2 * inset;
    const int height = h() - 2 * inset;
    if (width <= 0 || height <= 0) return;
    fl_push_clip(left, top, width, height);
    fl_font(kFont, g_font_size);
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    int text_x = left;
    if (kind_ == ControlKind::SunkenRightLabel) text_x = left + width - LabelTextWidth(text_);
    DrawLabelText(text_, text_x, top, top + 1, std::max(1, height - 2));
    fl_pop_clip();
  }

 private:
  ControlKind kind_;
  std::string text_;
};

// A titled group frame: an engraved line with the title on it. It only
// draws; the controls inside are the window's own children.
class GroupFrame : public Fl_Box {
 public:
  GroupFrame(int x, int y, int w, int h, const std::string& text) : Fl_Box(x, y, w, h), text_(text) {
    box(FL_NO_BOX);
    clear_visible_focus();
  }
  void SetText(const std::string& text) {
    text_ = text;
    if (window() != nullptr) window()->redraw();
  }

 protected:
  void draw() override {
    fl_font(kFont, g_font_size);
    const int half = fl_height() / 2;
    draw_box(FL_ENGRAVED_FRAME, x(), y() + half, w(), std::max(0, h() - half), color());
    if (text_.empty()) return;
    const int text_x = x() + fltk_window::DuToPixelsX(g_base, 4);
    const int text_width = std::min(LabelTextWidth(text_), std::max(0, x() + w() - text_x - 2));
    fl_color(parent() != nullptr ? parent()->color() : FL_BACKGROUND_COLOR);
    fl_rectf(text_x - 2, y(), text_width + 4, fl_height());
    fl_push_clip(text_x, y(), text_width, fl_height());
    fl_color(labelcolor());
    DrawLabelText(text_, text_x, y(), y(), fl_height());
    fl_pop_clip();
  }

 private:
  std::string text_;
};

// A one-line text box. A paste inserts the clipboard's first line exactly
// (FLTK's own input drops trailing blanks, but blanks typed or pasted into
// the option fields are part of the option).
class TextBox : public Fl_Input {
 public:
  TextBox(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

  int handle(int event) override {
    if (event == FL_PASTE && Fl::event_text() != nullptr && !readonly()) {
      const std::string pasted(Fl::event_text(), static_cast<size_t>(std::max(0, Fl::event_length())));
      const std::string line = pasted.substr(0, pasted.find_first_of("\r\n"));
      replace(position(), mark(), line.data(), static_cast<int>(line.size()));
      return 1;
    }
    return Fl_Input::handle(event);
  }
};

struct Control {
  ControlKind Kind;
  int Id;
  Fl_Widget* Widget;
  std::string Text;  // Windows-1252; text boxes keep theirs in the widget
  platform::CommandCallback Callback;
};

struct Session {
  bool DisplayOpen = false;
  Fl_Window* Window = nullptr;
  bool Exists = false;
  platform::WindowCallback WindowCallback = nullptr;
  std::vector<Control> Controls;
};

Session& S() {
  static Session session;
  return session;
}

Control* FindControl(int id) {
  if (!S().Exists || id == 0) return nullptr;
  for (Control& c : S().Controls)
    if (c.Id == id) return &c;
  return nullptr;
}

const Control* FindControlOf(const Fl_Widget* widget) {
  if (!S().Exists || widget == nullptr) return nullptr;
  for (const Control& c : S().Controls)
    if (c.Widget == widget) return &c;
  return nullptr;
}

// A command goes to the control's callback first, then, unless handled, to
// the window callback.
void IssueCommand(int id) {
  const Control* control = FindControl(id);
  if (control == nullptr) return;
  if (control->Callback != nullptr && control->Callback() != 0) return;
  if (S().WindowCallback != nullptr) S().WindowCallback(platform::WindowMessage::Other);
}

void DestroyMainWindow() {
  Session& s = S();
  if (!s.Exists) return;
  s.Exists = false;
  s.Controls.clear();
  s.Window->hide();
  Fl::delete_widget(s.Window);
  s.Window = nullptr;
  if (s.WindowCallback != nullptr) s.WindowCallback(platform::WindowMessage::Destroy);
}

void ButtonPressed(Fl_Widget*, void* id) { IssueCommand(static_cast<int>(reinterpret_cast<intptr_t>(id))); }

void IgnoreChange(Fl_Widget*, void*) {}

// The window manager's close request (close box, Alt+F4, WM_DELETE_WINDOW).
void WindowCloseRequested(Fl_Widget*, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    IssueCommand(platform::kCancelCommandId);
    return;
  }
  DestroyMainWindow();
}

// The dialog keyboard: Escape cancels; Enter presses the focused button, or
// else confirms. Everything else gets FLTK's own handling (Tab moves the
// focus in creation order, Space presses a focused button or toggles a
// check box).
int DispatchEvent(int event, Fl_Window* window) {
  const Session& s = S();
  if (event == FL_KEYBOARD && s.Exists && window == s.Window && Fl::modal() == nullptr) {
    const int key = Fl::event_key();
    if (key == FL_Escape) {
      IssueCommand(platform::kCancelCommandId);
      return 1;
    }
    if (key == FL_Enter || key == FL_KP_Enter) {
      const Control* focused = FindControlOf(Fl::focus());
      IssueCommand(focused != nullptr && focused->Kind == ControlKind::Button ? focused->Id
                                                                              : platform::kConfirmCommandId);
      return 1;
    }
  }
  return Fl::handle_(event, window);
}

// Without an X display the program ends here, before any file is touched.
void OpenDisplay() {
  Session& s = S();
  if (s.DisplayOpen) return;
  fltk_window::OpenDisplayOrExit();
  g_scale = fltk_window::DesktopScale();
  g_font_size = static_cast<Fl_Fontsize>(std::lround(kTextFontSize * g_scale));
  Fl::visible_focus(1);
  Fl::event_dispatch(DispatchEvent);
  s.DisplayOpen = true;
}

void ApplyFont(Fl_Widget* widget) {
  widget->labelfont(kFont);
  widget->labelsize(g_font_size);
}

// The error icon of message boxes: a red disc with a white cross.
class ErrorIcon : public Fl_Box {
 public:
  ErrorIcon(int x, int y, int size) : Fl_Box(x, y, size, size) { box(FL_NO_BOX); }

 protected:
  void draw() override {
    fl_color(fl_rgb_color(200, 30, 30));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, w() / 9));
    const int a = w() * 3 / 10;
    const int b = w() - a;
    fl_line(x() + a, y() + a, x() + b, y() + b);
    fl_line(x() + b, y() + a, x() + a, y() + b);
    fl_line_style(0);
  }
};

// The message box: text beside the icon, one OK button. Ctrl+C copies the
// caption and text, as message boxes on the desktop do.
class MessageBox : public Fl_Double_Window {
 public:
  MessageBox(int w, int h, const std::string& caption, const std::string& text)
      : Fl_Double_Window(w, h), caption_(caption), text_(text) {}

  int handle(int event) override {
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && (Fl::event_state() & FL_CTRL) != 0 &&
        (Fl::event_key() == 'c' || Fl::event_key() == FL_Insert)) {
      const std::string rule = "---------------------------\n";
      const std::string copied = rule + caption_ + "\n" + rule + text_ + "\n" + rule + "OK\n" + rule;
      Fl::copy(copied.c_str(), static_cast<int>(copied.size()), 1);
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }

 private:
  std::string caption_;
  std::string text_;
};

void HideWindowOf(Fl_Widget* widget, void*) {
  Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
  if (window != nullptr) window->hide();
}

}  // namespace

namespace platform {

void CreateDialogFrame(const std::string& caption, int width_du, int height_du) {
  Session& s = S();
  if (s.Exists) return;
  OpenDisplay();
  g_base = fltk_window::MeasureDialogBase(kFont, kLayoutFontSize, g_scale);
  const int width = fltk_window::DuToPixelsX(g_base, width_du);
  const int height = fltk_window::DuToPixelsY(g_base, height_du);
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  auto* window = new Fl_Window(sx + (sw - width) / 2, sy + (sh - height) / 2, width, height);
  window->end();
  window->copy_label(mp3tidy::Cp1252ToUtf8(caption).c_str());
  window->size_range(width, height, width, height);
  window->callback(WindowCloseRequested);
  window->xclass("mp3tidy");
  ApplyFont(window);
  std::vector<const Fl_RGB_Image*> icons = fltk_window::ProgramIcons();
  if (!icons.empty()) window->icons(icons.data(), static_cast<int>(icons.size()));
  s.Window = window;
  s.Exists = true;
  s.Controls.clear();
  s.WindowCallback = nullptr;
}

void AddControl(
    ControlKind kind, int id, const std::string& text, int x, int y, int w, int h, CommandCallback callback) {
  Session& s = S();
  if (!s.Exists) return;
  const int px = fltk_window::DuToPixelsX(g_base, x);
  const int py = fltk_window::DuToPixelsY(g_base, y);
  const int pw = fltk_window::DuToPixelsX(g_base, w);
  const int ph = fltk_window::DuToPixelsY(g_base, h);
  const std::string utf8 = mp3tidy::Cp1252ToUtf8(text);
  Fl_Widget* widget = nullptr;
  switch (kind) {
    case ControlKind::Frame:
      widget = new GroupFrame(px, py, pw, ph, text);
      break;
    case ControlKind::Label:
    case ControlKind::SunkenLabel:
    case ControlKind::SunkenRightLabel:
      widget = new TextLabel(px, py, pw, ph, kind, text);
      break;
    case ControlKind::TextBox: {
      auto* input = new TextBox(px, py, pw, ph);
      input->textfont(kFont);
      input->textsize(g_font_size);
      input->value(utf8.c_str());
      input->position(0);
      input->when(FL_WHEN_NEVER);
      input->callback(IgnoreChange);
      widget = input;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new Fl_Check_Button(px, py, pw, ph);
      box->copy_label(utf8.c_str());
      box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
      box->callback(IgnoreChange);
      widget = box;
      break;
    }
    case ControlKind::Button: {
      auto* button = new Fl_Button(px, py, pw, ph);
      button->copy_label(utf8.c_str());
      button->callback(ButtonPressed, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
      widget = button;
      break;
    }
    case ControlKind::Image: {
      // Shown at the icon's own size, whatever the rectangle says.
      auto* box = new Fl_Box(px, py, pw, ph);
      box->box(FL_FLAT_BOX);
      box->clear_visible_focus();
      if (Fl_Image* icon = fltk_window::FindIconAt(text, g_scale)) {
        box->image(icon);
        box->size(icon->w(), icon->h());
      }
      widget = box;
      break;
    }
  }
  ApplyFont(widget);
  s.Window->add(widget);
  s.Controls.push_back({kind, id, widget, kind == ControlKind::TextBox ? std::string() : text, callback});
}

void ShowMainWindow(WindowCallback callback) {
  Session& s = S();
  if (!s.Exists) return;
  s.Window->show();
  // The first control that takes the keyboard starts with the focus, as in
  // any dialog.
  for (const Control& c : s.Controls)
    if (c.Widget->take_focus() != 0) break;
  s.WindowCallback = callback;
}

namespace {

// Handles what is pending; whether anything was.
bool HandlePending() {
  if (!S().DisplayOpen) return false;
  const bool pending = Fl::ready() != 0;
  Fl::wait(0.0);
  return pending;
}

}  // namespace

void PumpOnce() {
  if (!HandlePending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PumpPending() { HandlePending(); }

void WaitForWindowEvent(int milliseconds) {
  milliseconds = std::max(0, milliseconds);
  if (!S().DisplayOpen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  // What the last pump's events changed is drawn now, not after the wait.
  Fl::flush();
  // Events already read from the connection, or a timer due, end the wait
  // at once; anything else arrives on the connection.
  if (Fl::ready() != 0) return;
  pollfd connection{ConnectionNumber(fl_display), POLLIN, 0};
  poll(&connection, 1, milliseconds);
}

void SetControlText(int id, const std::string& text) {
  Control* c = FindControl(id);
  if (c == nullptr) return;
  if (c->Kind == ControlKind::TextBox) {
    // Rewriting the same text would reset the caret and the selection.
    auto* input = static_cast<Fl_Input*>(c->Widget);
    const std::string utf8 = mp3tidy::Cp1252ToUtf8(text);
    if (utf8 == input->value()) return;
    input->value(utf8.c_str());
    // Like a fresh text in a dialog's edit field: shown from its start.
    input->position(0);
    return;
  }
  if (c->Text == text) return;
  c->Text = text;
  switch (c->Kind) {
    case ControlKind::Frame:
      static_cast<GroupFrame*>(c->Widget)->SetText(text);
      break;
    case ControlKind::Label:
    case ControlKind::SunkenLabel:
    case ControlKind::SunkenRightLabel:
      static_cast<TextLabel*>(c->Widget)->SetText(text);
      break;
    case ControlKind::CheckBox:
    case ControlKind::Button:
      c->Widget->copy_label(mp3tidy::Cp1252ToUtf8(text).c_str());
      c->Widget->redraw();
      break;
    case ControlKind::TextBox:
    case ControlKind::Image:
      break;
  }
}

std::string GetControlText(int id) {
  const Control* c = FindControl(id);
  if (c == nullptr) return {};
  if (c->Kind == ControlKind::TextBox) return mp3tidy::Utf8ToCp1252(static_cast<Fl_Input*>(c->Widget)->value());
  return c->Text;
}

int GetCheck(int id) {
  const Control* c = FindControl(id);
  if (c == nullptr || c->Kind != ControlKind::CheckBox) return 0;
  return static_cast<Fl_Check_Button*>(c->Widget)->value() != 0 ? 1 : 0;
}

void SetCheck(int id, int state) {
  Control* c = FindControl(id);
  if (c == nullptr || c->Kind != ControlKind::CheckBox) return;
  static_cast<Fl_Check_Button*>(c->Widget)->value(state == 1 ? 1 : 0);
}

void SetControlImage(int id, const std::string& name) {
  Control* c = FindControl(id);
  if (c == nullptr || c->Kind != ControlKind::Image) return;
  Fl_Widget* box = c->Widget;
  Fl_Image* icon = fltk_window::FindIconAt(name, g_scale);
  if (icon == nullptr) return;  // a missing icon leaves the control as it is
  if (box->image() == icon) return;
  S().Window->damage(FL_DAMAGE_ALL, box->x(), box->y(), box->w(), box->h());
  box->image(icon);
  box->size(icon->w(), icon->h());
  box->redraw();
}

void CloseMainWindow() { DestroyMainWindow(); }

void ShowError(const std::string& text, const std::string& caption) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  OpenDisplay();
  const std::string utf8_text = mp3tidy::Cp1252ToUtf8(text);
  const std::string utf8_caption = mp3tidy::Cp1252ToUtf8(caption);
  fl_font(kFont, g_font_size);
  const int margin = Scaled(16);
  const int icon = Scaled(32);
  // A text of several lines (a report after the commit pass) gets a label
  // a line, the first beside the icon.
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  int text_width = 0;
  for (const std::string& line : lines)
    text_width = std::max(text_width, static_cast<int>(fl_width(mp3tidy::Cp1252ToUtf8(line).c_str())) + 4);
  const int line_height = fl_height();
  const int text_height = line_height * static_cast<int>(lines.size());
  const int button_w = Scaled(88), button_h = Scaled(26);
  const int width = std::max(margin * 3 + icon + text_width, 2 * margin + button_w);
  const int height = margin * 3 + std::max(icon, text_height) + button_h;
  MessageBox box(width, height, utf8_caption, utf8_text);
  box.copy_label(utf8_caption.c_str());
  box.callback(HideWindowOf);
  box.add(new ErrorIcon(margin, margin, icon));
  const int first_line_y = lines.size() == 1 ? margin + (icon - line_height) / 2 : margin;
  for (std::size_t i = 0; i < lines.size(); ++i)
    box.add(new TextLabel(margin * 2 + icon,
                          first_line_y + line_height * static_cast<int>(i),
                          text_width,
                          line_height,
                          ControlKind::Label,
                          lines[i]));
  auto* ok = new Fl_Return_Button((width - button_w) / 2, height - margin - button_h, button_w, button_h, "OK");
  ApplyFont(ok);
  ok->callback(HideWindowOf);
  box.add(ok);
  box.end();
  box.size_range(width, height, width, height);
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_xywh(sx, sy, sw, sh, 0);
  box.position(sx + (sw - width) / 2, sy + (sh - height) / 2);
  box.set_modal();
  box.show();
  ok->take_focus();
  while (box.shown()) Fl::wait();
}

}  // namespace platform
