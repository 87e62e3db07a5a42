// SPDX-License-Identifier: MIT
// How mp3tidy-cli writes what it plans and does: aligned lines for people,
// one JSON object a line for scripts. Everything is appended to one output
// text, and names are converted from Windows-1252 on the way, so that a
// line costs no more than its bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan.h"
#include "text/cp1252.h"

namespace mp3tidy {

// What happens, or happened, to a file: its line's action.
enum class ReportAction {
  Unchanged,  // nothing to do (or, for undo, nothing left to do)
  Rename,
  Copy,
  Refused,  // left as it is, for the reason given
  Failed,   // the system refused the change
  Delete,   // undo: a copy removed
  Kept,     // undo: a change left as it is, for the reason given
};

// The action's name in JSON ("unchanged", "rename", ...).
const char* ActionName(ReportAction action);

// What a line says besides the names.
struct ReportLine {
  ReportAction Action = ReportAction::Unchanged;
  const char* Reason = "";  // a short key, "" when none
  std::string Detail;       // German, UTF-8: why, or what a copy cuts; "" when none
  bool ShowCuts = false;    // a copy: the blocks cut are listed
};

// The action, reason and German detail of a planned change.
void DescribeChange(const PlannedChange& change, ReportLine* line);

// The words a person reads in the first column.
const char* ActionWord(ReportAction action, bool dry_run);

// A JSON string of a text in the system's spelling (invalid UTF-8 bytes
// become U+FFFD), for the folder, which every line of a folder repeats.
std::string JsonFolder(const std::string& folder);

// One object: folder, old and new name, action, reason, cut, detail. With
// old_native (the old name as the system spells it, where the Windows-1252
// name is not that name), "old" is that name as UTF-8, and, where it is no
// valid UTF-8, "old_bytes" gives its bytes in hexadecimal as well.
void AppendJsonLine(std::string* out,
                    std::string_view json_folder,
                    std::string_view old_name,
                    std::string_view new_name,
                    const ReportLine& line,
                    const std::vector<CutBlock>& cuts,
                    std::string_view old_native = {});

// The lines of one folder, aligned when written: action, old name, "->",
// new name, detail. Its rows keep their room from one folder to the next.
class TextTable {
 public:
  void Clear() {
    used_ = 0;
    text_.clear();
  }
  bool Empty() const { return used_ == 0; }
  // word is one of ActionWord's: the table keeps it, and its width, by its
  // address.
  void Add(const char* word, std::string_view old_name, std::string_view new_name, const ReportLine& line);
  // A terminal's width in columns: a row whose new name does not fit
  // beside its old one puts it on a line of its own, indented. 0 (output
  // to a pipe or file): no limit, every row on one line.
  void SetColumns(std::size_t columns) { columns_ = columns; }
  // Room for rows and the bytes of their names, when they are known ahead.
  void Reserve(std::size_t rows, std::size_t name_bytes);
  // Appends the rows to *out, calling written (when given) after each row,
  // so that a large table can go out in pieces instead of all at once.
  void AppendTo(std::string* out, const std::function<void()>& written = {}) const;

 private:
  struct Row {
    std::string_view Word;
    std::size_t WordWidth = 0;
    std::size_t Old = 0, New = 0, Detail = 0, End = 0;  // UTF-8 texts in text_, end to end
    std::size_t OldWidth = 0;
    bool ShowNew = false;
  };
  std::string_view OldOf(const Row& row) const { return std::string_view(text_).substr(row.Old, row.New - row.Old); }
  std::string_view NewOf(const Row& row) const { return std::string_view(text_).substr(row.New, row.Detail - row.New); }
  std::string_view DetailOf(const Row& row) const {
    return std::string_view(text_).substr(row.Detail, row.End - row.Detail);
  }
  std::vector<Row> rows_;
  std::string text_;
  std::size_t used_ = 0;
  std::size_t columns_ = 0;
  const char* last_word_ = nullptr;  // the last word added, its length and width
  std::size_t last_word_length_ = 0, last_word_width_ = 0;
};

// The width a terminal gives a UTF-8 text.
std::size_t DisplayWidth(std::string_view utf8);

// Appends a Windows-1252 text as UTF-8 for a terminal. A file name may hold control characters, and a
// terminal takes some of them (ESC, CSI) for commands: C0 controls and DEL
// are shown as their pictures (U+2400 on, U+2421), the C1 controls that the
// bytes Windows-1252 leaves undefined stand for as U+FFFD. Each character
// stays one column wide.
void AppendShownUtf8(std::string* out, std::string_view cp1252);
// A text in the system's spelling (a path) for a terminal: ValidUtf8, with
// control characters shown as AppendShownUtf8 shows them.
std::string ShownText(const std::string& text);

}  // namespace mp3tidy
