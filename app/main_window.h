// SPDX-License-Identifier: MIT
// The main window's layout and callbacks.
#pragma once

#include <array>

#include "normaliser/name_options.h"
#include "platform/window.h"
#include "text/text.h"

namespace mp3tidy {

// Window size in dialog units.
constexpr int kWindowWidthDu = 500;
constexpr int kWindowHeightDu = 305;

enum class Callback { None, Ok, Cancel };

struct ControlRow {
  platform::ControlKind Kind;
  int Id;
  const char* Text;  // nullptr: filled in when the window is built
  int X, Y, W, H;
  int InitialCheck;  // check boxes only
  Callback Command;  // what a click on the control means
};

// The 47 controls in creation order, which is also the tab order.
extern const std::array<ControlRow, 47> MainWindowControls;

// The category check boxes, by id from 50 to 61, are CategoryCodes in order.

// Builds the hidden window with all its controls and initial states.
void CreateMainWindow(const Text& caption, const Text& date_text, const Text& drive_root, const Text& free_space_text);

// Sets QuitFlag when the window is destroyed.
int MainWindowCallback(platform::WindowMessage message);

}  // namespace mp3tidy
