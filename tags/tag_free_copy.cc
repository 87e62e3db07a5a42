#include "tags/tag_free_copy.h"

#include "text/bare_name.h"

TaggedSource OpenTaggedSource(const Text& OldName) {
  TaggedSource source;
  source.opened = IsBareName(OldName) && platform::OpenInputFile(OldName, &source.file);
  source.kept = KeptRange{0, source.opened ? source.file.size : 0, false};
  if (source.opened) {
    const platform::InputFile& file = source.file;
    const ReadBytes read = [&file](std::int64_t offset, unsigned char* buffer, std::int64_t count) {
      return platform::ReadInputFile(file, offset, buffer, count);
    };
    if (!FindKeptRange(file.size, read, &source.kept)) source.kept = KeptRange{0, file.size, false};
  }
  return source;
}

CopyOutcome WriteTagFreeCopy(const TaggedSource& source, const Text& NewName) {
  if (!source.opened) return CopyOutcome::NotOpened;
  if (!IsBareName(NewName)) return CopyOutcome::BadName;
  const KeptRange& kept = source.kept;
  switch (platform::CheckOutputName(source.file, NewName)) {
    case platform::OutputName::Free:
      break;
    case platform::OutputName::SameFile:
      if (kept.start == 0 && kept.end == source.file.size) return CopyOutcome::NothingToCut;
      break;
    case platform::OutputName::OtherFile:
      return CopyOutcome::NameTaken;
  }
  return platform::WriteFileRange(source.file, kept.start, kept.end, NewName) ? CopyOutcome::Written
                                                                              : CopyOutcome::WriteFailed;
}

void CloseTaggedSource(TaggedSource* source) {
  if (source->opened) platform::CloseInputFile(&source->file);
  source->opened = false;
}

CopyReport CopyWithoutTags(const Text& OldName, const Text& NewName) {
  TaggedSource source = OpenTaggedSource(OldName);
  CopyReport report;
  report.TagFound = source.kept.TagFound;
  report.outcome = WriteTagFreeCopy(source, NewName);
  CloseTaggedSource(&source);
  return report;
}
