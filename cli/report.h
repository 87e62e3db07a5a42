// How mp3tidy-cli writes what it plans and does: aligned lines for people,
// one JSON object a line for scripts, and the summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/plan.h"

namespace mp3tidy {

// One file's line: what is planned or was done.
struct ReportLine {
  std::string Folder;  // as the user named it, the system's spelling
  Text OldName;        // Windows-1252
  Text NewName;
  std::string Action;  // unchanged, rename, copy, refused, failed (undo: delete, kept)
  std::string Reason;  // a short key, "" when none
  std::string Detail;  // German, UTF-8: why, or what a copy cuts
  std::vector<CutBlock> Cuts;
  bool ShowCuts = false;
};

// The key and the German text of a planned change's reason and cut.
ReportLine LineOfChange(const std::string& folder, const PlannedChange& change);

// The words a person reads in the first column.
std::string ActionWord(const std::string& action, bool dry_run);

std::string JsonLine(const ReportLine& line);

// Aligned text lines of one folder: action, old name, "->", new name,
// detail. Names are converted to UTF-8.
std::string TextLines(const std::vector<ReportLine>& lines, bool dry_run);

// A text from the system's spelling to valid UTF-8 (bytes that are not
// UTF-8 become U+FFFD), and the width a terminal gives it.
std::string ValidUtf8(const std::string& text);
std::size_t DisplayWidth(const std::string& utf8);

}  // namespace mp3tidy
