// SPDX-License-Identifier: MIT
// What Folder and the stamps of files are on every platform; how a folder
// is opened and closed is each platform's own (posix/, win32/).
#include "platform/folder.h"

#include <utility>

#include "platform/files.h"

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

bool SameFile(const Folder& folder, const FileStamp& earlier, const FileStamp& now) {
  if (!earlier.Found || !now.Found || earlier.Size != now.Size || earlier.Modified != now.Modified) return false;
  if (earlier.Fingerprint != 0 && now.Fingerprint != 0 && earlier.Fingerprint != now.Fingerprint) return false;
  return !folder.StableFileNumbers() || earlier.Identity == now.Identity;
}

}  // namespace platform
