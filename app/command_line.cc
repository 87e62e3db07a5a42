// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "mp3tidy_version.h"
#include "plan/plan.h"
#include "platform/start.h"

namespace mp3tidy {

namespace {

// Builds a request that carries only the refusal reason; its Path stays empty, and
// FollowCommandLine turns it into a usage error through Refused.
StartRequest Refusal(std::string reason) {
  StartRequest request;
  request.Action = StartAction::Refuse;
  request.Reason = std::move(reason);
  return request;
}

// Wraps the text in German low-high quotation marks, so Quoted("Album") gives „Album“ in refusal
// messages.
std::string Quoted(const std::string& text) { return "\u201E" + text + "\u201C"; }

// Like the scan: a name ending in ".mp3", the letters in either case.
bool EndsWithMp3(const std::string& path) {
  // A name shorter than four characters cannot hold ".mp3". The guard also keeps the size_t
  // subtraction below from wrapping round.
  if (path.size() < 4) return false;
  // Lowers only ASCII A to Z and leaves every other byte, including UTF-8 sequences, unchanged.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const std::size_t at = path.size() - 4;
  // The digit is compared as it stands, since it has no case. For example, "Song.MP3" gives at =
  // 4, then '.', 'm', 'p' and '3', so it matches; "a.mp4" and "mp3" do not.
  return path[at] == '.' && lower(path[at + 1]) == 'm' && lower(path[at + 2]) == 'p' && path[at + 3] == '3';
}

// Run stays false, so no window opens. The exit status is kUsageExitCode (2), and the text is the
// reason after "mp3tidy: ", then a blank line, then the full usage.
StartOutcome Refused(const std::string& reason) {
  StartOutcome outcome;
  outcome.ExitCode = kUsageExitCode;
  outcome.Error = true;
  outcome.Text = "mp3tidy: " + reason + "\n\n" + UsageText();
  return outcome;
}

// A text to show with exit status 0, Error false and Run false, used for help and version.
StartOutcome Shown(std::string text) {
  StartOutcome outcome;
  outcome.Text = std::move(text);
  return outcome;
}

// Enters the folder the path names, or the folder of the MP3 file it names.
StartOutcome EnterGivenPath(const std::string& path) {
  // A folder is entered as given, and only an MP3 file replaces it with its own folder.
  std::string folder = path;
  switch (platform::KindOfPath(path)) {
    case platform::PathKind::Missing:
      return Refused(Quoted(path) + " gibt es nicht");
    case platform::PathKind::Folder:
      break;
    case platform::PathKind::File:
      if (!EndsWithMp3(path)) return Refused(Quoted(path) + " ist weder ein Ordner noch eine MP3-Datei");
      // The tests show this gives "." for a bare name such as "song.mp3", so the program then
      // stays in the current directory.
      folder = platform::FolderOfPath(path);
      break;
    case platform::PathKind::Other:
      return Refused(Quoted(path) + " ist weder ein Ordner noch eine MP3-Datei");
  }
  // The current directory is changed only here, after the path has passed every check. Run is set
  // only once the folder has been entered.
  if (!platform::EnterFolder(folder))
    return Refused("in den Ordner " + Quoted(folder) + " kann nicht gewechselt werden");
  StartOutcome outcome;
  outcome.Run = true;
  return outcome;
}

StartOutcome AskForFolder() {
  // An empty choice means the dialog was cancelled. The default outcome has Run false, exit status
  // 0 and no text, so the program ends quietly.
  const std::string chosen = platform::ChooseFolder();
  if (chosen.empty()) return StartOutcome{};  // cancelled: nothing to do
  // A chosen folder goes through the same checks as one given on the command line.
  return EnterGivenPath(chosen);
}

// Started without a folder where the program itself lies, with no MP3 file
// there: a double-click on the program where it was unpacked, the only way
// a Windows user starts it. Asking for the folder helps more than the
// message that this one holds no MP3 file.
bool StartedBesideItselfWithoutMp3() {
  // Compares the folder, not the spelling: "." matches the program's folder however its path is
  // written.
  if (!platform::IsSameFolder(".", platform::ProgramFolder())) return false;
  platform::Folder here;
  // If the current folder cannot be opened, this gives false and the program simply runs in the
  // current directory.
  return here.OpenCurrent().Ok() && ScanFileList(here, 1).empty();
}

}  // namespace

// Makes one pass over the arguments, in which options and paths may come in any order, and stops
// at the first unknown option or empty argument. Only the last step decides the action.
StartRequest ReadCommandLine(const std::vector<std::string>& arguments) {
  bool help = false;
  bool version = false;
  bool choose = false;
  bool options_ended = false;
  std::vector<std::string> paths;
  for (const std::string& argument : arguments) {
    // Only the first "--" ends the options; a later "--" is taken as a path.
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--help" || argument == "-h") {
        help = true;
      } else if (argument == "--version" || argument == "-V") {
        version = true;
      } else if (argument == "--choose-folder") {
        choose = true;
      } else {
        // Returns at once, so "-x --help" is refused instead of showing help.
        return Refusal("unbekannte Option " + Quoted(argument));
      }
    } else if (argument.empty()) {
      // An empty argument is refused, even after "--".
      return Refusal("ein leerer Pfad");
    } else {
      paths.push_back(argument);
    }
  }
  StartRequest request;
  // Help comes before version, and both come before the count of paths, so "--help a b" still
  // shows the help.
  if (help) {
    request.Action = StartAction::Help;
  } else if (version) {
    request.Action = StartAction::Version;
  } else if (paths.size() > 1) {
    // For example, "a b" gives "… nicht 2 Pfade". "--choose-folder" does not lift this limit.
    return Refusal("nur ein Ordner oder eine MP3-Datei, nicht " + std::to_string(paths.size()) + " Pfade");
  } else {
    request.Action = choose ? StartAction::ChooseFolder : StartAction::Run;
    // With "--choose-folder FOLDER", the folder is kept here and FollowCommandLine enters it
    // without showing the dialog.
    if (!paths.empty()) request.Path = paths.front();
  }
  return request;
}

