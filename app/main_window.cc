// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/control_ids.h"
#include "app/run_state.h"

namespace mp3tidy {

using platform::ControlKind;

namespace {

// Short aliases keep each row of the control table below on one line.
constexpr ControlKind kFrame = ControlKind::Frame;
constexpr ControlKind kLabel = ControlKind::Label;
constexpr ControlKind kSunken = ControlKind::SunkenLabel;
constexpr ControlKind kSunkenRight = ControlKind::SunkenRightLabel;
constexpr ControlKind kTextBox = ControlKind::TextBox;
constexpr ControlKind kCheck = ControlKind::CheckBox;
constexpr ControlKind kButton = ControlKind::Button;
constexpr ControlKind kImage = ControlKind::Image;
constexpr Callback kNone = Callback::None;

// Ok only sets CommitFlag to 1 and returns 0; the callback itself does nothing else.
int OkCallback() {
  CommitFlag = 1;
  return 0;
}

// Cancel sets the same QuitFlag that MainWindowCallback sets on Destroy, so a cancel and a closed
// window leave the same mark.
int CancelCallback() {
  QuitFlag = 1;
  return 0;
}

}  // namespace

// Both flags start at 0 and are set only by the callbacks in this file; the quit flag is 16 bits
// wide and the commit flag 32.
std::int16_t QuitFlag = 0;
std::int32_t CommitFlag = 0;

// One control per row, as the table reads.
// clang-format off
const std::array<ControlRow, 47> MainWindowControls = {{
    {kFrame, 0, "Status ...", 5, 5, 490, 30, 0, kNone},
    {kLabel, 0, "Datum", 12, 20, 100, 10, 0, kNone},
    // As wide as the room up to "Uhrzeit": a German long date such as
    // "Donnerstag, 30. September 2026" fits (main_window_layout_test).
    {kTextBox, kDateFieldId, nullptr, 125, 19, 110, 12, 0, kNone},
    {kLabel, 0, "Uhrzeit", 235, 20, 50, 10, 0, kNone},
    {kTextBox, kTimeFieldId, "time ...", 265, 19, 90, 12, 0, kNone},
    {kLabel, kFreeSpaceLabelId, nullptr, 365, 20, 45, 10, 0, kNone},
    {kTextBox, kFreeSpaceFieldId, nullptr, 409, 19, 80, 12, 0, kNone},
    {kImage, 0, "ORB", 99, 21, 12, 23, 0, kNone},
    // "vorannstellen" (here and below) is the window's exact text, not a
    // typo to mend.
    {kFrame, 0, "Kategorie vorannstellen ...", 5, 40, 490, 55, 0, kNone},
    {kCheck, 50, "CO  Country", 12, 55, 100, 10, 0, kNone},
    {kCheck, 51, "DD  DDR", 112, 55, 100, 10, 0, kNone},
    {kCheck, 52, "DE  Deutsch allg.", 212, 55, 100, 10, 0, kNone},
    {kCheck, 53, "EN  Englisch allg.", 312, 55, 100, 10, 0, kNone},
    {kCheck, 54, "HB  H\xF6rbuch", 412, 55, 82, 10, 0, kNone},
    {kCheck, 55, "IN  instrumental", 12, 68, 100, 10, 0, kNone},
    {kCheck, 56, "KB  Kinderbuch", 112, 68, 100, 10, 0, kNone},
    {kCheck, 57, "KL  Kinderlieder", 212, 68, 100, 10, 0, kNone},
    {kCheck, 58, "SO  Soft", 312, 68, 100, 10, 0, kNone},
    {kCheck, 59, "WI  Witze", 412, 68, 82, 10, 0, kNone},
    {kCheck, 60, "XM  Weihnachtslieder", 12, 81, 100, 10, 0, kNone},
    {kCheck, 61, "XX  unbekannt", 112, 81, 100, 10, 0, kNone},
    {kFrame, 0, "\xC4nderungen des Dateinamens ...", 5, 100, 490, 75, 0, kNone},
    {kLabel, 0, "Interpret vorannstellen", 12, 115, 100, 10, 0, kNone},
    {kTextBox, kArtistPrefixBoxId, "", 125, 114, 365, 12, 0, kNone},
    {kLabel, 0, "Zusatz vor der Dateiendung", 12, 130, 100, 10, 0, kNone},
    {kTextBox, kSuffixBoxId, "", 125, 129, 365, 12, 0, kNone},
    {kLabel, 0, "zu l\xF6schende Teilzeichenkette", 12, 145, 100, 10, 0, kNone},
    {kTextBox, kDeleteTextBoxId, "", 125, 144, 365, 12, 0, kNone},
    {kLabel, 0, "Anzahl zu l\xF6schender Zeichen", 12, 160, 100, 10, 0, kNone},
    {kTextBox, kDeleteCountBoxId, "", 125, 159, 365, 12, 0, kNone},
    {kFrame, 0, "Einstellungen ...", 5, 180, 490, 30, 0, kNone},
    {kCheck, kTypeMPBoxId, "Dateityp \xE4ndern in 'MP'", 12, 195, 100, 10, 1, kNone},
    {kCheck, kDeleteTagBoxId, "ID3-Tag l\xF6schen", 112, 195, 70, 10, 1, kNone},
    {kCheck, kSwapBoxId, "Interpret und Titel tauschen", 192, 195, 100, 10, 0, kNone},
    {kFrame, 0, "Vorschau der Dateinamen ...", 5, 215, 490, 45, 0, kNone},
    {kLabel, kOldNameHeadingId, "1. Titel im DIR als Muster alt", 12, 230, 95, 10, 0, kNone},
    {kTextBox, kOldNameFieldId, "", 125, 229, 365, 12, 0, kNone},
    {kLabel, kNewNameHeadingId, "1. Titel im DIR als Muster neu", 12, 245, 95, 10, 0, kNone},
    {kTextBox, kNewNameFieldId, "", 125, 244, 365, 12, 0, kNone},
    {kImage, kTagStatusImageId, "", 109, 244, 0, 0, 0, kNone},
    {kSunken, kProgressBarId, " Fortschrittsindikator", 5, 268, 459, 11, 0, kNone},
    {kSunkenRight, kPercentTextId, "0 % ", 467, 268, 28, 11, 0, kNone},
    {kSunken, kFilesTotalTextId, " Dateien insgesamt: ...", 5, 287, 105, 11, 0, kNone},
    {kSunken, kFilesProcessedTextId, " Dateien bearbeitet: ...", 115, 287, 105, 11, 0, kNone},
    // Wide enough for a five-digit count.
    {kSunken, kTagsDeletedTextId, " Dateien ID3-Tag gel\xF6scht: ...", 225, 287, 115, 11, 0, kNone},
    {kButton, kCancelButtonId, "Abbruch", 350, 286, 70, 14, 0, Callback::Cancel},
    {kButton, kOkButtonId, "ok", 425, 286, 70, 14, 0, Callback::Ok},
}};
// clang-format on

void CreateMainWindow(const Text& caption, const Text& date_text, const Text& drive_root, const Text& free_space_text) {
  // The frame is created before any control, sized in the dialog units from main_window.h: 500 by
  // 305.
  platform::CreateDialogFrame(caption, kWindowWidthDu, kWindowHeightDu);
  // Controls are added in table order, which is both the creation and the tab order; the layout
  // test finds each control by its index in this table, so reordering rows changes both.
  for (const ControlRow& row : MainWindowControls) {
    // A row's own text is used if it has one; only the three rows with a null text take theirs
    // from the arguments, chosen by id. Any other row with a null text would get an empty text.
    Text text;
    if (row.Text != nullptr)
      text = row.Text;
    else if (row.Id == kDateFieldId)
      text = date_text;
    else if (row.Id == kFreeSpaceLabelId)
      text = "Frei auf " + drive_root;
    else if (row.Id == kFreeSpaceFieldId)
      text = free_space_text;
    // Rows marked None get no callback; only the Ok and Cancel buttons get one.
    platform::CommandCallback callback = nullptr;
    if (row.Command == Callback::Ok) callback = OkCallback;
    if (row.Command == Callback::Cancel) callback = CancelCallback;
    platform::AddControl(row.Kind, row.Id, text, row.X, row.Y, row.W, row.H, callback);
    // Only check boxes take InitialCheck: the 'MP' type box and the ID3 tag box start checked with
    // 1, and every other box starts unchecked.
    if (row.Kind == platform::ControlKind::CheckBox) platform::SetCheck(row.Id, row.InitialCheck);
  }
}

// Only a Destroy message matters here, and it sets QuitFlag as Cancel does; every message returns
// 0.
int MainWindowCallback(platform::WindowMessage message) {
  if (message == platform::WindowMessage::Destroy) QuitFlag = 1;
  return 0;
}

}  // namespace mp3tidy
