// SPDX-License-Identifier: MIT
// The main window as the program sees it: one fixed dialog whose controls are
// addressed by numeric id. Each platform (Win32, FLTK, headless for tests)
// implements these functions; the build links exactly one of them.
// Every text crossing this interface is Windows-1252.
#pragma once

#include <string>

namespace platform {

enum class ControlKind {
  Frame,             // titled group frame, draws only
  Label,             // left-aligned text
  SunkenLabel,       // left-aligned text in a sunken box
  SunkenRightLabel,  // right-aligned text in a sunken box
  TextBox,           // one-line editable text, scrolls horizontally
  CheckBox,          // independent two-state box
  Button,            // push button
  Image,             // icon named by the control's text, at the icon's own size
};

// The identifiers of the dialog's confirm and cancel commands: Enter issues
// the command of the control with id 1, Escape the one with id 2.
constexpr int kConfirmCommandId = 1;
constexpr int kCancelCommandId = 2;

// The window callback receives the window's messages; only its destruction
// matters to the program.
enum class WindowMessage { Destroy, Other };
using WindowCallback = int (*)(WindowMessage message);

// A control callback receives every command notification of its control.
using CommandCallback = int (*)();

// Creates the main window hidden, with the caption, a client area of the
// given size in dialog units, centred on the screen, with no controls yet.
// When it fails, every later window operation does nothing.
void CreateDialogFrame(const std::string& caption, int width_du, int height_du);

// Adds one control; the rectangle is in dialog units of the window font.
// For an image control, text names the icon resource (empty: no icon).
void AddControl(
    ControlKind kind, int id, const std::string& text, int x, int y, int w, int h, CommandCallback callback);

void ShowMainWindow(WindowCallback callback);

// Handles at most one pending window event; sleeps 1 ms when none is pending.
// Callbacks run only in here (and in CloseMainWindow).
void PumpOnce();

// As PumpOnce, but never sleeps: the pumps of the commit pass, which is
// working, not waiting for the user.
void PumpPending();

// Draws what waits to be drawn, then waits until a window event is pending
// or the milliseconds have passed; handles no event and runs no callback
// (the next pump does). For a window at rest, which would otherwise wake
// every millisecond to find nothing to do.
void WaitForWindowEvent(int milliseconds);

// An id that names no control, or a window that no longer exists: the setters
// do nothing, GetControlText gives "" and GetCheck gives 0.
void SetControlText(int id, const std::string& text);
std::string GetControlText(int id);
int GetCheck(int id);
void SetCheck(int id, int state);
void SetControlImage(int id, const std::string& name);

// Closes and destroys the window; its destruction reaches the window callback.
void CloseMainWindow();

// A modal message box with the error icon and one OK button, without owner.
void ShowError(const std::string& text, const std::string& caption);

}  // namespace platform
