// The whole name chain for one file: option edits, fixed clean-up,
// separators and capitalisation, swap and suffix rules.
#pragma once

#include "normaliser/rename_options.h"
#include "normaliser/separator_case.h"
#include "text/text.h"

// NewName for a listed name under the options of the pass.
Text ComputeNewName(const Text& OldName, const RenameOptions& options);

// Working space for ComputeNewNameInto. Keep one across the files of a pass
// (or across passes): once its texts have grown, no call allocates. Nothing
// in it carries over from one name to the next.
struct NameBuffers {
  Text WorkName;
  Text CategoryPrefix;
  Text Insert;
  Text Spare;
  SeparatorScratch Scratch;
};

// The same result as ComputeNewName, written into NewName.
void ComputeNewNameInto(const Text& OldName, const RenameOptions& options, NameBuffers& buffers, Text& NewName);

// The chain built from the plain text operations, one rule row at a time.
Text ComputeNewNameRowByRow(const Text& OldName, const RenameOptions& options);
