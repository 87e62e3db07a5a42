// SPDX-License-Identifier: MIT
#include "platform/headless/headless_folder.h"

#include "platform/start.h"

namespace headless {
namespace {

struct FolderDialog {
  std::string Answer;
  int Shown = 0;
};

FolderDialog& Dialog() {
  static FolderDialog dialog;
  return dialog;
}

}  // namespace

void SetChosenFolder(const std::string& folder) { Dialog().Answer = folder; }

int FolderDialogsShown() { return Dialog().Shown; }

}  // namespace headless

namespace platform {

// Each call counts as one shown dialog and returns the last folder set; the answer is never
// cleared, so later dialogs repeat it until SetChosenFolder changes it.
std::string ChooseFolder() {
  ++headless::Dialog().Shown;
  return headless::Dialog().Answer;
}

}  // namespace platform
