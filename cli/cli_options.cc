// SPDX-License-Identifier: MIT
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include "mp3tidy_version.h"
#include "text/cp1252.h"

namespace mp3tidy {
namespace {

// Converts an option text to Windows-1252, refusing what the code page
// cannot hold rather than putting "?" in its place.
bool ToCp1252(const std::string& utf8, Text* text) {
  *text = mp3tidy::Utf8ToCp1252(utf8);
  // The round trip is the test: if any character of the input cannot be held in Windows-1252,
  // converting back no longer gives the same bytes, so the option is refused instead of passed on
  // altered.
  return mp3tidy::Cp1252ToUtf8(*text) == utf8;
}

// "CO, DD, ...": the codes as they are typed.
std::string KnownCategoryCodes() {
  std::string list;
  for (const char* code : CategoryCodes) {
    if (!list.empty()) list += ", ";
    // Only the first two characters of each table entry are shown, the part that is typed. An
    // entry with trailing padding still appears as two letters, so entries "CO" and "DD" give "CO,
    // DD".
    list += Text(code).substr(0, 2);
  }
  return list;
}

// The code of a category box from what was typed: "EN", "en" or "EN  ".
bool CategoryCodeOf(const std::string& given, Text* code) {
  std::string letters = given;
  while (!letters.empty() && letters.back() == ' ') letters.pop_back();
  // After trailing spaces are dropped, exactly two characters must remain, so "E" and "ENG" fail
  // here before any table lookup.
  if (letters.size() != 2) return false;
  // Only ASCII letters are raised to upper case, so "en" becomes "EN", while other bytes stay as
  // they are and cannot match.
  for (char& c : letters)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* candidate : CategoryCodes) {
    if (Text(candidate).substr(0, 2) == letters) {
      *code = candidate;
      return true;
    }
  }
  return false;
}

// The parser's messages are English: each kind of error is said in German,
// with the option it names where the parser tells it.
std::string GermanParseError(const CLI::ParseError& error, const std::vector<std::string>& arguments) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following arguments were not expected: a b": the arguments as given.
    const std::size_t colon = what.find(':');
    // Only the text after the first colon is kept, which is the list of unexpected arguments.
    // Without a colon, the German prefix stands alone.
    return "Unbekannte Option oder überzähliges Argument:" +
           (colon == std::string::npos ? std::string() : what.substr(colon + 1));
  }
  // The option a message is about: the first of the arguments it names.
  std::string option;
  for (const std::string& argument : arguments) {
    // A lone "-" is skipped. For "--artist=x" only "--artist" is searched for in the message,
    // because the parser names the option without its value.
    if (argument.size() > 1 && argument[0] == '-' &&
        what.find(argument.substr(0, argument.find('='))) != std::string::npos) {
      option = argument.substr(0, argument.find('='));
      break;
    }
  }
  const std::string which = option.empty() ? "Eine Option" : "Die Option " + option;
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // Too few and too many values are both reported as an argument mismatch, so the English
    // wording is what tells them apart.
    if (what.find("missing") != std::string::npos || what.find("received 0") != std::string::npos)
      return which + " braucht einen Wert";
    return which + " hat zu viele Werte (jede Option gilt einmal, mit einem Wert; --undo nimmt höchstens ein Journal)";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
    return which + " hat einen ungültigen Wert";
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr)
    return which + " ist mit einer anderen angegebenen Option nicht zugleich möglich";
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
      dynamic_cast<const CLI::RequiresError*>(&error) != nullptr)
    return which + " fehlt oder braucht eine weitere Option";
  // This is for every parse error not matched above, whatever its kind.
  return "Ungültiger Aufruf; Hilfe mit --help";
}

}  // namespace

