// SPDX-License-Identifier: MIT
// For tests: mp3tidy-cli run in the test's own process, with its standard
// output and error caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/cli_run.h"
#include "testing/temp_dir.h"

namespace mp3tidy {

namespace cli_testing {

struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

inline std::string Slurp(std::FILE* file) {
  std::string text;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

inline Result RunCaught(const std::vector<std::string>& arguments) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Result result;
#ifdef _WIN32
  // The program writes through the system's standard handles.
  HANDLE saved_out = GetStdHandle(STD_OUTPUT_HANDLE), saved_err = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))));
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(err))));
  result.Status = mp3tidy::RunCli(arguments);
  SetStdHandle(STD_OUTPUT_HANDLE, saved_out);
  SetStdHandle(STD_ERROR_HANDLE, saved_err);
#else
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  result.Status = mp3tidy::RunCli(arguments);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
#endif
  result.Out = Slurp(out);
  result.Err = Slurp(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

// The plain files of the current directory and their content.
using Folder = std::map<std::string, std::string>;
inline Folder ReadFolder() {
  Folder folder;
  for (const std::string& name : testing_support::ListNames())
    if (!std::filesystem::is_directory(testing_support::NativePath(name)))
      folder[name] = testing_support::ReadFile(name);
  return folder;
}

// A test in a folder "music" of its own, with journals in a state folder
// of its own.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = dir_.path() / "state";
    std::filesystem::create_directory(state_);
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", state_.string().c_str());
#else
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
#endif
    std::filesystem::create_directory("music");
    std::filesystem::current_path("music");
  }
  // The journal's path from the report of an applied run.
  static std::string JournalOf(const Result& applied) {
    const std::size_t named = applied.Err.find("Journal: ");
    if (named == std::string::npos) return {};
    return applied.Err.substr(named + 9, applied.Err.find('\n', named) - named - 9);
  }

  testing_support::ScopedWorkDir dir_;
  std::filesystem::path state_;
};

}  // namespace cli_testing

}  // namespace mp3tidy
