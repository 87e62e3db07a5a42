// SPDX-License-Identifier: MIT
#include "app/commit_report.h"

#include <string>

#include "plan/failure_text.h"

namespace mp3tidy {
namespace {

// Files named one by one; the rest are counted.
constexpr std::size_t kNamed = 5;

}  // namespace

// Every call is counted, but only the first kNamed (5) files keep a name and reason. For example,
// seven failures name five files and add "und 2 weitere". A refused change uses its refusal text;
// any other uses the system status.
void CommitReport::Add(const PlannedChange& change, const platform::Status& failure) {
  ++count_;
  if (first_.size() == kNamed) return;
  first_.emplace_back(change.OldName,
                      change.Action == PlanAction::Refused ? RefusalText(change) : FailureText(failure));
}

// The name is not kept; only the number of leftovers is reported.
void CommitReport::LeftoverRemoved(const std::string&) { ++leftovers_; }

// For example, count_ 3, files 120 and copies false give "3 von 120 Dateien nicht umbenannt:",
// followed by the named files. Without failures or leftovers the text stays empty.
Text CommitReport::Message(std::int32_t files, bool copies) const {
  Text text;
  if (count_ > 0) {
    text = std::to_string(count_) + " von " + std::to_string(files) + (files == 1 ? " Datei" : " Dateien") +
           (copies ? " nicht kopiert:" : " nicht umbenannt:") + "\n";
    for (const auto& [name, reason] : first_) text += "\n" + name + ": " + reason;
    if (count_ > static_cast<std::int32_t>(first_.size()))
      text += "\n\x85 und " + std::to_string(count_ - static_cast<std::int32_t>(first_.size())) + " weitere";
  }
  if (leftovers_ > 0) {
    // A blank line separates the leftover note from the failure list only when both are present.
    if (!text.empty()) text += "\n\n";
    text += std::to_string(leftovers_) +
            (leftovers_ == 1 ? " Rest eines abgebrochenen Laufs entfernt" : " Reste abgebrochener L\xE4ufe entfernt");
  }
  return text;
}

}  // namespace mp3tidy
