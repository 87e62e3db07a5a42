// SPDX-License-Identifier: MIT
// How a Folder is moved and let go on every platform; how it is opened and
// closed is each platform's own (posix/folder.cc, win32/folder.cc). Built
// into each platform's library, beside the Close it calls.
#include "platform/folder.h"

#include <utility>

namespace platform {

Folder::~Folder() { Close(); }

Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    identity_ = std::move(other.identity_);
    volume_ = other.volume_;
    longest_name_ = other.longest_name_;
    stable_numbers_ = other.stable_numbers_;
    other.handle_ = kNone;
  }
  return *this;
}

}  // namespace platform
