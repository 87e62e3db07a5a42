// One file of the commit pass with "ID3-Tag löschen" on: its tag-free copy,
// with the tag icon and counter of the status panel.
#pragma once

#include "app/run_state.h"
#include "platform/folder.h"
#include "text/text.h"

namespace mp3tidy {

void StripTags(const platform::Folder& folder, const Text& OldName, const Text& NewName, RunCounters& counters);

}  // namespace mp3tidy
