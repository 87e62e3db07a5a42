// SPDX-License-Identifier: MIT
// The Win32 window in a real dialog: needs a display (Wine in Xvfb, or
// Windows); without one every case is skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace platform {
namespace {

std::vector<std::string> events;

int OnOk() {
  events.push_back("ok");
  return 0;
}
int OnCancel() {
  events.push_back("cancel");
  return 0;
}
int OnWindow(WindowMessage message) {
  if (message == WindowMessage::Destroy) events.push_back("destroy");
  return 0;
}

// Test programs may run side by side: each finds its own window by a caption
// that holds its process id.
std::string Caption() { return "window test \xE4 " + std::to_string(GetCurrentProcessId()); }
HWND Dialog() {
  const std::wstring caption = L"window test \x00E4 " + std::to_wstring(GetCurrentProcessId());
  return FindWindowW(L"#32770", caption.c_str());
}
HWND Item(int id) { return GetDlgItem(Dialog(), id); }

template <typename Done>
bool PumpUntil(Done done) {
  for (int i = 0; i < 3000 && !done(); ++i) PumpOnce();
  return done();
}

struct Bytes {
  const BYTE* Data = nullptr;
  DWORD Size = 0;
};

// A resource of this program; no bytes when there is none.
Bytes ResourceBytes(const wchar_t* name, const wchar_t* type) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  return {static_cast<const BYTE*>(LockResource(LoadResource(module, found))), SizeofResource(module, found)};
}

// The width and height of the image Windows picks from an icon group for
// the given size (the one it loads without stretching), or 0 x 0.
std::pair<int, int> PickedImageSize(const wchar_t* group, int width, int height) {
  const Bytes directory = ResourceBytes(group, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (directory.Data == nullptr) return {0, 0};
  const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory.Data), TRUE, width, height, 0);
  const Bytes image = ResourceBytes(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
  if (image.Size < 24) return {0, 0};
  const BYTE* b = image.Data;
  // A PNG image (the 256-pixel program icon): the sizes in its header, big
  // endian; else a bitmap of the colours and the mask, one above the other.
  if (std::memcmp(b, "\x89PNG", 4) == 0)
    return {b[16] << 24 | b[17] << 16 | b[18] << 8 | b[19], b[20] << 24 | b[21] << 16 | b[22] << 8 | b[23]};
  return {b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, (b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24) / 2};
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

// The glyphs are drawn at build time for every scale step, the program icon
// at every size Windows shows it: each size asked for has its own image.
TEST(Win32IconTest, EveryScaleStepHasAnImageOfItsOwn) {
  struct Glyph {
    const wchar_t* Name;
    int Width, Height;  // at 100 %
  };
  for (const Glyph glyph : {Glyph{L"ORB", 23, 12}, Glyph{L"KREUZ_rt", 16, 16}, Glyph{L"HAKEN_gr", 16, 16}}) {
    for (const int percent : {100, 125, 150, 175, 200, 225, 250, 300, 350, 400}) {
      const int width = MulDiv(glyph.Width, percent, 100);
      const int height = MulDiv(glyph.Height, percent, 100);
      EXPECT_EQ(PickedImageSize(glyph.Name, width, height), std::make_pair(width, height))
          << std::string(glyph.Name, glyph.Name + wcslen(glyph.Name)) << " at " << percent << " %";
    }
  }
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
    EXPECT_EQ(PickedImageSize(L"0-ICON", size, size), std::make_pair(size, size)) << size;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    CreateDialogFrame(Caption(), 200, 100);
    if (Dialog() == nullptr) GTEST_SKIP() << "no display to create windows on";
    AddControl(ControlKind::TextBox, 12, "", 5, 5, 100, 12, nullptr);
    AddControl(ControlKind::CheckBox, 50, "CO  Country", 5, 20, 100, 10, nullptr);
    AddControl(ControlKind::SunkenLabel, 101, " Fortschrittsindikator", 5, 35, 150, 11, nullptr);
    AddControl(ControlKind::Image, 0, "ORB", 5, 50, 12, 23, nullptr);
    AddControl(ControlKind::Image, 80, "", 30, 50, 0, 0, nullptr);
    AddControl(ControlKind::Button, 2, "Abbruch", 60, 80, 50, 14, OnCancel);
    AddControl(ControlKind::Button, 1, "ok", 120, 80, 50, 14, OnOk);
    ShowMainWindow(OnWindow);
    for (int i = 0; i < 55; ++i) PumpOnce();
  }
  void TearDown() override { CloseMainWindow(); }
};

