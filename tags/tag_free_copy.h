// Tag-free copies of MP3 files: which part of a file its copy keeps, and the
// copy written under a new name. What a run shows of it is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_io.h"
#include "tags/tag_rules.h"
#include "text/text.h"

namespace mp3tidy {

// An opened source and the part of it that its copy keeps. A source that
// cannot be opened or read counts as untagged and keeps all of itself.
struct TaggedSource {
  platform::InputFile File;
  bool Opened = false;
  KeptRange Kept;
};

// What became of one copy.
enum class CopyOutcome {
  Written,       // the new name holds the tag-free content
  NothingToCut,  // the new name is the source itself, and nothing is cut
  NameTaken,     // another file has the new name; it is never replaced
  NotOpened,     // the source could not be opened; nothing is created
  BadName,       // the new name is not one the program may write
  WriteFailed,   // writing or publishing failed; the new name is as it was
};

// Opens OldName (a bare name of the current directory) and decides what its
// copy keeps; with cuts, also lists the blocks the copy loses.
TaggedSource OpenTaggedSource(const Text& OldName, std::vector<CutBlock>* cuts = nullptr);

// Writes the kept part of source under NewName, never replacing another
// file. The file itself is rewritten only when something is cut from it:
// its copy onto itself would leave it as it is.
CopyOutcome WriteTagFreeCopy(const TaggedSource& source, const Text& NewName);

void CloseTaggedSource(TaggedSource* source);

// The three steps above for one file, for tools and tests.
struct CopyReport {
  bool TagFound = false;
  CopyOutcome Outcome = CopyOutcome::NotOpened;
};
CopyReport CopyWithoutTags(const Text& OldName, const Text& NewName);

}  // namespace mp3tidy
