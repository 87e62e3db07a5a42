#include "app/command_line.h"
#include "app/driver.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  const StartOutcome start = FollowCommandLine(platform::ProgramArguments(argc, argv));
  if (!start.text.empty()) platform::ShowCommandLineText(start.text, start.error);
  if (!start.run) return start.exit_code;
  return RunProgram();
}
