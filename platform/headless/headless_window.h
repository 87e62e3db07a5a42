// A window without a screen, for tests of the driver: controls are kept by
// id, user actions fire from a script at given pumps, and every text the
// program writes is recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace headless {

enum class ActionKind {
  Type,    // replace the text of text box `id` with `text`, as a user would type it
  Toggle,  // click check box `id`
  Click,   // click button `id`
  Enter,   // the Enter key: the confirm command
  Escape,  // the Escape key: the cancel command
  Close,   // the window manager's close command
};

struct Action {
  ActionKind kind;
  int id = 0;
  std::string text;
};

struct TextWrite {
  int id;
  std::string text;
  int pump;  // pumps done before the write
};

struct ErrorBox {
  std::string text;
  std::string caption;
};

struct ControlState {
  platform::ControlKind kind;
  int id;
  std::string text;
  int x, y, w, h;
  int check;
  std::string image;
};

// Forgets the window, the script and the records.
void Reset();

// The action becomes pending at the given pump (1 = the first PumpOnce).
// Each PumpOnce handles at most one pending action, oldest first, so actions
// wait in the queue like key presses do.
void ScheduleAt(int pump, const Action& action);

int PumpCount();
// Of those, the pumps made with PumpPending, which never sleeps.
int NonSleepingPumpCount();
bool WindowExists();
bool WindowShown();
bool ClosedByProgram();
std::string Caption();
const std::vector<TextWrite>& TextWrites();
std::vector<std::string> TextsWrittenTo(int id);
const std::vector<ErrorBox>& ErrorBoxes();
const std::vector<std::pair<int, std::string>>& ImageWrites();
// The controls in creation order, as they stand now (kept after destruction).
const std::vector<ControlState>& Controls();
const ControlState* FindControl(int id);

}  // namespace headless
