// SPDX-License-Identifier: MIT
#include "plan/failure_text.h"

#include <string>

namespace mp3tidy {

// Each known kind maps to a fixed German phrase whose \x escapes are Windows-1252 bytes.
Text FailureText(const platform::Status& status) {
  using platform::ErrorKind;
  switch (status.Kind) {
    case ErrorKind::None:
      return "kein Fehler";
    case ErrorKind::NotFound:
      return "nicht mehr vorhanden";
    case ErrorKind::Exists:
      return "der Name ist schon vergeben";
    case ErrorKind::AccessDenied:
      return "Zugriff verweigert";
    case ErrorKind::ReadOnly:
      return "schreibgesch\xFCtzt";
    case ErrorKind::NoSpace:
      return "Datentr\xE4ger voll";
    case ErrorKind::InUse:
      return "von einem anderen Programm benutzt";
    case ErrorKind::NameTooLong:
      return "Name zu lang f\xFCr das Dateisystem";
    case ErrorKind::NotSupported:
      return "vom Dateisystem nicht unterst\xFCtzt";
    case ErrorKind::IoError:
      return "Ein-/Ausgabefehler des Datentr\xE4gers";
    case ErrorKind::Changed:
      return "inzwischen ver\xE4ndert, verschoben oder ersetzt";
    case ErrorKind::Unreadable:
      return "nicht lesbar";
    case ErrorKind::NotOwn:
      return "geh\xF6rt nicht dem Benutzer oder ist f\xFCr andere beschreibbar";
    case ErrorKind::Damaged:
      // The literal is split because a hex escape runs on over hex digits, and "d" is one: written
      // as one string, \xE4 would swallow it.
      return "besch\xE4"
             "digt";
    // Other, and any value the cases do not name, falls through to the generic text below.
    case ErrorKind::Other:
      break;
  }
  // For example, Code 5 with Call "open" gives "Systemfehler 5 (open)"; a null or empty Call
  // leaves just "Systemfehler 5".
  Text text = "Systemfehler " + std::to_string(status.Code);
  if (status.Call != nullptr && status.Call[0] != 0) text += std::string(" (") + status.Call + ")";
  return text;
}

Text RefusalText(const PlannedChange& change) {
  // A change that is not refused gives empty text.
  if (change.Action != PlanAction::Refused) return {};
  // The name-specific reasons open with "alter" or "neuer", so the user knows which of the two
  // names failed.
  const Text which = change.OldNameAtFault ? "alter" : "neuer";
  switch (change.Reason) {
    case RefusalReason::NameTakenByOtherFile:
      return "eine andere Datei hat schon den neuen Namen";
    case RefusalReason::NameTakenByEarlierFile:
      return "eine fr\xFChere Datei dieses Laufs bekommt den neuen Namen";
    case RefusalReason::NameTooLong:
      return which + " Name l\xE4nger als 127 Zeichen";
    case RefusalReason::NameTooLongForDisk:
      return which + " Name l\xE4nger, als das Dateisystem erlaubt";
    case RefusalReason::InvalidName: {
      // Read as unsigned so that bytes of 0x80 and up are shown as the character itself; only
      // bytes below 0x20 are shown by number, a tab as "Steuerzeichen 9", and zero means no single
      // character was found.
      const auto bad = static_cast<unsigned char>(change.BadCharacter);
      if (bad >= 0x20) return which + " Name mit unzul\xE4ssigem Zeichen \"" + change.BadCharacter + "\"";
      if (bad != 0) return which + " Name mit Steuerzeichen " + std::to_string(bad);
      return which + " Name f\xFCr dieses System unzul\xE4ssig";
    }
    case RefusalReason::NotReadable:
      // A Changed failure, or none at all, gives just the bare text.
      if (!change.Failure.Ok() && change.Failure.Kind != platform::ErrorKind::Changed)
        return "Datei nicht lesbar: " + FailureText(change.Failure);
      return "Datei nicht lesbar";
    case RefusalReason::FolderNotWritable:
      // Only ReadOnly reads as "Ordner schreibgeschützt"; every other failure reads as missing
      // write rights.
      return change.Failure.Kind == platform::ErrorKind::ReadOnly ? "Ordner schreibgesch\xFCtzt"
                                                                  : "keine Schreibrechte im Ordner";
    case RefusalReason::None:
      break;
  }
  return {};
}

}  // namespace mp3tidy