TEST_F(Win32WindowTest, TextsCrossAsWindows1252WithoutBestFit) {
  SetControlText(12, "M\xFCller \x80");
  wchar_t shown[64];
  GetWindowTextW(Item(12), shown, 64);
  EXPECT_EQ(std::wstring(shown), L"M\x00FCller \x20AC");
  EXPECT_EQ(GetControlText(12), "M\xFCller \x80");
  // A pasted character outside Windows-1252 reads as "?", never as "A".
  SetWindowTextW(Item(12),
                 L"\x0102"
                 L"rger");
  EXPECT_EQ(GetControlText(12), "?rger");
  EXPECT_EQ(GetControlText(999), "");
}

TEST_F(Win32WindowTest, ProgressBytesShowAsASolidBarOfTwoUnitsAStep) {
  // The label is 150 units wide: 50 steps fill about 100 of them.
  SetControlText(101, " " + std::string(50, '\x01'));
  EXPECT_EQ(GetControlText(101), " " + std::string(50, '\x01'));
  HWND bar = Item(101);
  for (int i = 0; i < 20; ++i) PumpOnce();  // the window draws only in here
  RECT client;
  GetClientRect(bar, &client);
  RECT outer;
  GetWindowRect(bar, &outer);
  const int hundred_units = MulDiv(outer.right - outer.left, 100, 150);
  HDC dc = GetDC(bar);
  const COLORREF filled = GetSysColor(COLOR_HIGHLIGHT);
  const int middle = client.bottom / 2;
  EXPECT_EQ(GetPixel(dc, hundred_units / 2, middle), filled);
  EXPECT_EQ(GetPixel(dc, hundred_units - 4, middle), filled);
  EXPECT_NE(GetPixel(dc, hundred_units + 8, middle), filled);
  ReleaseDC(bar, dc);
  // Any other text is an ordinary label again.
  SetControlText(101, " 50 %");
  EXPECT_EQ(GetControlText(101), " 50 %");
}

TEST_F(Win32WindowTest, RewritingTheSameTextKeepsTheUserSelection) {
  SetControlText(12, "preview.mp3");
  SendMessageW(Item(12), EM_SETSEL, 2, 5);
  SetControlText(12, "preview.mp3");
  DWORD start = 0, end = 0;
  SendMessageW(Item(12), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 5u);
  SetControlText(12, "other.mp3");
  EXPECT_EQ(GetControlText(12), "other.mp3");
}

TEST_F(Win32WindowTest, ChecksOnlyOnCheckBoxes) {
  EXPECT_EQ(GetCheck(50), 0);
  SetCheck(50, 1);
  EXPECT_EQ(GetCheck(50), 1);
  SendMessageW(Item(50), BM_CLICK, 0, 0);
  EXPECT_EQ(GetCheck(50), 0);
  SetCheck(12, 1);
  EXPECT_EQ(GetCheck(12), 0);
  EXPECT_EQ(GetCheck(999), 0);
}

