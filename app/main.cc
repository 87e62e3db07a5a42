// SPDX-License-Identifier: MIT
#include "app/command_line.h"
#include "app/driver.h"
#include "platform/start.h"

using namespace mp3tidy;

int main(int argc, char** argv) {
  // The command line is handled first; it may give text to show and an exit code, or leave the
  // program to run.
  const StartOutcome start = FollowCommandLine(platform::ProgramArguments(argc, argv));
  if (!start.Text.empty()) platform::ShowCommandLineText(start.Text, start.Error);
  if (!start.Run) return start.ExitCode;
  return RunProgram();
}
