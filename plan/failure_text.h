// A failure of the system in the user's words: German, Windows-1252, for
// the window's message and the command line's report alike.
#pragma once

#include "platform/status.h"
#include "text/text.h"

namespace mp3tidy {

// "Zugriff verweigert", "Datenträger voll", ...; for a failure the kinds
// do not cover, the system's code and call.
Text FailureText(const platform::Status& status);

}  // namespace mp3tidy
