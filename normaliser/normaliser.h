// The whole name chain for one file.
#pragma once

#include "normaliser/rename_options.h"
#include "text/text.h"

// NewName for a listed name under the options of the pass.
Text ComputeNewName(const Text& OldName, const RenameOptions& options);
