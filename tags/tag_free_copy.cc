// SPDX-License-Identifier: MIT
#include "tags/tag_free_copy.h"

#include "text/bare_name.h"

namespace mp3tidy {

// Failure holds the open's status; a name that is not bare is reported as NotFound without
// touching the folder.
TaggedSource OpenTaggedSource(const platform::Folder& folder, const Text& OldName, std::vector<CutBlock>* cuts) {
  TaggedSource source;
  if (IsBareName(OldName)) {
    source.Failure = platform::OpenInputFile(folder, OldName, &source.File);
    source.Opened = source.Failure.Ok();
  } else {
    source.Failure = platform::Failure(platform::ErrorKind::NotFound);
  }
  source.Kept = KeptRange{0, source.Opened ? source.File.Size : 0, false};
  // The list is cleared first, so it never holds blocks from an earlier call, even when the source
  // does not open.
  if (cuts != nullptr) cuts->clear();
  if (source.Opened) {
    const platform::InputFile& file = source.File;
    const ReadBytes read = [&file](std::int64_t offset, unsigned char* buffer, std::int64_t count) {
      return platform::ReadInputFile(file, offset, buffer, count);
    };
    if (!FindKeptRange(file.Size, read, &source.Kept, kLeadingScanChunk, cuts)) {
      // A read error that hides the tags gives a whole copy.
      source.Kept = KeptRange{0, file.Size, false};
      if (cuts != nullptr) cuts->clear();
    }
  }
  return source;
}

CopyOutcome WriteTagFreeCopy(const TaggedSource& source, const Text& NewName, CopyDetails* details) {
  // Checks run in this order, so an unopened source reports NotOpened even with a bad new name;
  // nothing is written in either case.
  if (!source.Opened) return CopyOutcome::NotOpened;
  if (!IsBareName(NewName)) return CopyOutcome::BadName;
  const KeptRange& kept = source.Kept;
  const platform::OutputName state = platform::CheckOutputName(source.File, NewName);
  switch (state) {
    case platform::OutputName::Free:
      break;
    case platform::OutputName::SameFile:
      // The whole file written under its own name would come out unchanged, so no write happens.
      if (kept.Start == 0 && kept.End == source.File.Size) return CopyOutcome::NothingToCut;
      break;
    case platform::OutputName::OtherFile:
      return CopyOutcome::NameTaken;
  }
  // A journalled copy is written only as it was announced: a copy recorded
  // as new must never overwrite its source, which undo would then delete.
  platform::OutputName expected = state;
  // With details, WriteFileRange is given the announced state rather than the one just checked.
  if (details != nullptr) expected = details->InPlace ? platform::OutputName::SameFile : platform::OutputName::Free;
  const platform::Status written = platform::WriteFileRange(
      source.File, kept.Start, kept.End, NewName, expected, details != nullptr ? &details->Fingerprint : nullptr);
  // Failure is set on every write made with details, successful ones included.
  if (details != nullptr) details->Failure = written;
  return written.Ok() ? CopyOutcome::Written : CopyOutcome::WriteFailed;
}

void CloseTaggedSource(TaggedSource* source) {
  if (source->Opened) platform::CloseInputFile(&source->File);
  // Clearing Opened makes a second close do nothing.
  source->Opened = false;
}

CopyReport CopyWithoutTags(const platform::Folder& folder, const Text& OldName, const Text& NewName) {
  // TagFound is taken before the write, and the source is closed whatever the outcome; neither a
  // cut list nor journal details are asked for.
  TaggedSource source = OpenTaggedSource(folder, OldName);
  CopyReport report;
  report.TagFound = source.Kept.TagFound;
  report.Outcome = WriteTagFreeCopy(source, NewName);
  CloseTaggedSource(&source);
  return report;
}

}  // namespace mp3tidy
