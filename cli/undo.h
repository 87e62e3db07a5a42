// SPDX-License-Identifier: MIT
// Taking a run back (--undo) and listing the runs there are (--journals).
#pragma once

#include "cli/cli_options.h"

namespace mp3tidy {

// Takes the journal the options name (or the newest one not undone) back,
// last change first; without --apply only says what it would do. Returns
// the exit status.
int RunUndo(const CliOptions& options);

// Lists the journals of the state folder: when, how many folders and
// changes, and whether undone.
int RunJournalList();

}  // namespace mp3tidy