CliOptions ReadCliOptions(const std::vector<std::string>& arguments) {
  CliOptions options;
  options.Arguments = arguments;
  options.Rename.TypeMP = 1;
  options.Rename.DeleteTag = 0;

  CLI::App app{"mp3tidy-cli"};
  // With no arguments, this removes the parser's built-in help flag, which lets -h, --help and
  // --hilfe be an ordinary flag read below.
  app.set_help_flag();  // the help is German and our own
  // With this off, an argument such as "/music" stays a folder instead of being taken for an
  // option.
  app.allow_windows_style_options(false);
  bool help = false, version = false, no_mp = false, swap = false, copy = false, no_progress = false, progress = false,
       journals = false;
  std::string category, artist, suffix, delete_text, delete_count;
  std::vector<std::string> undo;
  app.add_flag("-h,--help,--hilfe", help);
  app.add_flag("-V,--version", version);
  app.add_option("-c,--category,--kategorie", category);
  app.add_option("-a,--artist,--interpret", artist);
  app.add_option("-s,--suffix", suffix);
  app.add_option("-d,--delete,--loeschen", delete_text);
  app.add_option("-n,--delete-count,--anzahl-loeschen", delete_count);
  app.add_flag("--no-mp,--kein-mp", no_mp);
  app.add_flag("--swap,--tauschen", swap);
  app.add_flag("-t,--copy-without-tags,--ohne-tags", copy);
  app.add_flag("--apply,--ausfuehren", options.Apply);
  app.add_flag("--json", options.Json);
  app.add_flag("-r,--recursive,--rekursiv", options.Recursive);
  app.add_flag("--cross-filesystems", options.CrossFilesystems);
  app.add_flag("--no-progress", no_progress);
  app.add_flag("--progress", progress);
  app.add_flag("--journals,--journale", journals);
  app.add_option("--journal", options.Journal);
  // --undo may come with or without a journal. Its count, not the vector, tells whether it was
  // given, since an --undo with no value leaves the vector empty.
  CLI::Option* undo_option = app.add_option("--undo,--rueckgaengig", undo)->expected(0, 1);
  app.add_option("folders", options.Folders);

  // The vector form of CLI11's parse takes the arguments in reverse order, last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    options.Action = CliAction::Usage;
    // The arguments are passed in their given order, so the option named in the message is the
    // first one typed.
    options.Error = GermanParseError(error, arguments);
    return options;
  }
  // The lambda returns a copy of options with the action set to Usage. Each refusal below returns
  // at its first failed check.
  const auto refuse = [&](const std::string& message) {
    options.Action = CliAction::Usage;
    options.Error = message;
    return options;
  };
  // Help and version are answered before any value is checked, so "--help -c ZZ" still shows the
  // help.
  if (help) {
    options.Action = CliAction::Help;
    return options;
  }
  if (version) {
    options.Action = CliAction::Version;
    return options;
  }
  // An empty string means -c was not given. An empty value typed on purpose is treated the same
  // way.
  if (!category.empty() && !CategoryCodeOf(category, &options.Rename.CategoryCode))
    return refuse("Unbekannter Kategorie-Code \"" + category + "\": erlaubt sind " + KnownCategoryCodes());
  const struct {
    const char* Option;
    const std::string* Given;
    Text* Target;
  } texts[] = {{"--artist", &artist, &options.Rename.ArtistPrefix},
               {"--suffix", &suffix, &options.Rename.Suffix},
               {"--delete", &delete_text, &options.Rename.DeleteText},
               {"--delete-count", &delete_count, &options.Rename.DeleteCount}};
  // The texts are checked in table order, and the first one that fails is the one named. An empty
  // text converts to empty and passes.
  for (const auto& text : texts)
    if (!ToCp1252(*text.Given, text.Target))
      return refuse(std::string("Der Text von ") + text.Option +
                    " enthält ein Zeichen, das in Dateinamen nicht vorkommen kann (nur Windows-1252)");
  options.Rename.TypeMP = no_mp ? 0 : 1;
  options.Rename.SwapArtistTitle = swap ? 1 : 0;
  options.Rename.DeleteTag = copy ? 1 : 0;
  // Giving both flags is refused. Otherwise --progress gives Always, --no-progress gives Never,
  // and neither gives Auto.
  if (progress && no_progress) return refuse("--progress und --no-progress schließen sich aus");
  options.Progress = progress      ? CliOptions::ProgressChoice::Always
                     : no_progress ? CliOptions::ProgressChoice::Never
                                   : CliOptions::ProgressChoice::Auto;
  // Options that shape a run mean nothing to undo or to the list of
  // journals: given there, they are a mistake, not something to ignore.
  const auto run_options = [&] {
    // The list is built in a fixed order, whatever order was typed. For example, -c and --swap
    // give "--category, --swap". --json, --apply and the progress flags are not on it.
    std::vector<std::string> given;
    if (!category.empty()) given.push_back("--category");
    if (!artist.empty()) given.push_back("--artist");
    if (!suffix.empty()) given.push_back("--suffix");
    if (!delete_text.empty()) given.push_back("--delete");
    if (!delete_count.empty()) given.push_back("--delete-count");
    if (no_mp) given.push_back("--no-mp");
    if (swap) given.push_back("--swap");
    if (copy) given.push_back("--copy-without-tags");
    if (options.Recursive) given.push_back("--recursive");
    if (options.CrossFilesystems) given.push_back("--cross-filesystems");
    std::string list;
    for (const std::string& option : given) list += (list.empty() ? "" : ", ") + option;
    return list;
  };
  if (journals) {
    // --journals is checked before --undo, so giving both gets this message rather than an undo
    // error.
    if (undo_option->count() > 0) return refuse("--journals und --undo schließen sich aus");
    if (options.Apply || !options.Journal.empty() || !options.Folders.empty() || !run_options().empty())
      return refuse("--journals nimmt keine weiteren Optionen");
    options.Action = CliAction::Journals;
    return options;
  }
  if (undo_option->count() > 0) {
    // The action is set before the checks below; any refusal replaces it with Usage. When --undo
    // has no value, UndoJournal stays empty.
    options.Action = CliAction::Undo;
    if (!undo.empty()) options.UndoJournal = undo.front();
    if (!options.Folders.empty()) return refuse("--undo nimmt keine Ordner, nur ein Journal");
    if (!options.Journal.empty()) return refuse("--undo und --journal schließen sich aus");
    if (const std::string given = run_options(); !given.empty())
      return refuse("--undo nimmt keine Optionen eines Laufs (" + given + "): es nimmt das Journal zurück, wie es ist");
  }
  // For undo, a given --journal was already refused, so this check only matters for a planning
  // run.
  if (options.Journal.size() > 0 && !options.Apply) return refuse("--journal gilt nur mit --apply");
  // This also runs for Undo, whose folder list is known to be empty at this point, so it returns
  // with "." as its only folder.
  if (options.Folders.empty()) options.Folders.push_back(".");
  return options;
}

