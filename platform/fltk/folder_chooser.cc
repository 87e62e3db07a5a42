// SPDX-License-Identifier: MIT
// The folder dialog of the Linux program: FLTK's native chooser (the GTK
// dialog where GTK is there, FLTK's own file chooser otherwise).
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <unistd.h>

#include "platform/fltk/display.h"
#include "platform/start.h"

namespace platform {

std::string ChooseFolder() {
  // Without an X display the program ends here, before any file is touched.
  fltk_window::OpenDisplayOrExit();
  // FLTK's own chooser in German, where it stands in for the GTK dialog.
  fl_cancel = "Abbrechen";
  Fl_File_Chooser::filename_label = "Ordner:";
  Fl_File_Chooser::show_label = "Zeigen:";
  Fl_File_Chooser::all_files_label = "Alle Dateien (*)";
  Fl_File_Chooser::new_directory_label = "Neuer Ordner:";
  Fl_File_Chooser::new_directory_tooltip = "Einen neuen Ordner anlegen";
  Fl_File_Chooser::favorites_label = "Favoriten";
  Fl_File_Chooser::add_favorites_label = "Zu den Favoriten";
  Fl_File_Chooser::manage_favorites_label = "Favoriten verwalten";
  Fl_File_Chooser::filesystems_label = "Dateisysteme";
  Fl_File_Chooser::hidden_label = "Versteckte Dateien zeigen";
  Fl_File_Chooser::preview_label = "Vorschau";
  Fl_File_Chooser::save_label = "Speichern";
  Fl_File_Chooser::existing_file_label = "Die Datei gibt es schon. Ersetzen?";
  Fl_File_Chooser::custom_filter_label = "Filter eingeben:";
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  chooser.title("mp3tidy: Ordner mit MP3-Dateien wählen");
  // It opens on the folder the program was started in (the home folder,
  // when started from the menu).
  char here[4096];
  if (getcwd(here, sizeof here) != nullptr) chooser.directory(here);
  if (chooser.show() != 0) return {};  // cancelled (1) or failed (-1)
  const char* folder = chooser.filename();
  return folder != nullptr ? std::string(folder) : std::string();
}

}  // namespace platform
