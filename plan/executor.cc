// SPDX-License-Identifier: MIT
#include "plan/executor.h"

#include "platform/files.h"

namespace mp3tidy {

// Unchanged and Refused changes return the result untouched, so Made stays false; a rename is made
// here directly, and both copy kinds fall through to the copy path below.
ChangeResult ExecuteChange(const platform::Folder& folder,
                           const PlannedChange& change,
                           const TaggedSource* source,
                           const platform::FileStamp* expected) {
  ChangeResult result;
  switch (change.Action) {
    case PlanAction::Unchanged:
    case PlanAction::Refused:
      return result;
    case PlanAction::Rename:
      result.Failure = platform::RenameNoReplace(folder, change.OldName, change.NewName, expected);
      // Made follows the rename's own status, so a failed rename leaves it false with the reason
      // in Failure.
      result.Made = result.Failure.Ok();
      return result;
    case PlanAction::Copy:
    case PlanAction::CopyUnchanged:
      break;
  }
  // A copy needs an opened source: without one, the source's own failure is reported when it has
  // one, and NotFound otherwise.
  if (source == nullptr || !source->Opened) {
    result.Failure =
        source != nullptr && !source->Failure.Ok() ? source->Failure : platform::Failure(platform::ErrorKind::NotFound);
    return result;
  }
  // Written as planned: a new file beside the source, or the source itself.
  CopyDetails details;
  details.InPlace = change.InPlace;
  switch (WriteTagFreeCopy(*source, change.NewName, &details)) {
    case CopyOutcome::Written:
      result.Made = true;
      result.Fingerprint = details.Fingerprint;
      break;
    case CopyOutcome::NameTaken:
      result.Failure = platform::Failure(platform::ErrorKind::Exists);
      break;
    // These outcomes all report with the Changed kind.
    case CopyOutcome::NothingToCut:
    case CopyOutcome::NotOpened:
    case CopyOutcome::BadName:
      result.Failure = platform::Failure(platform::ErrorKind::Changed);
      break;
    case CopyOutcome::WriteFailed:
      // A failed write keeps the system's failure from details, falling back to Changed when
      // details carry none.
      result.Failure = details.Failure.Ok() ? platform::Failure(platform::ErrorKind::Changed) : details.Failure;
      break;
  }
  return result;
}

}  // namespace mp3tidy
