// SPDX-License-Identifier: MIT
// What mp3tidy-cli writes to the terminal or a pipe: its output in large
// pieces, its messages, and the progress line; and whether any of it was
// lost (a closed pipe, a full disk), which the exit status must tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "platform/status.h"

namespace mp3tidy {

constexpr int kOut = 1;
constexpr int kErr = 2;

// Writes to a standard stream (1 output, 2 error), noting a loss.
void Write(int stream, std::string_view text);
bool OutputLost();
void ResetOutputLost();

// "mp3tidy-cli: " and a message on standard error; the message's control
// characters are shown, not sent.
void Error(const std::string& message);

// The reason of a failure in German, UTF-8.
std::string Reason(const platform::Status& status);

// Standard output, gathered into large writes.
class Output {
 public:
  ~Output() { Flush(); }
  void Add(const std::string& text) {
    buffer_ += text;
    Written();
  }
  // Appending straight into the buffer, then Written().
  std::string* Buffer() { return &buffer_; }
  void Written();
  void Flush();

 private:
  std::string buffer_;
};

// The columns of the terminal that standard output is, 0 for a pipe or a
// file (no limit).
std::size_t OutputColumns();

// A command line as a user types it again: mp3tidy-cli and the arguments,
// each quoted where the shell would split or expand it.
std::string CommandLine(const std::vector<std::string>& arguments);

// Whether the progress line is drawn: asked for, or where it can be seen
// cleanly (standard output and standard error both a terminal).
bool ShowProgress(const CliOptions& options);

// The whole run's files done, bytes and time left, on standard error,
// never wider than the terminal.
class Progress {
 public:
  explicit Progress(bool shown);
  ~Progress() { Clear(); }
  bool Shown() const { return shown_; }
  void SetTotal(std::size_t total) { total_ = total; }
  void StartFolder() { ++folders_; }
  void Step(std::int64_t bytes);
  void Clear();
  std::size_t Folders() const { return folders_; }

 private:
  void Draw(double now);

  bool shown_;
  bool drawn_ = false;
  double start_;
  double last_ = 0;
  std::size_t total_ = 0, files_ = 0, folders_ = 0;
  std::int64_t bytes_ = 0;
};

}  // namespace mp3tidy
