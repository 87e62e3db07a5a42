// SPDX-License-Identifier: MIT
// The main window on Windows: a dialog built from an in-memory template
// without items, its controls added one by one, serviced only by PumpOnce.
//
// The window is aware of each monitor's DPI. Its layout is in dialog units
// of the window font as it is at 96 dpi, scaled by the window's DPI, so the
// window's size follows the DPI exactly; the font is made at the window's
// DPI and the glyphs are drawn for it. When the window moves to a monitor
// of another DPI (WM_DPICHANGED) it lays itself out again: font, control
// rectangles, glyphs and caption icons.
#include "platform/window.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_names.h"

namespace platform {
namespace {

struct Control {
  int Id;
  HWND Handle;
  ControlKind Kind;
  CommandCallback Callback;
  RECT Units;         // its rectangle in dialog units
  std::string Image;  // image controls: the icon shown, "" for none
};

struct MainWindow {
  HWND Dialog = nullptr;
  WindowCallback Callback = nullptr;
  std::vector<Control> Controls;
  SIZE ClientUnits = {};  // the client area in dialog units
  UINT Dpi = 96;
  HFONT Font = nullptr;  // the window font at Dpi, given to every control
  int BaseX = 6;         // the font's dialog base units at 96 dpi
  int BaseY = 13;
};

MainWindow& Window() {
  static MainWindow window;
  return window;
}

// The window font: "MS Sans Serif", 8 point; its dialog units lay the
// window out. A system without it (Wine without its own fonts) draws
// another face, as a rule a wider one (DejaVu Sans): that face draws the
// texts at 7.5 point, so that the longest German texts (a long date,
// five-digit counters) fit the fields made for the 8-point face, as the
// Linux window does with the desktop's sans serif.
constexpr int kLayoutTenthPoints = 80;
constexpr int kSubstituteTenthPoints = 75;
constexpr wchar_t kFontFace[] = L"MS Sans Serif";

// DPI calls of Windows 10 (1607 and later), looked up when first needed:
// older systems have one DPI for every monitor, the system's. The headers
// name the message asking for the size at a new DPI only for Windows 10.
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

template <typename Function>
Function User32Call(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 == nullptr ? nullptr
                           : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT DpiOfWindow(HWND window) {
  static const auto get_dpi = User32Call<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const UINT dpi = get_dpi != nullptr ? get_dpi(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

int MetricAtDpi(int index, UINT dpi) {
  static const auto metric = User32Call<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  return metric != nullptr ? metric(index, dpi) : MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), 96);
}

// The window rectangle around a client area at a DPI (the caption and
// border grow with it).
SIZE WindowSizeAtDpi(HWND window, SIZE client, UINT dpi) {
  static const auto adjust = User32Call<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT rect = {0, 0, client.cx, client.cy};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  if (adjust != nullptr)
    adjust(&rect, style, FALSE, extended, dpi);
  else
    AdjustWindowRectEx(&rect, style, FALSE, extended);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

HFONT FontAtDpi(UINT dpi, int tenth_points) {
  LOGFONTW font = {};
  font.lfHeight = -MulDiv(tenth_points, static_cast<int>(dpi), 720);
  font.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(font.lfFaceName, kFontFace, sizeof kFontFace);
  return CreateFontIndirectW(&font);
}

// Whether the system draws the font with the face asked for.
bool HasOwnFace(HFONT font) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return true;
  HGDIOBJ old_font = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  const int length = GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, old_font);
  ReleaseDC(nullptr, screen);
  return length == 0 || lstrcmpiW(face, kFontFace) == 0;
}

// The font the window's texts are drawn with at a DPI.
HFONT WindowFont(UINT dpi) {
  HFONT font = FontAtDpi(dpi, kLayoutTenthPoints);
  if (font == nullptr || HasOwnFace(font)) return font;
  DeleteObject(font);
  return FontAtDpi(dpi, kSubstituteTenthPoints);
}

// The dialog base units of the 8-point window font at 96 dpi, as Windows
// works them out for a dialog: the average width of the Latin letters,
// rounded, and the character height. MS Sans Serif itself is a bitmap font
// whose sizes are made for one DPI, and a display of another DPI picks
// another size for the same request: its units at 96 dpi are the ones
// Windows has always given it.
void MeasureBaseUnits(MainWindow& window) {
  HFONT font = FontAtDpi(96, kLayoutTenthPoints);
  HDC screen = GetDC(nullptr);
  if (font == nullptr || screen == nullptr) {
    if (font != nullptr) DeleteObject(font);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return;
  }
  HGDIOBJ old_font = SelectObject(screen, font);
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters = {};
  TEXTMETRICW metrics = {};
  if (GetTextExtentPoint32W(screen, kLetters, 52, &letters) && GetTextMetricsW(screen, &metrics) && letters.cx > 0 &&
      metrics.tmHeight > 0) {
    window.BaseX = (letters.cx / 26 + 1) / 2;
    window.BaseY = metrics.tmHeight;
  }
  SelectObject(screen, old_font);
  ReleaseDC(nullptr, screen);
  const bool bitmap_font = (metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_DEVICE)) == 0;
  if (bitmap_font && HasOwnFace(font)) {
    window.BaseX = 6;
    window.BaseY = 13;
  }
  DeleteObject(font);
}

// Dialog units to pixels of the window at its DPI.
int PixelsX(int units) {
  const MainWindow& window = Window();
  return MulDiv(units, window.BaseX * static_cast<int>(window.Dpi), 4 * 96);
}
int PixelsY(int units) {
  const MainWindow& window = Window();
  return MulDiv(units, window.BaseY * static_cast<int>(window.Dpi), 8 * 96);
}

SIZE ClientSizeAtDpi(UINT dpi) {
  const MainWindow& window = Window();
  return {MulDiv(window.ClientUnits.cx, window.BaseX * static_cast<int>(dpi), 4 * 96),
          MulDiv(window.ClientUnits.cy, window.BaseY * static_cast<int>(dpi), 8 * 96)};
}

// An icon's size at 96 dpi: the smallest image of its icon group, which
// holds one image for each scale step from 100 % up.
SIZE IconBaseSize(const std::wstring& name) {
  SIZE smallest = {0, 0};
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  if (bytes == nullptr || size < 6) return smallest;
  // The group: reserved, type and count words, then 14-byte entries whose
  // first two bytes are the width and height (0 standing for 256).
  const unsigned count = bytes[4] | (bytes[5] << 8);
  for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= size; ++i) {
    const BYTE* entry = bytes + 6 + 14 * i;
    const LONG width = entry[0] == 0 ? 256 : entry[0];
    const LONG height = entry[1] == 0 ? 256 : entry[1];
    if (smallest.cx == 0 || width < smallest.cx) smallest = {width, height};
  }
  return smallest;
}

