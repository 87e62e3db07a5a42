// SPDX-License-Identifier: MIT
// What the stamps of files mean on every platform; how a folder is held
// is each platform's own (posix/folder.cc, win32/folder.cc).
#include "platform/folder.h"

#include "platform/files.h"

namespace platform {

bool SameFile(const Folder& folder, const FileStamp& earlier, const FileStamp& now) {
  if (!earlier.Found || !now.Found || earlier.Size != now.Size || earlier.Modified != now.Modified) return false;
  if (earlier.Fingerprint != 0 && now.Fingerprint != 0 && earlier.Fingerprint != now.Fingerprint) return false;
  return !folder.StableFileNumbers() || earlier.Identity == now.Identity;
}

}  // namespace platform
