// The main window on Windows: a dialog built from an in-memory template
// without items, its controls added one by one, serviced only by PumpOnce.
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
};

struct MainWindow {
  HWND Dialog = nullptr;
  WindowCallback Callback = nullptr;
  std::vector<Control> Controls;
};

MainWindow& Window() {
  static MainWindow window;
  return window;
}

// Icons stay loaded for the life of the program: a handful of small images,
// each loaded once and shown again and again.
HICON IconNamed(const std::wstring& name, int width, int height) {
  static std::map<std::wstring, HICON> icons;
  const std::wstring key = name + L"/" + std::to_wstring(width);
  const auto found = icons.find(key);
  if (found != icons.end()) return found->second;
  // Width and height 0: the icon's own size.
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), name.c_str(), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  icons.emplace(key, icon);
  return icon;
}

const Control* FindControl(int id) {
  if (id == 0) return nullptr;
  for (const Control& control : Window().Controls)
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
  HWND dialog = GetParent(label);
  auto background = reinterpret_cast<HBRUSH>(
      SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  FillRect(dc, &client, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE blank = {};
  GetTextExtentPoint32W(dc, L" ", 1, &blank);
  SelectObject(dc, old_font);
  RECT cell = {0, 0, 2 * steps, 0};
  MapDialogRect(dialog, &cell);
  RECT bar = {client.left + blank.cx, client.top, client.left + blank.cx + cell.right, client.bottom};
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

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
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
  if (message == WM_NCDESTROY && dialog == Window().Dialog) Window() = MainWindow();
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

void ShowIcon(HWND control, const std::string& name) {
  // A missing icon leaves the control empty.
  HICON icon = name.empty() ? nullptr : IconNamed(WideText(name), 0, 0);
  SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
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
  Window().Dialog = dialog;
  // The program icon in the caption and the task bar.
  HICON big = IconNamed(L"0-ICON", GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  HICON small_icon = IconNamed(L"0-ICON", GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  if (big != nullptr) SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small_icon != nullptr) SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

void AddControl(
    ControlKind kind, int id, const std::string& text, int x, int y, int w, int h, CommandCallback callback) {
  HWND dialog = Window().Dialog;
  if (dialog == nullptr || !IsWindow(dialog)) return;
  RECT rect = {x, y, x + w, y + h};
  MapDialogRect(dialog, &rect);
  const ControlClass cls = ClassOf(kind);
  const std::wstring shown = kind == ControlKind::Image ? std::wstring() : WideText(text);
  HWND control = CreateWindowExW(cls.ExtendedStyle,
                                 cls.Name,
                                 shown.c_str(),
                                 WS_CHILD | WS_VISIBLE | cls.Style,
                                 rect.left,
                                 rect.top,
                                 rect.right - rect.left,
                                 rect.bottom - rect.top,
                                 dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr),
                                 nullptr);
  if (control == nullptr) return;
  SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)), FALSE);
  if (kind == ControlKind::SunkenLabel) {
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelProc)));
    if (label_procedure == nullptr) label_procedure = previous;
  }
  Window().Controls.push_back({id, control, kind, callback});
  if (kind == ControlKind::Image) ShowIcon(control, text);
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
  const Control* control = FindControl(id);
  if (handle == nullptr || control == nullptr || control->Kind != ControlKind::Image) return;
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
