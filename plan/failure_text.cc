#include "plan/failure_text.h"

#include <string>

namespace mp3tidy {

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
      return "besch\xE4" "digt";
    case ErrorKind::Other:
      break;
  }
  Text text = "Systemfehler " + std::to_string(status.Code);
  if (status.Call != nullptr && status.Call[0] != 0) text += std::string(" (") + status.Call + ")";
  return text;
}

}  // namespace mp3tidy
