// SPDX-License-Identifier: MIT
// The whole name chain for one file: option edits, fixed clean-up,
// separators and capitalisation, swap and suffix rules.
#pragma once

#include <memory>
#include <string_view>

#include "normaliser/name_options.h"
#include "text/text.h"

namespace mp3tidy {

// NewName for a listed name under the options of the pass.
Text ComputeNewName(const Text& OldName, const NameOptions& options);

// One pass over a file list: what the options mean for every name alike,
// worked out once, and working space that every name reuses, so that once it
// has grown no name allocates. Nothing carries over from one name to the next.
class NamePass {
 public:
  NamePass();
  explicit NamePass(const NameOptions& options);
  ~NamePass();
  NamePass(NamePass&&) noexcept;
  NamePass& operator=(NamePass&&) noexcept;

  // Begins the next pass, under new options; the working space stays.
  void Restart(const NameOptions& options);

  // The same result as ComputeNewName, left in the working space: the view
  // holds until the next call. A preview needs only the first file's name
  // as a text, so the others are never copied.
  std::string_view ComputeNewNameView(const Text& OldName);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mp3tidy
