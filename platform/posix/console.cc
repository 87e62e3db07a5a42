// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

bool IsTerminal(int stream) { return isatty(stream) == 1; }

int TerminalColumns(int stream) {
  struct winsize size {};
  // Returns 0 when the stream has no terminal size.
  if (ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Retries EINTR and resumes after partial writes; returns false once a write fails or writes zero
// bytes.
bool WriteText(int stream, std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t put = write(stream, utf8.data(), utf8.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    utf8.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Only differences between two calls are meaningful.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace platform
