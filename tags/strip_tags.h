// Writes a tag-free copy of an MP3 file under its new name.
#pragma once

#include "app/run_state.h"
#include "text/text.h"

void StripTags(const Text& OldName, const Text& NewName, RunCounters& counters);
