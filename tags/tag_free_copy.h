// SPDX-License-Identifier: MIT
// Tag-free copies of MP3 files: which part of a file its copy keeps, and the
// copy written under a new name. What a run shows of it is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_io.h"
#include "platform/folder.h"
#include "platform/status.h"
#include "tags/tag_rules.h"
#include "text/text.h"

namespace mp3tidy {

// An opened source and the part of it that its copy keeps. A source that
// cannot be opened or read counts as untagged and keeps all of itself.
struct TaggedSource {
  platform::InputFile File;
  bool Opened = false;
  KeptRange Kept;
  platform::Status Failure;  // why it could not be opened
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

// Opens OldName (a bare name of the folder, which must stay open while the
// source is) and decides what its copy keeps; with cuts, also lists the
// blocks the copy loses.
TaggedSource OpenTaggedSource(const platform::Folder& folder,
                              const Text& OldName,
                              std::vector<CutBlock>* cuts = nullptr);

// What a caller that journals its copies asks for and learns: the copy is
// written only when the new name is what was announced (free, or the
// source itself), and its content is fingerprinted on the way.
struct CopyDetails {
  bool InPlace = false;           // announced: the new name is the source itself
  std::uint64_t Fingerprint = 0;  // of the content written
  platform::Status Failure;       // why it was not written
};

// Writes the kept part of source under NewName, never replacing another
// file. The file itself is rewritten only when something is cut from it:
// its copy onto itself would leave it as it is.
CopyOutcome WriteTagFreeCopy(const TaggedSource& source, const Text& NewName, CopyDetails* details = nullptr);

void CloseTaggedSource(TaggedSource* source);

// The three steps above for one file, for tools and tests.
struct CopyReport {
  bool TagFound = false;
  CopyOutcome Outcome = CopyOutcome::NotOpened;
};
CopyReport CopyWithoutTags(const platform::Folder& folder, const Text& OldName, const Text& NewName);

}  // namespace mp3tidy
