// SPDX-License-Identifier: MIT
#include "cli/report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plan/failure_text.h"
#include "text/cp1252.h"
#include "text/swar.h"

namespace mp3tidy {
namespace {

const char* CutName(CutKind kind) {
  switch (kind) {
    case CutKind::Leading:
      return "leading";
    case CutKind::Ape:
      return "apev2";
    case CutKind::Lyrics3:
      return "lyrics3";
    case CutKind::AppendedId3v2:
      return "id3v2-appended";
    case CutKind::Id3v1:
      return "id3v1";
    case CutKind::Trailer:
      return "trailer";
  }
  return "?";
}

const char* CutGerman(CutKind kind) {
  switch (kind) {
    case CutKind::Leading:
      return "vorn";
    case CutKind::Ape:
      return "APEv2";
    case CutKind::Lyrics3:
      return "Lyrics3";
    case CutKind::AppendedId3v2:
      return "ID3v2 hinten";
    case CutKind::Id3v1:
      return "ID3v1";
    case CutKind::Trailer:
      return "LAME-Nachspann";
  }
  return "?";
}

using swar::kHighBits;
using swar::kOnes;

// 1234567 as "1.234.567", as German readers group digits.
std::string GroupedNumber(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  return grouped;
}

// Appends UTF-8 text as the inside of a JSON string.
void AppendJsonEscaped(std::string* out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      *out += escaped;
    } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // A C1 control (U+0080 to U+009F): escaped like the others, so that
      // JSON shown on a terminal cannot command it.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
      *out += escaped;
    } else {
      *out += c;
    }
  }
}

// Whether a byte stands for itself in a JSON string: ASCII, and no control
// character, quote or backslash.
bool IsPlainInJson(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

// The same for eight bytes at once. (word - n * kOnes) & ~word sets the top
// bit of a byte below n where no byte is from 128 up (those fail anyway).
bool AllPlainInJson(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
  const std::uint64_t refused =
      word | ((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
  return (refused & kHighBits) == 0;
}

// Appends a Windows-1252 text as a JSON string.
void AppendJsonName(std::string* out, std::string_view cp1252) {
  *out += '"';
  std::size_t i = 0;
  while (i < cp1252.size()) {
    // A run of bytes that stand for themselves, in one append.
    const std::size_t end = swar::EndOfRun(cp1252, i, AllPlainInJson, IsPlainInJson);
    out->append(cp1252, i, end - i);
    if (end == cp1252.size()) break;
    const auto byte = static_cast<unsigned char>(cp1252[end]);
    if (byte >= 0x80 && mp3tidy::Cp1252ToCodePoint(byte) >= 0xA0) {
      AppendCp1252AsUtf8(cp1252.substr(end, 1), out);
    } else {
      std::string utf8;
      AppendCp1252AsUtf8(cp1252.substr(end, 1), &utf8);
      AppendJsonEscaped(out, utf8);
    }
    i = end + 1;
  }
  *out += '"';
}

}  // namespace

namespace {

// Whether a Windows-1252 byte stands for a control character.
bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && mp3tidy::Cp1252ToCodePoint(byte) < 0xA0);
}

// Whether eight bytes are ASCII with no control character among them (a
// byte below 0x20, or 0x7F, sets a top bit).
bool NoControlInAscii(std::uint64_t word) {
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word;
  return ((word | below_space | swar::AnyZeroByte(word ^ swar::Broadcast(0x7F))) & kHighBits) == 0;
}

bool HasControlByte(std::string_view cp1252) {
  std::size_t i = 0;
  for (; i + 8 <= cp1252.size(); i += 8) {
    if (NoControlInAscii(swar::Load8(cp1252.data() + i))) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (IsControlByte(static_cast<unsigned char>(cp1252[k]))) return true;
  }
  for (; i < cp1252.size(); ++i)
    if (IsControlByte(static_cast<unsigned char>(cp1252[i]))) return true;
  return false;
}

// A control character's stand-in, as UTF-8.
void AppendControlPicture(std::string* out, char32_t code) {
  if (code >= 0x80) {
    *out += "\xEF\xBF\xBD";  // U+FFFD
    return;
  }
  const char32_t picture = code == 0x7F ? 0x2421 : 0x2400 + code;
  *out += static_cast<char>(0xE0 | (picture >> 12));
  *out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
  *out += static_cast<char>(0x80 | (picture & 0x3F));
}

}  // namespace

