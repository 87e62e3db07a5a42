// SPDX-License-Identifier: MIT
// Failures of the system and refusals of the plan in the user's words:
// German, Windows-1252, for the window's message and the command line's
// report alike.
#pragma once

#include "plan/plan.h"
#include "platform/status.h"
#include "text/text.h"

namespace mp3tidy {

// "Zugriff verweigert", "Datenträger voll", ...; for a failure the kinds
// do not cover, the system's code and call.
Text FailureText(const platform::Status& status);

// Why a planned change is refused, as the user reads it ("eine andere Datei
// hat schon den neuen Namen", "Ordner schreibgeschützt", ...); "" for a
// change that is not refused.
Text RefusalText(const PlannedChange& change);

}  // namespace mp3tidy
