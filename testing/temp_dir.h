// SPDX-License-Identifier: MIT
// A fresh temporary directory that the test works in, and the helpers to
// put files there under Windows-1252 names, whatever the host's encoding.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder.h"

namespace testing_support {

class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// The host path of a Windows-1252 name in the current directory.
std::filesystem::path NativePath(const std::string& cp1252_name);

void WriteFile(const std::string& cp1252_name, const std::string& content);
std::string ReadFile(const std::string& cp1252_name);
bool FileExists(const std::string& cp1252_name);

// The entries of the current directory as Windows-1252 names, sorted.
std::vector<std::string> ListNames();

// The current directory, held open as the file calls take a folder.
platform::Folder HereFolder();

}  // namespace testing_support
