// SPDX-License-Identifier: MIT
// The program's command line: which folder it works in, or which text it
// shows instead of running.
//
//   mp3tidy                    the current directory, as always; but in
//                              the folder that holds the program, with no
//                              MP3 file there, as --choose-folder
//   mp3tidy FOLDER             FOLDER becomes the current directory first
//   mp3tidy FILE.mp3           the folder that holds the file
//   mp3tidy --choose-folder [FOLDER]
//                              FOLDER when given (the desktop entry passes
//                              the folder it was opened on), else the folder
//                              the user picks in the folder dialog
//   mp3tidy --help | --version (-h, -V)
//   "--" ends the options, so a folder may begin with "-".
//
// Anything else (an unknown option, two paths, a path that does not exist or
// cannot be entered, a file that is no .mp3) is refused: exit status 2, the
// reason and the usage shown, no window and no file touched.
#pragma once

#include <string>
#include <vector>

namespace mp3tidy {

enum class StartAction {
  Run,           // in `path`, or the current directory when it is empty
  ChooseFolder,  // in `path` when given, else in the folder the user picks
  Help,
  Version,
  Refuse,  // `reason` says why
};

struct StartRequest {
  StartAction Action = StartAction::Run;
  std::string Path;
  std::string Reason;
};

// Reads the arguments (after the program's name); touches nothing.
StartRequest ReadCommandLine(const std::vector<std::string>& arguments);

// The short German usage, and the version ("mp3tidy 1.0.0" and the licence
// in one line); UTF-8, each line ending in a newline.
std::string UsageText();
std::string VersionText();

// The exit status of a refused call.
constexpr int kUsageExitCode = 2;

struct StartOutcome {
  bool Run = false;    // the program runs, in the (now current) folder
  int ExitCode = 0;    // when it does not run
  std::string Text;    // to show first (platform::ShowCommandLineText)
  bool Error = false;  // whether the text reports a refusal
};

// Does what the arguments ask before the run: enters the folder, asks for
// one, or works out the text to show and the exit status.
StartOutcome FollowCommandLine(const std::vector<std::string>& arguments);

}  // namespace mp3tidy
