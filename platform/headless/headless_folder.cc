#include "platform/headless/headless_folder.h"

#include "platform/start.h"

namespace headless {
namespace {

struct FolderDialog {
  std::string answer;
  int shown = 0;
};

FolderDialog& Dialog() {
  static FolderDialog dialog;
  return dialog;
}

}  // namespace

void SetChosenFolder(const std::string& folder) { Dialog().answer = folder; }

int FolderDialogsShown() { return Dialog().shown; }

}  // namespace headless

namespace platform {

std::string ChooseFolder() {
  ++headless::Dialog().shown;
  return headless::Dialog().answer;
}

}  // namespace platform