TEST_F(Win32WindowTest, IconsShowAtTheirOwnSize) {
  auto size_of = [](HWND control) {
    RECT rect;
    GetClientRect(control, &rect);
    return std::pair<LONG, LONG>(rect.right, rect.bottom);
  };
  // Their own size at the screen's DPI: 23 x 12 and 16 x 16 pixels at 96.
  const int dpi = static_cast<int>(ScreenDpi());
  HWND orb = GetWindow(Item(101), GW_HWNDNEXT);
  EXPECT_EQ(size_of(orb), (std::pair<LONG, LONG>(MulDiv(23, dpi, 96), MulDiv(12, dpi, 96))));
  SetControlImage(80, "KREUZ_rt");
  EXPECT_NE(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(size_of(Item(80)), (std::pair<LONG, LONG>(MulDiv(16, dpi, 96), MulDiv(16, dpi, 96))));
  SetControlImage(80, "haken_GR");  // names compare case-insensitively
  EXPECT_NE(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
  SetControlImage(80, "NO_SUCH_ICON");
  EXPECT_EQ(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
}

// Moving to a monitor of twice the DPI: Windows asks for the new size,
// then sends the new DPI; the window, its font, its controls and its
// glyphs double, and coming back restores every size exactly.
TEST_F(Win32WindowTest, ANewDpiLaysTheWindowOutAgain) {
  struct Layout {
    int ClientWidth, ClientHeight;
    int BoxLeft, BoxRight, BoxBottom;  // text box 12, in client coordinates
    int OrbWidth, OrbHeight;
    int FontHeight;
    bool operator==(const Layout&) const = default;
  };
  auto layout = [] {
    RECT client, box, orb;
    GetClientRect(Dialog(), &client);
    GetWindowRect(Item(12), &box);
    MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(GetWindow(Item(101), GW_HWNDNEXT), &orb);
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Item(12), WM_GETFONT, 0, 0)), sizeof font, &font);
    return Layout{static_cast<int>(client.right),
                  static_cast<int>(client.bottom),
                  static_cast<int>(box.left),
                  static_cast<int>(box.right),
                  static_cast<int>(box.bottom),
                  static_cast<int>(orb.right),
                  static_cast<int>(orb.bottom),
                  static_cast<int>(font.lfHeight)};
  };
  // The frame's share of the size Windows asks for is the frame at the new
  // DPI; Wine draws frames at one DPI, so only the client area is checked.
  auto move_to_dpi = [](UINT dpi) {
    RECT window;
    GetWindowRect(Dialog(), &window);
    SIZE asked = {window.right - window.left, window.bottom - window.top};
    SendMessageW(Dialog(), 0x02E4 /* WM_GETDPISCALEDSIZE */, dpi, reinterpret_cast<LPARAM>(&asked));
    RECT suggested = {window.left, window.top, window.left + asked.cx, window.top + asked.cy};
    SendMessageW(Dialog(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (int i = 0; i < 20; ++i) PumpOnce();
  };
  const UINT dpi = ScreenDpi();
  const Layout before = layout();
  EXPECT_EQ(before.OrbWidth, MulDiv(23, static_cast<int>(dpi), 96));

  move_to_dpi(2 * dpi);
  const Layout doubled = layout();
  EXPECT_NEAR(doubled.ClientWidth, 2 * before.ClientWidth, 1);
  EXPECT_NEAR(doubled.ClientHeight, 2 * before.ClientHeight, 1);
  EXPECT_NEAR(doubled.BoxLeft, 2 * before.BoxLeft, 1);
  EXPECT_NEAR(doubled.BoxRight, 2 * before.BoxRight, 1);
  EXPECT_NEAR(doubled.BoxBottom, 2 * before.BoxBottom, 1);
  EXPECT_EQ(doubled.OrbWidth, MulDiv(23, static_cast<int>(2 * dpi), 96));
  EXPECT_EQ(doubled.OrbHeight, MulDiv(12, static_cast<int>(2 * dpi), 96));
  EXPECT_NEAR(doubled.FontHeight, 2 * before.FontHeight, 1);
  // A glyph set while at the new DPI comes at its size too.
  SetControlImage(80, "KREUZ_rt");
  RECT tag;
  GetClientRect(Item(80), &tag);
  EXPECT_EQ(tag.right, MulDiv(16, static_cast<int>(2 * dpi), 96));

  move_to_dpi(dpi);
  SetControlImage(80, "");
  SetControlImage(80, "KREUZ_rt");
  EXPECT_TRUE(layout() == before);
  GetClientRect(Item(80), &tag);
  EXPECT_EQ(tag.right, MulDiv(16, static_cast<int>(dpi), 96));
}

TEST_F(Win32WindowTest, EnterConfirmsAndEscapeCancelsFromATextBox) {
  SetFocus(Item(12));
  PostMessageW(Item(12), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"ok"});
  events.clear();
  PostMessageW(Item(12), WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(PumpUntil([] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"cancel"});
  EXPECT_NE(Dialog(), nullptr);  // commands only set flags; the window stays
}

TEST_F(Win32WindowTest, CloseBoxDestroysTheWindowAndReachesTheWindowCallback) {
  PostMessageW(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(PumpUntil([] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"destroy"});
  EXPECT_EQ(Dialog(), nullptr);
  // Every operation on the gone window does nothing.
  SetControlText(12, "x");
  EXPECT_EQ(GetControlText(12), "");
  EXPECT_EQ(GetCheck(50), 0);
  CloseMainWindow();
  EXPECT_EQ(events, std::vector<std::string>{"destroy"});
}

TEST_F(Win32WindowTest, CloseMainWindowDestroysThroughTheWindowCallback) {
  CloseMainWindow();
  EXPECT_EQ(Dialog(), nullptr);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "destroy");
}

}  // namespace
}  // namespace platform
