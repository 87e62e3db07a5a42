// SPDX-License-Identifier: MIT
#include "cli/console.h"

#include <algorithm>
#include <cstdio>

#include "cli/report.h"
#include "plan/failure_text.h"
#include "platform/console.h"

namespace mp3tidy {
namespace {

// Output is handed to the system in pieces of this size at least, or at
// each folder's end.
constexpr std::size_t kOutputPiece = 64 * 1024;

bool g_output_lost = false;

}  // namespace

void Write(int stream, std::string_view text) {
  if (!platform::WriteText(stream, text)) g_output_lost = true;
}

bool OutputLost() { return g_output_lost; }
void ResetOutputLost() { g_output_lost = false; }

void Error(const std::string& message) { Write(kErr, "mp3tidy-cli: " + ShownText(message) + "\n"); }

std::string Reason(const platform::Status& status) {
  std::string text;
  AppendCp1252AsUtf8(FailureText(status), &text);
  return text;
}

void Output::Written() {
  if (buffer_.size() >= kOutputPiece) Flush();
}

void Output::Flush() {
  if (buffer_.empty()) return;
  Write(kOut, buffer_);
  buffer_.clear();
}

std::size_t OutputColumns() {
  if (!platform::IsTerminal(kOut)) return 0;
  const int columns = platform::TerminalColumns(kOut);
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line = "mp3tidy-cli";
  for (const std::string& argument : arguments) {
    line += ' ';
    const bool plain =
        !argument.empty() &&
        argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+@%") ==
            std::string::npos;
    if (plain) {
      line += argument;
      continue;
    }
#ifdef _WIN32
    // cmd.exe and PowerShell both take a double-quoted argument as one.
    line += '"' + argument + '"';
#else
    line += '\'';
    for (const char c : argument) {
      if (c == '\'')
        line += "'\\''";
      else
        line += c;
    }
    line += '\'';
#endif
  }
  return line;
}

bool ShowProgress(const CliOptions& options) {
  switch (options.Progress) {
    case CliOptions::ProgressChoice::Always:
      return true;
    case CliOptions::ProgressChoice::Never:
      return false;
    case CliOptions::ProgressChoice::Auto:
      break;
  }
  // Output piped into a pager shares the terminal with standard error: a
  // line drawn there would land on the pager's screen.
  return platform::IsTerminal(kOut) && platform::IsTerminal(kErr);
}

Progress::Progress(bool shown) : shown_(shown), start_(platform::MonotonicSeconds()) {}

void Progress::Step(std::int64_t bytes) {
  ++files_;
  bytes_ += bytes;
  if (!shown_) return;
  const double now = platform::MonotonicSeconds();
  if (now - last_ < 0.1) return;
  last_ = now;
  Draw(now);
}

void Progress::Clear() {
  if (drawn_) Write(kErr, "\r\033[K");
  drawn_ = false;
}

void Progress::Draw(double now) {
  const std::size_t total = std::max(total_, files_);
  const double part = total == 0 ? 1.0 : static_cast<double>(files_) / static_cast<double>(total);
  const double spent = now - start_;
  // The rate so far, over the whole run, for the files still to come.
  const double left = files_ == 0 ? 0 : spent / static_cast<double>(files_) * static_cast<double>(total - files_);
  char counts[160];
  std::snprintf(counts,
                sizeof counts,
                " %zu/%zu, noch %d:%02d; %zu Ordner, %.1f MB",
                files_,
                total,
                static_cast<int>(left) / 60,
                static_cast<int>(left) % 60,
                folders_,
                static_cast<double>(bytes_) / 1e6);
  // Never as wide as the terminal (a full line wraps, and the carriage
  // return then leaves its start behind): the bar gives way first, then
  // the counts are cut.
  const int columns = platform::TerminalColumns(kErr);
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns) - 1 : 79;
  std::string text = counts;
  const int room = static_cast<int>(width) - static_cast<int>(text.size()) - 2;
  const int bar = std::min(room, 24);
  std::string line = "\r";
  if (bar >= 6) {
    const int filled = static_cast<int>(part * bar);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a
    // literal added to a temporary text.
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar - filled), '.');
    line += ']';
  }
  if (text.size() > width) text.resize(width);
  line += text;
  line += "\033[K";
  Write(kErr, line);
  drawn_ = true;
}

}  // namespace mp3tidy