std::string CliHelpText() {
  // The exit statuses in this text match kCliExitDone, kCliExitSomeRefused and kCliExitUsage,
  // which are 0, 1 and 2. The category list here must be kept in step with CategoryCodes by hand.
  return "Aufruf: mp3tidy-cli [OPTIONEN] [ORDNER...]\n"
         "       mp3tidy-cli --undo [JOURNAL] [--apply]\n"
         "\n"
         "Zeigt für jede MP3-Datei der Ordner (ohne Angabe: der aktuelle Ordner) den\n"
         "neuen Namen und was mit ihr geschieht, nach denselben Regeln wie das Fenster\n"
         "von mp3tidy. Ohne --apply wird nichts verändert (Probelauf).\n"
         "\n"
         "Optionen wie im Fenster:\n"
         "  -c, --category CODE      Kategorie voranstellen: CO, DD, DE, EN, HB, IN, KB,\n"
         "                           KL, SO, WI, XM oder XX\n"
         "  -a, --artist TEXT        Interpret voranstellen\n"
         "  -s, --suffix TEXT        Text vor der Endung einfügen\n"
         "  -d, --delete TEXT        Text überall löschen\n"
         "  -n, --delete-count TEXT  so viele Zeichen am Anfang löschen\n"
         "      --no-mp              Dateityp nicht in \"MP\" ändern\n"
         "      --swap               Interpret und Titel tauschen\n"
         "  -t, --copy-without-tags  statt umzubenennen eine Kopie ohne Tags anlegen\n"
         "\n"
         "Ablauf und Ausgabe:\n"
         "      --apply              die Änderungen ausführen (mit Journal)\n"
         "      --journal DATEI      das Journal in DATEI schreiben\n"
         "      --undo [JOURNAL]     ein Journal rückgängig machen (ohne Angabe: das\n"
         "                           letzte noch nicht zurückgenommene); ohne --apply\n"
         "                           nur zeigen, was geschähe\n"
         "      --journals           die Journale zeigen: Datum, Ordner, Änderungen,\n"
         "                           ob zurückgenommen\n"
         "  -r, --recursive          auch alle Unterordner, jeden für sich\n"
         "      --cross-filesystems  dabei auch in andere Dateisysteme wechseln\n"
         "      --json               eine JSON-Zeile je Datei\n"
         "      --progress           den Fortschritt immer zeigen (auf der Fehlerausgabe)\n"
         "      --no-progress        keinen Fortschrittsbalken zeigen\n"
         "  -h, --help               diese Hilfe\n"
         "  -V, --version            die Version\n"
         "\n"
         "Exit-Status: 0 alles ausführbar bzw. ausgeführt, 1 mindestens eine Datei\n"
         "abgelehnt oder fehlgeschlagen, 2 Aufruffehler.\n";
}

std::string CliVersionText() {
  // The version line and the licence line are each ended by a newline.
  return std::string("mp3tidy-cli ") + MP3TIDY_VERSION + "\n" + MP3TIDY_LICENCE_LINE + "\n";
}

}  // namespace mp3tidy