void AppendShownUtf8(std::string* out, std::string_view cp1252) {
  if (!HasControlByte(cp1252)) {
    AppendCp1252AsUtf8(cp1252, out);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp1252[i]);
    if (!IsControlByte(byte)) continue;
    AppendCp1252AsUtf8(cp1252.substr(start, i - start), out);
    AppendControlPicture(out, byte < 0x80 ? byte : mp3tidy::Cp1252ToCodePoint(byte));
    start = i + 1;
  }
  AppendCp1252AsUtf8(cp1252.substr(start), out);
}

std::string ShownText(const std::string& text) {
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid[i]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendControlPicture(&out, byte);
    } else if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
      AppendControlPicture(&out, 0x80);
      ++i;
    } else {
      out += valid[i];
    }
  }
  return out;
}

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

void DescribeChange(const PlannedChange& change, ReportLine* line) {
  line->Reason = "";
  line->Detail.clear();
  line->ShowCuts = false;
  switch (change.Action) {
    case PlanAction::Unchanged:
      line->Action = ReportAction::Unchanged;
      return;
    case PlanAction::Rename:
      line->Action = ReportAction::Rename;
      return;
    case PlanAction::Copy:
    case PlanAction::CopyUnchanged:
      line->Action = ReportAction::Copy;
      line->ShowCuts = true;
      if (change.Cuts.empty()) {
        line->Detail = "ganze Datei, nichts abzuschneiden";
        return;
      }
      line->Detail = change.OldName == change.NewName ? "neu geschrieben ohne " : "ohne ";
      for (std::size_t i = 0; i < change.Cuts.size(); ++i) {
        if (i > 0) line->Detail += ", ";
        line->Detail += CutGerman(change.Cuts[i].Kind);
        line->Detail += ' ';
        line->Detail += GroupedNumber(change.Cuts[i].Size);
        line->Detail += " B";
      }
      return;
    case PlanAction::Refused:
      line->Action = ReportAction::Refused;
      break;
  }
  switch (change.Reason) {
    case RefusalReason::NameTakenByOtherFile:
      line->Reason = "name-taken";
      break;
    case RefusalReason::NameTakenByEarlierFile:
      line->Reason = "name-taken-by-earlier-file";
      break;
    case RefusalReason::NameTooLong:
    case RefusalReason::NameTooLongForDisk:
      line->Reason = "name-too-long";
      break;
    case RefusalReason::InvalidName:
      line->Reason = "invalid-name";
      break;
    case RefusalReason::NotReadable:
      line->Reason = "not-readable";
      break;
    case RefusalReason::FolderNotWritable:
      line->Reason = "folder-not-writable";
      break;
    case RefusalReason::None:
      break;
  }
  AppendCp1252AsUtf8(RefusalText(change), &line->Detail);
}

const char* ActionName(ReportAction action) {
  switch (action) {
    case ReportAction::Unchanged:
      return "unchanged";
    case ReportAction::Rename:
      return "rename";
    case ReportAction::Copy:
      return "copy";
    case ReportAction::Refused:
      return "refused";
    case ReportAction::Failed:
      return "failed";
    case ReportAction::Delete:
      return "delete";
    case ReportAction::Kept:
      return "kept";
  }
  return "?";
}

const char* ActionWord(ReportAction action, bool dry_run) {
  switch (action) {
    case ReportAction::Unchanged:
      return "unverändert";
    case ReportAction::Rename:
      return dry_run ? "umbenennen" : "umbenannt";
    case ReportAction::Copy:
      return dry_run ? "kopieren" : "kopiert";
    case ReportAction::Refused:
      return "abgelehnt";
    case ReportAction::Failed:
      return "fehlgeschlagen";
    case ReportAction::Delete:
      return dry_run ? "löschen" : "gelöscht";
    case ReportAction::Kept:
      return "bleibt";
  }
  return "?";
}

std::string JsonFolder(const std::string& folder) {
  std::string out = "\"";
  AppendJsonEscaped(&out, ValidUtf8(folder));
  out += '"';
  return out;
}

void AppendJsonLine(std::string* out,
                    std::string_view json_folder,
                    std::string_view old_name,
                    std::string_view new_name,
                    const ReportLine& line,
                    const std::vector<CutBlock>& cuts,
                    std::string_view old_native) {
  *out += "{\"folder\":";
  *out += json_folder;
  *out += ",\"old\":";
  if (old_native.empty()) {
    AppendJsonName(out, old_name);
  } else {
    // The name as it is on disk, for a script to find the file by.
    const std::string valid = ValidUtf8(std::string(old_native));
    *out += '"';
    AppendJsonEscaped(out, valid);
    *out += '"';
    if (valid != old_native) {
      static const char kHex[] = "0123456789abcdef";
      *out += ",\"old_bytes\":\"";
      for (const char c : old_native) {
        *out += kHex[static_cast<unsigned char>(c) >> 4];
        *out += kHex[static_cast<unsigned char>(c) & 15];
      }
      *out += '"';
    }
  }
  *out += ",\"new\":";
  AppendJsonName(out, new_name);
  *out += ",\"action\":\"";
  *out += ActionName(line.Action);
  *out += "\",\"reason\":\"";
  *out += line.Reason;
  *out += '"';
  if (line.ShowCuts) {
    *out += ",\"cut\":[";
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      if (i > 0) *out += ',';
      *out += "{\"block\":\"";
      *out += CutName(cuts[i].Kind);
      *out += "\",\"bytes\":";
      *out += std::to_string(cuts[i].Size);
      *out += '}';
    }
    *out += ']';
  }
  if (!line.Detail.empty()) {
    *out += ",\"detail\":\"";
    AppendJsonEscaped(out, line.Detail);
    *out += '"';
  }
  *out += "}\n";
}

