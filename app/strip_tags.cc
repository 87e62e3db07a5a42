// SPDX-License-Identifier: MIT
#include "app/strip_tags.h"

#include "app/control_ids.h"
#include "platform/window.h"
#include "tags/tag_free_copy.h"

namespace mp3tidy {

void ShowTagStatus(const TaggedSource& source, RunCounters& counters) {
  if (source.Kept.TagFound) {
    ++counters.TagsDeleted;
    platform::SetControlImage(kTagStatusImageId, "KREUZ_rt");
    platform::SetControlText(kTagsDeletedTextId, " Dateien ID3-Tag gel\xF6scht: " + NumberText(counters.TagsDeleted));
    platform::PumpPending();
  } else {
    platform::SetControlImage(kTagStatusImageId, "HAKEN_gr");
  }
}

void StripTags(const platform::Folder& folder, const Text& OldName, const Text& NewName, RunCounters& counters) {
  // The panel shows the file's tag before its copy is written, so that a long
  // copy shows what it is doing.
  TaggedSource source = OpenTaggedSource(folder, OldName);
  ShowTagStatus(source, counters);
  // A refused or failed copy leaves every file as it was; the run goes on.
  WriteTagFreeCopy(source, NewName);
  CloseTaggedSource(&source);
}

}  // namespace mp3tidy
