#include "tags/strip_tags.h"

#include "app/bare_name.h"
#include "app/control_ids.h"
#include "platform/file_io.h"
#include "platform/window.h"
#include "tags/tag_rules.h"

void StripTags(const Text& OldName, const Text& NewName, RunCounters& counters) {
  // A source that cannot be opened or read counts as untagged; its copy then
  // fails in turn. A vanished source is never created anew.
  platform::InputFile source;
  const bool opened = IsBareName(OldName) && platform::OpenInputFile(OldName, &source);
  KeptRange kept{0, opened ? source.size : 0, false};
  if (opened) {
    const ReadBytes read = [&source](std::int64_t offset, unsigned char* buffer, std::int64_t count) {
      return platform::ReadInputFile(source, offset, buffer, count);
    };
    if (!FindKeptRange(source.size, read, &kept)) kept = KeptRange{0, source.size, false};
  }

  if (kept.TagFound) {
    ++counters.TagsDeleted;
    platform::SetControlImage(kTagStatusImageId, "KREUZ_rt");
    platform::SetControlText(kTagsDeletedTextId, " Dateien ID3-Tag gel\xF6" "scht: " + NumberText(counters.TagsDeleted));
    platform::PumpPending();
  } else {
    platform::SetControlImage(kTagStatusImageId, "HAKEN_gr");
  }

  if (!opened) return;
  if (IsBareName(NewName)) {
    // Another existing file under the new name is never replaced. The file
    // itself is rewritten only when something is cut from it: its copy onto
    // itself would leave it as it is.
    const bool whole = kept.start == 0 && kept.end == source.size;
    switch (platform::CheckOutputName(source, NewName)) {
      case platform::OutputName::Free:
        platform::WriteFileRange(source, kept.start, kept.end, NewName);
        break;
      case platform::OutputName::SameFile:
        if (!whole) platform::WriteFileRange(source, kept.start, kept.end, NewName);
        break;
      case platform::OutputName::OtherFile:
        break;
    }
  }
  platform::CloseInputFile(&source);
}
