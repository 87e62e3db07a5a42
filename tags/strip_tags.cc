#include "tags/strip_tags.h"

#include "app/bare_name.h"
#include "app/control_ids.h"
#include "platform/file_io.h"
#include "platform/window.h"

// Placeholder until the tag rules land: copies the file unchanged.
void StripTags(const Text& OldName, const Text& NewName, RunCounters& counters) {
  (void)counters;
  platform::SetControlImage(kTagStatusImageId, "HAKEN_gr");
  if (!IsBareName(OldName) || !IsBareName(NewName)) return;
  platform::InputFile source;
  if (!platform::OpenInputFile(OldName, &source)) return;
  if (platform::CheckOutputName(source, NewName) == platform::OutputName::Free)
    platform::WriteFileRange(source, 0, source.size, NewName);
  platform::CloseInputFile(&source);
}
