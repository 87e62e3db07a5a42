// SPDX-License-Identifier: MIT
#include "testing/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "text/cp1252.h"

namespace fs = std::filesystem;

namespace testing_support {

// Remembers the working directory before leaving it, so the destructor can go back there.
// create_directory returns false when the name already exists, so the loop draws another random
// suffix until it has made a fresh directory.
ScopedWorkDir::ScopedWorkDir() : previous_(fs::current_path()) {
  std::random_device seed;
  for (;;) {
    dir_ = fs::temp_directory_path() / ("mp3tidy-test-" + std::to_string(seed()));
    if (fs::create_directory(dir_)) break;
  }
  fs::current_path(dir_);
}

// Uses the error_code overloads, so neither step can throw from a destructor. The old directory is
// entered first because the tree being removed is the current directory.
ScopedWorkDir::~ScopedWorkDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(dir_, ignored);
}

fs::path NativePath(const std::string& cp1252_name) { return fs::path(mp3tidy::Cp1252ToUtf16(cp1252_name)); }

void WriteFile(const std::string& cp1252_name, const std::string& content) {
  std::ofstream out(NativePath(cp1252_name), std::ios::binary);
  out << content;
}

std::string ReadFile(const std::string& cp1252_name) {
  std::ifstream in(NativePath(cp1252_name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& cp1252_name) { return fs::exists(NativePath(cp1252_name)); }

// Lists whatever directory is current at the call, not necessarily dir_. Characters beyond
// Windows-1252 come back as "?". Sorting gives tests a fixed order to compare.
std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path()))
    names.push_back(mp3tidy::Utf16ToCp1252(entry.path().filename().u16string()));
  std::sort(names.begin(), names.end());
  return names;
}

platform::Folder HereFolder() {
  platform::Folder here;
  here.OpenCurrent();
  return here;
}

}  // namespace testing_support
