// SPDX-License-Identifier: MIT
// The command line of mp3tidy-cli: the window's options as long options,
// what to do (dry run, apply, undo) and how to report it.
#pragma once

#include <string>
#include <vector>

#include "plan/rename_options.h"

namespace mp3tidy {

enum class CliAction { Plan, Undo, Journals, Help, Version, Usage };

struct CliOptions {
  CliAction Action = CliAction::Plan;
  RenameOptions Rename;              // Windows-1252 texts, as the window reads them
  std::vector<std::string> Folders;  // as given, the system's spelling
  bool Apply = false;
  bool Json = false;
  bool Recursive = false;
  bool CrossFilesystems = false;
  // The progress line: by default where it can be seen cleanly (standard
  // output and standard error both a terminal); --progress and
  // --no-progress decide otherwise.
  enum class ProgressChoice { Auto, Always, Never } Progress = ProgressChoice::Auto;
  std::string Journal;                 // --journal FILE
  std::string UndoJournal;             // --undo JOURNAL ("" = the last one)
  std::string Error;                   // for Usage: the German message
  std::vector<std::string> Arguments;  // as given, to name the next command
};

// Reads the arguments after the program's name (UTF-8); touches nothing.
// An option text with a character that Windows-1252 cannot hold, an
// unknown option or a category that is none of the twelve gives Usage.
CliOptions ReadCliOptions(const std::vector<std::string>& arguments);

// The German help and the version line, UTF-8.
std::string CliHelpText();
std::string CliVersionText();

constexpr int kCliExitDone = 0;
constexpr int kCliExitSomeRefused = 1;
constexpr int kCliExitUsage = 2;

}  // namespace mp3tidy
