#include "cli/report.h"

#include <algorithm>
#include <cstdio>

#include "platform/encoding.h"

namespace mp3tidy {
namespace {

std::string CutName(CutKind kind) {
  switch (kind) {
    case CutKind::Leading: return "leading";
    case CutKind::Ape: return "apev2";
    case CutKind::Lyrics3: return "lyrics3";
    case CutKind::AppendedId3v2: return "id3v2-appended";
    case CutKind::Id3v1: return "id3v1";
    case CutKind::Trailer: return "trailer";
  }
  return "?";
}

std::string CutGerman(CutKind kind) {
  switch (kind) {
    case CutKind::Leading: return "vorn";
    case CutKind::Ape: return "APEv2";
    case CutKind::Lyrics3: return "Lyrics3";
    case CutKind::AppendedId3v2: return "ID3v2 hinten";
    case CutKind::Id3v1: return "ID3v1";
    case CutKind::Trailer: return "LAME-Nachspann";
  }
  return "?";
}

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

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length == 2) valid = byte >= 0xC2;
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::size_t DisplayWidth(const std::string& utf8) {
  std::size_t width = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

ReportLine LineOfChange(const std::string& folder, const PlannedChange& change) {
  ReportLine line;
  line.Folder = folder;
  line.OldName = change.OldName;
  line.NewName = change.NewName;
  const std::string which = change.OldNameAtFault ? "alter" : "neuer";
  switch (change.Action) {
    case PlanAction::Unchanged:
      line.Action = "unchanged";
      break;
    case PlanAction::Rename:
      line.Action = "rename";
      break;
    case PlanAction::Copy:
    case PlanAction::CopyUnchanged: {
      line.Action = "copy";
      line.ShowCuts = true;
      line.Cuts = change.Cuts;
      if (change.Cuts.empty()) {
        line.Detail = "ganze Datei, nichts abzuschneiden";
      } else {
        line.Detail = change.OldName == change.NewName ? "neu geschrieben ohne " : "ohne ";
        for (std::size_t i = 0; i < change.Cuts.size(); ++i) {
          if (i > 0) line.Detail += ", ";
          line.Detail += CutGerman(change.Cuts[i].Kind) + " " + GroupedNumber(change.Cuts[i].Size) + " B";
        }
      }
      break;
    }
    case PlanAction::Refused:
      line.Action = "refused";
      switch (change.Reason) {
        case RefusalReason::NameTakenByOtherFile:
          line.Reason = "name-taken";
          line.Detail = "eine andere Datei hat schon den neuen Namen";
          break;
        case RefusalReason::NameTakenByEarlierFile:
          line.Reason = "name-taken-by-earlier-file";
          line.Detail = "eine frühere Datei dieses Laufs bekommt den neuen Namen";
          break;
        case RefusalReason::NameTooLong:
          line.Reason = "name-too-long";
          line.Detail = which + " Name länger als 127 Zeichen";
          break;
        case RefusalReason::InvalidName:
          line.Reason = "invalid-name";
          if (change.BadCharacter != 0 && static_cast<unsigned char>(change.BadCharacter) >= 0x20)
            line.Detail = which + " Name mit unzulässigem Zeichen \"" +
                          platform::Cp1252ToUtf8(std::string(1, change.BadCharacter)) + "\"";
          else if (change.BadCharacter != 0)
            line.Detail = which + " Name mit Steuerzeichen " + std::to_string(change.BadCharacter);
          else
            line.Detail = which + " Name für dieses System unzulässig";
          break;
        case RefusalReason::NotReadable:
          line.Reason = "not-readable";
          line.Detail = "Datei nicht lesbar";
          break;
        case RefusalReason::None:
          break;
      }
      break;
  }
  return line;
}

std::string ActionWord(const std::string& action, bool dry_run) {
  if (action == "unchanged") return "unverändert";
  if (action == "rename") return dry_run ? "umbenennen" : "umbenannt";
  if (action == "copy") return dry_run ? "kopieren" : "kopiert";
  if (action == "refused") return "abgelehnt";
  if (action == "failed") return "fehlgeschlagen";
  if (action == "delete") return dry_run ? "löschen" : "gelöscht";
  if (action == "kept") return "bleibt";
  return action;
}

std::string JsonLine(const ReportLine& line) {
  std::string out = "{\"folder\":" + JsonString(ValidUtf8(line.Folder)) +
                    ",\"old\":" + JsonString(platform::Cp1252ToUtf8(line.OldName)) +
                    ",\"new\":" + JsonString(platform::Cp1252ToUtf8(line.NewName)) +
                    ",\"action\":" + JsonString(line.Action) + ",\"reason\":" + JsonString(line.Reason);
  if (line.ShowCuts) {
    out += ",\"cut\":[";
    for (std::size_t i = 0; i < line.Cuts.size(); ++i) {
      if (i > 0) out += ",";
      out += "{\"block\":\"" + CutName(line.Cuts[i].Kind) + "\",\"bytes\":" + std::to_string(line.Cuts[i].Size) + "}";
    }
    out += "]";
  }
  if (!line.Detail.empty()) out += ",\"detail\":" + JsonString(line.Detail);
  return out + "}\n";
}

std::string TextLines(const std::vector<ReportLine>& lines, bool dry_run) {
  std::size_t action_width = 0, old_width = 0;
  std::vector<std::string> olds, news, actions;
  for (const ReportLine& line : lines) {
    actions.push_back(ActionWord(line.Action, dry_run));
    olds.push_back(platform::Cp1252ToUtf8(line.OldName));
    news.push_back(platform::Cp1252ToUtf8(line.NewName));
    action_width = std::max(action_width, DisplayWidth(actions.back()));
    old_width = std::max(old_width, DisplayWidth(olds.back()));
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += actions[i] + std::string(action_width - DisplayWidth(actions[i]) + 2, ' ');
    out += olds[i];
    if (lines[i].Action != "unchanged" || !lines[i].Detail.empty()) {
      out += std::string(old_width - DisplayWidth(olds[i]) + 2, ' ');
      out += "-> " + news[i];
      if (!lines[i].Detail.empty()) out += "  (" + lines[i].Detail + ")";
    }
    out += "\n";
  }
  return out;
}

}  // namespace mp3tidy
