// SPDX-License-Identifier: MIT
// One file of the commit pass with "ID3-Tag löschen" on: its tag-free copy,
// with the tag icon and counter of the status panel.
#pragma once

#include "app/run_state.h"
#include "platform/folder.h"
#include "tags/tag_free_copy.h"
#include "text/text.h"

namespace mp3tidy {

// The tag icon and counter for a source about to be copied: the red cross
// and one more deleted tag where a tag was found, the green hook otherwise.
void ShowTagStatus(const TaggedSource& source, RunCounters& counters);

// The whole step for one file: open, show, write.
void StripTags(const platform::Folder& folder, const Text& OldName, const Text& NewName, RunCounters& counters);

}  // namespace mp3tidy
