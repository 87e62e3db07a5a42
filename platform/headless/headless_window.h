// SPDX-License-Identifier: MIT
// A window without a screen, for tests of the driver: controls are kept by
// id, user actions fire from a script when something happens in the window
// (a text is written, a kind of pump comes), and every text the program
// writes is recorded.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace headless {

enum class ActionKind {
  Type,    // replace the text of text box `Id` with `Text`, as a user would type it
  Toggle,  // click check box `Id`
  Click,   // click button `Id`
  Enter,   // the Enter key: the confirm command
  Escape,  // the Escape key: the cancel command
  Close,   // the window manager's close command
};

struct Action {
  ActionKind Kind;
  int Id = 0;
  std::string Text;
};

// What makes a scripted action due. A due action waits in a queue, like a key
// press: each pump takes at most one, oldest first. An action due at a pump
// is taken in that pump (when nothing older waits); one due at a write is
// taken in the next pump, which is where a user would see the text.
struct Trigger {
  enum class Event {
    Pump,             // the first pump after `Count` pumps
    NonSleepingPump,  // the first pump made with PumpPending
    Write,            // the `Count`th write to control `Id` (of `Text`, if given)
  };
  Event On = Event::Pump;
  int Id = 0;
  int Count = 0;
  std::optional<std::string> Text;

  // The window's first pump: while it starts up, before the program has
  // shown anything of the folder.
  static Trigger FirstPump() { return AfterPumps(0); }
  // Counted from the start of the run.
  static Trigger AfterPumps(int pumps) { return {Event::Pump, 0, pumps, std::nullopt}; }
  static Trigger FirstNonSleepingPump() { return {Event::NonSleepingPump, 0, 0, std::nullopt}; }
  // Writes are counted from when the action is scheduled; a write to a
  // window that no longer exists is no write.
  static Trigger NthWrite(int id, int n) { return {Event::Write, id, n, std::nullopt}; }
  static Trigger FirstWrite(int id) { return NthWrite(id, 1); }
  static Trigger FirstWriteOf(int id, std::string text) { return {Event::Write, id, 1, std::move(text)}; }
};

struct TextWrite {
  int Id;
  std::string Text;
  int Pump;  // pumps done before the write
};

struct TakenAction {
  ActionKind Kind;
  int Id;
  int Pump;  // the pump that took it (1 = the first)
};

struct ErrorBox {
  std::string Text;
  std::string Caption;
};

struct ControlState {
  platform::ControlKind Kind;
  int Id;
  std::string Text;
  int X, Y, W, H;
  int Check;
  std::string Image;
};

// Forgets the window, the script and the records.
void Reset();

// The action becomes due when the trigger's event happens; actions due at
// the same moment queue in the order they were scheduled. Each fires once.
void ScheduleWhen(const Trigger& trigger, const Action& action);

// The action becomes due at the given pump (1 = the first). For tests whose
// point is the exact pump schedule; others say what the action waits for
// with ScheduleWhen.
void ScheduleAt(int pump, const Action& action);

int PumpCount();
// Of those, the pumps made with PumpPending, which never sleeps.
int NonSleepingPumpCount();

// A wait for a window event (WaitForWindowEvent), which returns at once here.
struct Rest {
  int Pump;          // pumps done before it
  int Milliseconds;  // the longest it would have waited
};
const std::vector<Rest>& Rests();
bool WindowExists();
bool WindowShown();
bool ClosedByProgram();
std::string Caption();
const std::vector<TextWrite>& TextWrites();
std::vector<std::string> TextsWrittenTo(int id);
// The scripted actions taken, in order (an action due when the window has
// gone is dropped, not taken).
const std::vector<TakenAction>& TakenActions();
const std::vector<ErrorBox>& ErrorBoxes();
const std::vector<std::pair<int, std::string>>& ImageWrites();
// The controls in creation order, as they stand now (kept after destruction).
const std::vector<ControlState>& Controls();
const ControlState* FindControl(int id);

}  // namespace headless
