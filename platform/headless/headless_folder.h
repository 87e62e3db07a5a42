// SPDX-License-Identifier: MIT
// The folder dialog without a screen, for tests: it answers what the test
// set beforehand.
#pragma once

#include <string>

namespace headless {

// What the next folder dialogs answer ("": the user cancels).
void SetChosenFolder(const std::string& folder);

// How many folder dialogs were shown since the program started.
int FolderDialogsShown();

}  // namespace headless
