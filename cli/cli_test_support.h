// For tests: mp3tidy-cli run in the test's own process, with its standard
// output and error caught.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/cli_run.h"

namespace mp3tidy {

namespace cli_testing {

// What one caught run gave: the value RunCli returned, and every byte it wrote to standard output
// and standard error.
struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Flushes and rewinds first, so the whole temporary file is read from its start, whether the bytes
// came through this FILE or straight through its descriptor.
inline std::string Slurp(std::FILE* file) {
  std::string text;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

inline Result RunCaught(const std::vector<std::string>& arguments) {
  // Pending stdio output is flushed before the streams are swapped, so the test's own earlier
  // writes do not end up in the caught text.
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
  // The real descriptors 1 and 2 are kept aside and put back after the run; closing the kept
  // copies afterwards stops descriptors from piling up over many tests.
  const int saved_out = dup(1), saved_err = dup(2);
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  result.Status = mp3tidy::RunCli(arguments);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
#endif
  // Read only after the real streams are back in place, so nothing more can reach the temporary
  // files.
  result.Out = Slurp(out);
  result.Err = Slurp(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

}  // namespace cli_testing

}  // namespace mp3tidy