// Icons stay loaded for the life of the program: a handful of images, each
// loaded once for each size it is shown at.
HICON IconNamed(const std::wstring& name, int width, int height) {
  static std::map<std::wstring, HICON> icons;
  const std::wstring key = name + L"/" + std::to_wstring(width) + L"x" + std::to_wstring(height);
  const auto found = icons.find(key);
  if (found != icons.end()) return found->second;
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), name.c_str(), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  icons.emplace(key, icon);
  return icon;
}

// The icon at the window's DPI: its size at 96 dpi scaled, which is the
// size of one of its images at the usual scale steps.
HICON ScaledIcon(const std::wstring& name) {
  const SIZE base = IconBaseSize(name);
  if (base.cx == 0) return nullptr;
  const int dpi = static_cast<int>(Window().Dpi);
  return IconNamed(name, MulDiv(base.cx, dpi, 96), MulDiv(base.cy, dpi, 96));
}

Control* FindControl(int id) {
  if (id == 0) return nullptr;
  for (Control& control : Window().Controls)
    if (control.Id == id) return &control;
  return nullptr;
}

HWND ControlHandle(int id) {
  HWND dialog = Window().Dialog;
  if (id == 0 || dialog == nullptr || !IsWindow(dialog)) return nullptr;
  return GetDlgItem(dialog, id);
}

std::wstring WindowText(HWND handle) {
  const int length = GetWindowTextLengthW(handle);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int got = GetWindowTextW(handle, buffer.data(), length + 1);
  return std::wstring(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

// The progress bar is a label holding a blank and then one 0x01 byte per
// step. The window font has no glyph for that control character, so such a
// label is drawn as a solid bar instead: each step a cell two dialog units
// wide, after the blank, so that the longest bar fits its label.
WNDPROC label_procedure = nullptr;

int BarSteps(const std::wstring& text) {
  if (text.size() < 2 || text[0] != L' ') return 0;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] != 0x01) return 0;
  return static_cast<int>(text.size() - 1);
}