// Each line ends in a newline. Refused appends this whole text after every refusal reason.
std::string UsageText() {
  return "Aufruf: mp3tidy [ORDNER | DATEI.mp3]\n"
         "        mp3tidy --choose-folder [ORDNER]\n"
         "        mp3tidy --help | --version\n"
         "\n"
         "Räumt die Namen der MP3-Dateien in einem Ordner auf: im angegebenen\n"
         "Ordner, im Ordner der angegebenen MP3-Datei, sonst im aktuellen\n"
         "Verzeichnis. Das Fenster zeigt die Optionen und den neuen Namen der\n"
         "ersten Datei; erst \u201Eok\u201C benennt um.\n"
         "\n"
         "  --choose-folder  ohne ORDNER den Ordner erst in einem Dialog wählen\n"
         "  -h, --help       diese Hilfe zeigen\n"
         "  -V, --version    die Version und die Lizenz zeigen\n"
         "\n"
         "Exit-Status: 0 erledigt, 1 nicht jede Datei bearbeitet oder keine\n"
         "Anzeige, 2 bei einem falschen Aufruf.\n";
}

// The version macros are string literals joined at compile time into two lines: the version, then
// the licence.
std::string VersionText() { return "mp3tidy " MP3TIDY_VERSION "\n" MP3TIDY_LICENCE_LINE "\n"; }

// Help, version and refusals return before any folder is entered, so they leave the current
// directory as it was.
StartOutcome FollowCommandLine(const std::vector<std::string>& arguments) {
  const StartRequest request = ReadCommandLine(arguments);
  switch (request.Action) {
    case StartAction::Help:
      return Shown(UsageText());
    case StartAction::Version:
      return Shown(VersionText());
    case StartAction::Refuse:
      return Refused(request.Reason);
    case StartAction::ChooseFolder:
      if (request.Path.empty()) return AskForFolder();
      return EnterGivenPath(request.Path);
    case StartAction::Run:
      if (request.Path.empty()) {
        // Without a path, the dialog appears only in the program's own folder when it holds no MP3
        // file. Anywhere else the program runs in the current directory without entering anything.
        if (StartedBesideItselfWithoutMp3()) return AskForFolder();
        StartOutcome outcome;
        outcome.Run = true;
        return outcome;
      }
      return EnterGivenPath(request.Path);
  }
  // Every listed case returns, so this quiet outcome is reached only for an Action outside them.
  return StartOutcome{};
}

}  // namespace mp3tidy
