// The whole name chain for one file: option edits, fixed clean-up,
// separators and capitalisation, swap and suffix rules.
#pragma once

#include <string_view>

#include "normaliser/name_options.h"
#include "normaliser/separator_case.h"
#include "text/text.h"

// NewName for a listed name under the options of the pass.
Text ComputeNewName(const Text& OldName, const NameOptions& options);

// Working space for ComputeNewNameInto. Keep one across the files of a pass
// (or across passes): once its texts have grown, no call allocates. Nothing
// in it carries over from one name to the next.
struct NameBuffers {
  // The general way, for long names.
  Text NewName;
  Text WorkName;
  Text Insert;
  Text Spare;
  // The short-name way (see ApplySeparatorAndCaseRulesShort).
  RoomyText Work{kShortResultCapacity};
  RoomyText WorkSpare{kShortResultCapacity};
  RoomyText Result{kShortResultCapacity};
  RoomyText ResultSpare{kShortResultCapacity};
};

// What the chain needs of the options that is the same for every name of a
// pass, worked out once when the pass begins (the options are read then).
struct PreparedOptions {
  NameOptions Options;
  Text CategoryPrefix;
  CategorySetting Category;
  // Deleting leading characters: none, all, or keep from a position on.
  enum class Cut { None, All, From } LeadingCut = Cut::None;
  long long CutPosition = 1;  // 1-based; negative counts from the end
  bool EditsTail = false;     // a suffix text, or ".MP"
  bool SuffixHasBracket = false;
  // When the prefix holds the separator, every short name's result begins
  // with the same cased prefix: the suffix scan starts behind it.
  ScanHead SuffixHead;
};

PreparedOptions PrepareOptions(const NameOptions& options);

// The same result as ComputeNewName, left in the working space: the view
// holds until the next call with the same buffers. A preview pass needs
// only the first file's name as a text, so the others are never copied.
std::string_view ComputeNewNameView(const Text& OldName, const PreparedOptions& options, NameBuffers& buffers);

// The same result written into NewName.
void ComputeNewNameInto(const Text& OldName, const PreparedOptions& options, NameBuffers& buffers, Text& NewName);
// The same, preparing the options for this one name.
void ComputeNewNameInto(const Text& OldName, const NameOptions& options, NameBuffers& buffers, Text& NewName);

// The chain built from the plain text operations, one rule row at a time.
Text ComputeNewNameRowByRow(const Text& OldName, const NameOptions& options);