void PaintBar(HWND label, int steps) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(label, &paint);
  RECT client;
  GetClientRect(label, &client);
  auto background = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  FillRect(dc, &client, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE blank = {};
  GetTextExtentPoint32W(dc, L" ", 1, &blank);
  SelectObject(dc, old_font);
  RECT bar = {client.left + blank.cx, client.top, client.left + blank.cx + PixelsX(2 * steps), client.bottom};
  if (bar.right > client.right) bar.right = client.right;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
  EndPaint(label, &paint);
}

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
  // A label may draw its new text at once, outside WM_PAINT; a bar is only
  // stored, and drawn by the WM_PAINT that follows.
  if (message == WM_SETTEXT && lparam != 0 && BarSteps(reinterpret_cast<const wchar_t*>(lparam)) > 0) {
    const LRESULT stored = DefWindowProcW(label, message, wparam, lparam);
    InvalidateRect(label, nullptr, FALSE);
    return stored;
  }
  if (message == WM_PAINT) {
    const int steps = BarSteps(WindowText(label));
    if (steps > 0) {
      PaintBar(label, steps);
      return 0;
    }
  }
  return CallWindowProcW(label_procedure, label, message, wparam, lparam);
}

// The program icon in the caption and the task bar, at the window's DPI.
void ShowCaptionIcons() {
  const MainWindow& window = Window();
  HICON big = IconNamed(L"0-ICON", MetricAtDpi(SM_CXICON, window.Dpi), MetricAtDpi(SM_CYICON, window.Dpi));
  HICON small_icon = IconNamed(L"0-ICON", MetricAtDpi(SM_CXSMICON, window.Dpi), MetricAtDpi(SM_CYSMICON, window.Dpi));
  if (big != nullptr) SendMessageW(window.Dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small_icon != nullptr) SendMessageW(window.Dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

void ShowIcon(HWND control, const std::string& name) {
  // A missing icon leaves the control empty; an icon sizes its control.
  HICON icon = name.empty() ? nullptr : ScaledIcon(WideText(name));
  SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

// Gives the window the client area of its layout at its DPI, with its
// top-left corner at the point, or centred on the point.
void PlaceWindow(POINT at, bool centred) {
  const MainWindow& window = Window();
  const SIZE client = ClientSizeAtDpi(window.Dpi);
  SIZE size = WindowSizeAtDpi(window.Dialog, client, window.Dpi);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const POINT corner = centred ? POINT{at.x - size.cx / 2, at.y - size.cy / 2} : at;
    SetWindowPos(window.Dialog, nullptr, corner.x, corner.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // A frame drawn at another DPI than the one asked for (a system without
    // per-monitor frames) leaves another client area: mend it once.
    RECT got = {};
    GetClientRect(window.Dialog, &got);
    if (got.right == client.cx && got.bottom == client.cy) break;
    size.cx += client.cx - got.right;
    size.cy += client.cy - got.bottom;
  }
}

void PlaceControl(const Control& control) {
  const RECT& units = control.Units;
  const int left = PixelsX(units.left);
  const int top = PixelsY(units.top);
  SetWindowPos(control.Handle,
               nullptr,
               left,
               top,
               PixelsX(units.right) - left,
               PixelsY(units.bottom) - top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window laid out again at another DPI: the font made for it, every
// control moved and sized from its dialog units, the glyphs and caption
// icons drawn for it, and the window resized at the given position.
void ChangeDpi(UINT dpi, POINT top_left) {
  MainWindow& window = Window();
  window.Dpi = dpi;
  HFONT old_font = window.Font;
  window.Font = WindowFont(dpi);
  for (const Control& control : window.Controls) {
    PlaceControl(control);
    SendMessageW(control.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(window.Font), FALSE);
    if (control.Kind == ControlKind::Image) ShowIcon(control.Handle, control.Image);
  }
  if (old_font != nullptr) DeleteObject(old_font);
  ShowCaptionIcons();
  PlaceWindow(top_left, false);
  InvalidateRect(window.Dialog, nullptr, TRUE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // A command goes to its control's callback first.
  if (message == WM_COMMAND) {
    const Control* control = FindControl(LOWORD(wparam));
    if (control != nullptr && control->Callback != nullptr && control->Callback() != 0) return TRUE;
  }
  // Then every message to the window callback, once the window is shown.
  if (dialog == Window().Dialog && Window().Callback != nullptr) {
    const WindowMessage kind = message == WM_DESTROY ? WindowMessage::Destroy : WindowMessage::Other;
    if (Window().Callback(kind) != 0) return TRUE;
  }
  // The close box, the system menu's Close and Alt+F4 destroy the window;
  // the dialog's default would only issue the cancel command.
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE) {
    DestroyWindow(dialog);
    return TRUE;
  }
  // Moving to a monitor of another DPI: first Windows asks for the size
  // the window will have there, then it tells the new DPI and where to go.
  if (message == kGetDpiScaledSizeMessage && dialog == Window().Dialog && lparam != 0) {
    const UINT dpi = LOWORD(wparam);
    *reinterpret_cast<SIZE*>(lparam) = WindowSizeAtDpi(dialog, ClientSizeAtDpi(dpi), dpi);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  if (message == WM_DPICHANGED && dialog == Window().Dialog && lparam != 0) {
    const auto* suggested = reinterpret_cast<const RECT*>(lparam);
    ChangeDpi(LOWORD(wparam), {suggested->left, suggested->top});
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (message == WM_NCDESTROY && dialog == Window().Dialog) {
    if (Window().Font != nullptr) DeleteObject(Window().Font);
    Window() = MainWindow();
  }
  return FALSE;
}

void PushWord(std::vector<WORD>& words, unsigned value) { words.push_back(static_cast<WORD>(value)); }

void PushText(std::vector<WORD>& words, const std::wstring& text) {
  for (const wchar_t c : text) PushWord(words, static_cast<unsigned>(c));
  PushWord(words, 0);
}

struct ControlClass {
  const wchar_t* Name;
  DWORD Style;
  DWORD ExtendedStyle;
};

ControlClass ClassOf(ControlKind kind) {
  // Labels show their text exactly: no "&" turns into an underlined letter.
  switch (kind) {
    case ControlKind::Frame:
      return {L"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::Label:
      return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::SunkenLabel:
      return {L"STATIC", SS_LEFT | SS_SUNKEN | SS_NOPREFIX, 0};
    case ControlKind::SunkenRightLabel:
      return {L"STATIC", SS_RIGHT | SS_SUNKEN | SS_NOPREFIX, 0};
    case ControlKind::TextBox:
      return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::CheckBox:
      return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    case ControlKind::Button:
      return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::Image:
      return {L"STATIC", SS_ICON | SS_REALSIZEIMAGE, 0};
  }
  return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
}

}  // namespace

void CreateDialogFrame(const std::string& caption, int width_du, int height_du) {
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_CENTER |
                      DS_SETFONT | DS_3DLOOK | DS_NOFAILCREATE;
  // DLGTEMPLATE, then menu, class, title, point size and face name; no items.
  std::vector<WORD> words;
  PushWord(words, style & 0xFFFF);
  PushWord(words, style >> 16);
  PushWord(words, 0);  // extended style
  PushWord(words, 0);
  PushWord(words, 0);  // no items
  PushWord(words, 0);  // x, y: centred by DS_CENTER
  PushWord(words, 0);
  PushWord(words, static_cast<unsigned>(width_du));
  PushWord(words, static_cast<unsigned>(height_du));
  PushWord(words, 0);  // no menu
  PushWord(words, 0);  // the dialog class
  PushText(words, WideText(caption));
  PushWord(words, 8);
  PushText(words, L"MS Sans Serif");
  // The template has to start on a DWORD boundary.
  std::vector<DWORD> aligned((words.size() + 1) / 2);
  std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));

  Window() = MainWindow();
  HWND dialog = CreateDialogIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), nullptr, DialogProc, 0);
  if (dialog == nullptr) return;
  MainWindow& window = Window();
  window.Dialog = dialog;
  // This window lays itself out at each DPI; the dialog manager's own
  // scaling of a dialog on a DPI change (Windows 10 1703 and later) would
  // resize it a second time.
  static const auto set_dialog_dpi_behaviour =
      User32Call<BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS)>(
          "SetDialogDpiChangeBehavior");
  if (set_dialog_dpi_behaviour != nullptr) set_dialog_dpi_behaviour(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
  window.ClientUnits = {width_du, height_du};
  window.Dpi = DpiOfWindow(dialog);
  MeasureBaseUnits(window);
  window.Font = WindowFont(window.Dpi);
  ShowCaptionIcons();
  // The size of the layout, centred where the template's size was.
  RECT placed = {};
  GetWindowRect(dialog, &placed);
  PlaceWindow({(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2}, true);
}

void AddControl(
    ControlKind kind, int id, const std::string& text, int x, int y, int w, int h, CommandCallback callback) {
  HWND dialog = Window().Dialog;
  if (dialog == nullptr || !IsWindow(dialog)) return;
  const RECT units = {x, y, x + w, y + h};
  const ControlClass cls = ClassOf(kind);
  const std::wstring shown = kind == ControlKind::Image ? std::wstring() : WideText(text);
  HWND handle = CreateWindowExW(cls.ExtendedStyle,
                                cls.Name,
                                shown.c_str(),
                                WS_CHILD | WS_VISIBLE | cls.Style,
                                PixelsX(units.left),
                                PixelsY(units.top),
                                PixelsX(units.right) - PixelsX(units.left),
                                PixelsY(units.bottom) - PixelsY(units.top),
                                dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr),
                                nullptr);
  if (handle == nullptr) return;
  SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(Window().Font), FALSE);
  if (kind == ControlKind::SunkenLabel) {
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelProc)));
    if (label_procedure == nullptr) label_procedure = previous;
  }
  const std::string image = kind == ControlKind::Image ? text : std::string();
  Window().Controls.push_back({id, handle, kind, callback, units, image});
  if (kind == ControlKind::Image) ShowIcon(handle, image);
}

