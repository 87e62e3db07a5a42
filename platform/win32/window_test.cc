// The Win32 window in a real dialog: needs a display (Wine in Xvfb, or
// Windows); without one every case is skipped.
#include <windows.h>

#include <gtest/gtest.h>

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

// The icons are made from XPM images at build time: every pixel has to land
// in its place, in its colour, and the "None" pixels have to be see-through.
TEST(Win32IconTest, IconPixelsAreTheXpmPixels) {
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"test_pattern", IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(icon, nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = -2;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(canvas, nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  const COLORREF background = RGB(255, 0, 255);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all = {0, 0, 4, 2};
  FillRect(dc, &all, brush);
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 4, 2, 0, nullptr, DI_NORMAL));
  const COLORREF expected[2][4] = {
      {RGB(255, 0, 0), RGB(0, 192, 0), RGB(0, 0, 255), background},
      {background, RGB(255, 0, 0), RGB(128, 128, 128), RGB(0, 0, 255)},
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc, x, y), expected[y][x]) << x << "," << y;
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(canvas);
  DeleteDC(dc);
  DestroyIcon(icon);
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
  RECT units = {0, 0, 100, 0};
  MapDialogRect(Dialog(), &units);
  HDC dc = GetDC(bar);
  const COLORREF filled = GetSysColor(COLOR_HIGHLIGHT);
  const int middle = client.bottom / 2;
  EXPECT_EQ(GetPixel(dc, units.right / 2, middle), filled);
  EXPECT_EQ(GetPixel(dc, units.right - 4, middle), filled);
  EXPECT_NE(GetPixel(dc, units.right + 8, middle), filled);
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
  HWND orb = GetWindow(Item(101), GW_HWNDNEXT);
  EXPECT_EQ(size_of(orb), (std::pair<LONG, LONG>(23, 12)));
  SetControlImage(80, "KREUZ_rt");
  EXPECT_NE(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(size_of(Item(80)), (std::pair<LONG, LONG>(16, 16)));
  SetControlImage(80, "haken_GR");  // names compare case-insensitively
  EXPECT_NE(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
  SetControlImage(80, "NO_SUCH_ICON");
  EXPECT_EQ(SendMessageW(Item(80), STM_GETIMAGE, IMAGE_ICON, 0), 0);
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