void TextTable::Add(const char* word, std::string_view old_name, std::string_view new_name, const ReportLine& line) {
  if (used_ == rows_.size()) rows_.emplace_back();
  Row& row = rows_[used_++];
  // The action words are a handful of constants: measured once each.
  if (word != last_word_) {
    last_word_ = word;
    last_word_length_ = std::strlen(word);
    last_word_width_ = DisplayWidth(std::string_view(word, last_word_length_));
  }
  row.Word = std::string_view(word, last_word_length_);
  row.WordWidth = last_word_width_;
  // The texts of all rows go end to end into one buffer, which keeps its
  // room from one folder to the next: a row costs no allocation.
  row.Old = text_.size();
  AppendShownUtf8(&text_, old_name);
  row.New = text_.size();
  AppendShownUtf8(&text_, new_name);
  row.Detail = text_.size();
  text_ += line.Detail;
  row.End = text_.size();
  // Every Windows-1252 byte is one character on the terminal.
  row.OldWidth = old_name.size();
  row.ShowNew = line.Action != ReportAction::Unchanged || !line.Detail.empty();
}

void TextTable::Reserve(std::size_t rows, std::size_t name_bytes) {
  rows_.reserve(rows);
  // Old and new name; a character of a name takes one to three bytes in
  // UTF-8, most of them one.
  text_.reserve(2 * name_bytes + name_bytes / 8);
}

void TextTable::AppendTo(std::string* out, const std::function<void()>& written) const {
  std::size_t word_width = 0;
  for (std::size_t i = 0; i < used_; ++i) word_width = std::max(word_width, rows_[i].WordWidth);
  const std::size_t indent = word_width + 2;
  // "  -> " and the new name; "  (", the detail and ")".
  const auto new_width = [this](const Row& row) { return row.ShowNew ? 5 + DisplayWidth(NewOf(row)) : 0; };
  const auto detail_width = [this](const Row& row) {
    return row.ShowNew && row.End > row.Detail ? 4 + DisplayWidth(DetailOf(row)) : 0;
  };
  const auto fits = [this](std::size_t width) { return columns_ == 0 || width <= columns_; };
  // The old names' column is as wide as the widest old name of the rows
  // whose new name fits beside it on the terminal; the others give their
  // new name a line of its own, and a detail that does not fit behind the
  // new name gets one too.
  std::size_t old_width = 0;
  for (std::size_t i = 0; i < used_; ++i)
    if (columns_ == 0 || fits(indent + rows_[i].OldWidth + new_width(rows_[i])))
      old_width = std::max(old_width, rows_[i].OldWidth);
  for (std::size_t i = 0; i < used_; ++i) {
    const Row& row = rows_[i];
    *out += row.Word;
    out->append(indent - row.WordWidth, ' ');
    *out += OldOf(row);
    if (row.ShowNew) {
      std::size_t at = indent;
      if (columns_ == 0 || (row.OldWidth <= old_width && fits(indent + old_width + new_width(row)))) {
        out->append(old_width - row.OldWidth + 2, ' ');
        at += old_width + 2;
      } else {
        // Under the old name where the new one fits so; else indented less.
        const std::size_t line = new_width(row) - 2;
        at = fits(indent + line) ? indent : columns_ > line + 2 ? columns_ - line : 2;
        *out += '\n';
        out->append(at, ' ');
      }
      *out += "-> ";
      *out += NewOf(row);
      if (row.End > row.Detail) {
        if (columns_ == 0 || fits(at + new_width(row) - 2 + detail_width(row))) {
          *out += "  (";
        } else {
          *out += '\n';
          out->append(indent, ' ');
          *out += '(';
        }
        *out += DetailOf(row);
        *out += ')';
      }
    }
    *out += '\n';
    if (written) written();
  }
}

}  // namespace mp3tidy