void ShowMainWindow(WindowCallback callback) {
  HWND dialog = Window().Dialog;
  if (dialog == nullptr || !IsWindow(dialog)) return;
  Window().Callback = callback;
  ShowWindow(dialog, SW_SHOWNORMAL);
  SetForegroundWindow(dialog);
}

namespace {

// Handles at most one pending message; whether there was one.
bool HandlePending() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) return true;
  // The dialog's keyboard handling: Tab, Enter (the confirm command, id 1)
  // and Escape (the cancel command, id 2).
  HWND dialog = Window().Dialog;
  if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

}  // namespace

void PumpOnce() {
  if (!HandlePending()) Sleep(1);
}

void PumpPending() { HandlePending(); }

// Painting is a message too: a window waiting to be drawn ends the wait, and
// the next pump draws it. A message already seen but not yet taken counts.
void WaitForWindowEvent(int milliseconds) {
  MsgWaitForMultipleObjectsEx(
      0, nullptr, static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void SetControlText(int id, const std::string& text) {
  HWND handle = ControlHandle(id);
  const Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr) return;
  const std::wstring wanted = WideText(text);
  // Rewriting an unchanged text would drop the user's selection in it.
  if (WindowText(handle) == wanted) return;
  SetWindowTextW(handle, wanted.c_str());
}

std::string GetControlText(int id) {
  HWND handle = ControlHandle(id);
  const Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr) return {};
  return NarrowText(WindowText(handle));
}

int GetCheck(int id) {
  HWND handle = ControlHandle(id);
  const Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr || control->Kind != ControlKind::CheckBox) return 0;
  return SendMessageW(handle, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void SetCheck(int id, int state) {
  HWND handle = ControlHandle(id);
  const Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr || control->Kind != ControlKind::CheckBox) return;
  SendMessageW(handle, BM_SETCHECK, state == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SetControlImage(int id, const std::string& name) {
  HWND handle = ControlHandle(id);
  Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr || control->Kind != ControlKind::Image) return;
  control->Image = name;
  ShowIcon(handle, name);
}

void CloseMainWindow() {
  HWND dialog = Window().Dialog;
  if (dialog == nullptr || !IsWindow(dialog)) return;
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  if (IsWindow(dialog)) DestroyWindow(dialog);
}

void ShowError(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, WideText(text).c_str(), WideText(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform
