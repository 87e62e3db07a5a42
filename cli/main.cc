// SPDX-License-Identifier: MIT
// mp3tidy-cli: the window program's renames and tag-free copies for whole
// folders and trees, planned, applied with a journal, and undone.
#include "cli/cli_run.h"
#include "platform/start.h"

int main(int argc, char** argv) { return mp3tidy::RunCli(platform::ProgramArguments(argc, argv)); }
