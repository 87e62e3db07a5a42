// SPDX-License-Identifier: MIT
// What a pass works out once, and the working space of its names: the
// inside of NamePass, for the chain's own files and tests.
#pragma once

#include <string_view>

#include "normaliser/name_options.h"
#include "normaliser/option_edits.h"
#include "normaliser/roomy_text.h"
#include "normaliser/separator_case.h"
#include "normaliser/swap_suffix.h"
#include "text/text.h"

namespace mp3tidy {

// Working space for the names of a pass. Keep one across the files of a pass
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
  LeadingCut Cut;
  bool EditsTail = false;  // a suffix text, or ".MP"
  bool SuffixHasBracket = false;
  // When the prefix holds the separator, every short name's result begins
  // with the same cased prefix: the suffix scan starts behind it.
  ScanHead SuffixHead;
};

PreparedOptions PrepareOptions(const NameOptions& options);

// NewName left in the working space: the view holds until the next call
// with the same buffers.
std::string_view ComputeNewNameView(const Text& OldName, const PreparedOptions& options, NameBuffers& buffers);

}  // namespace mp3tidy
