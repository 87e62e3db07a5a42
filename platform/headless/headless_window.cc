// SPDX-License-Identifier: MIT
#include "platform/headless/headless_window.h"

#include <deque>
#include <utility>

namespace headless {
namespace {

struct HeadlessControl {
  ControlState State;
  platform::CommandCallback Callback = nullptr;
};

struct ScriptEntry {
  Trigger When;
  Action What;
  int WritesSeen = 0;  // of a Write trigger: matching writes since it was scheduled
};

struct Session {
  bool Created = false;
  bool Exists = false;
  bool Shown = false;
  bool ClosedByProgram = false;
  std::string Caption;
  platform::WindowCallback WindowCallback = nullptr;
  std::vector<HeadlessControl> Controls;
  // Refilled by Controls() on each call, so a reference or pointer taken from it holds only until
  // the next Controls() or FindControl().
  std::vector<ControlState> Snapshot;
  int Pumps = 0;
  int NonSleepingPumps = 0;         // those of PumpPending
  std::vector<ScriptEntry> Script;  // in the order scheduled
  // Actions already due, taken one per pump from the front.
  std::deque<Action> Pending;
  std::vector<TextWrite> Writes;
  std::vector<TakenAction> Taken;
  std::vector<ErrorBox> Errors;
  std::vector<std::pair<int, std::string>> Images;
  std::vector<Rest> Rests;
};

// All state of the fake window lives in this one static, which is how Reset can drop everything by
// assigning a fresh Session.
Session& S() {
  static Session session;
  return session;
}

// Once the window is destroyed, this yields nullptr, so later writes, reads and scripted actions
// aimed at a control do nothing; id 0 never matches, and with duplicate ids the first control
// added wins.
HeadlessControl* Find(int id) {
  if (!S().Exists || id == 0) return nullptr;
  for (HeadlessControl& c : S().Controls)
    if (c.State.Id == id) return &c;
  return nullptr;
}

void Command(int id) {
  HeadlessControl* control = Find(id);
  if (control != nullptr && control->Callback != nullptr) control->Callback();
}

// Guarded by Exists so the window callback gets Destroy only once, whether the program or a
// scripted Close ends the window.
void Destroy() {
  if (!S().Exists) return;
  S().Exists = false;
  if (S().WindowCallback != nullptr) S().WindowCallback(platform::WindowMessage::Destroy);
}

// An action that finds no window is dropped without a record; a taken one is stamped with the
// current pump count, the pump that takes it. Type and Toggle change the state without a callback
// and without counting as a write.
void Apply(const Action& action) {
  if (!S().Exists) return;
  S().Taken.push_back({action.Kind, action.Id, S().Pumps});
  switch (action.Kind) {
    case ActionKind::Type:
      if (HeadlessControl* c = Find(action.Id); c && c->State.Kind == platform::ControlKind::TextBox)
        c->State.Text = action.Text;
      break;
    case ActionKind::Toggle:
      if (HeadlessControl* c = Find(action.Id); c && c->State.Kind == platform::ControlKind::CheckBox)
        c->State.Check = c->State.Check == 1 ? 0 : 1;
      break;
    case ActionKind::Click:
      Command(action.Id);
      break;
    case ActionKind::Enter:
      Command(platform::kConfirmCommandId);
      break;
    case ActionKind::Escape:
      Command(platform::kCancelCommandId);
      break;
    case ActionKind::Close:
      Destroy();
      break;
  }
}

// Moves the actions whose event this is to the queue, in the order they were
// scheduled.
template <typename IsDue>
void MakeDue(IsDue is_due) {
  std::vector<ScriptEntry>& script = S().Script;
  // Erasing as it goes keeps the remaining entries, and the queued ones, in the order they were
  // scheduled.
  for (auto it = script.begin(); it != script.end();) {
    if (is_due(*it)) {
      S().Pending.push_back(it->What);
      it = script.erase(it);
    } else {
      ++it;
    }
  }
}

// One pump, after its count has gone up: what falls due now, then at most
// one waiting action.
void Pump(bool sleeping) {
  const int pump = S().Pumps;
  MakeDue([&](const ScriptEntry& e) {
    // AfterPumps(n) stores Count n, so the action falls due in pump n + 1: ScheduleAt(3) stores 2,
    // and pump 3 is the first with 3 > 2.
    if (e.When.On == Trigger::Event::Pump) return pump > e.When.Count;
    return e.When.On == Trigger::Event::NonSleepingPump && !sleeping;
  });
  // Only one action is applied per pump even when several fell due; the rest wait for later pumps.
  if (S().Pending.empty()) return;
  const Action action = S().Pending.front();
  S().Pending.pop_front();
  Apply(action);
}

// Reached only through SetControlText after Find succeeded, so writes to a gone window are neither
// recorded nor counted. Actions made due here are applied in the next pump, not now.
void NoteWrite(int id, const std::string& text) {
  S().Writes.push_back({id, text, S().Pumps});
  MakeDue([&](ScriptEntry& e) {
    if (e.When.On != Trigger::Event::Write || e.When.Id != id) return false;
    if (e.When.Text.has_value() && *e.When.Text != text) return false;
    // WritesSeen rises only on matching writes: for NthWrite(id, 2), the first match makes it 1,
    // the second makes it 2 and the action due.
    return ++e.WritesSeen >= e.When.Count;
  });
}

}  // namespace

void Reset() { S() = Session(); }

void ScheduleWhen(const Trigger& trigger, const Action& action) { S().Script.push_back({trigger, action}); }

void ScheduleAt(int pump, const Action& action) { ScheduleWhen(Trigger::AfterPumps(pump - 1), action); }

int PumpCount() { return S().Pumps; }
int NonSleepingPumpCount() { return S().NonSleepingPumps; }
bool WindowExists() { return S().Exists; }
bool WindowShown() { return S().Shown; }
bool ClosedByProgram() { return S().ClosedByProgram; }
std::string Caption() { return S().Caption; }
const std::vector<TextWrite>& TextWrites() { return S().Writes; }
const std::vector<TakenAction>& TakenActions() { return S().Taken; }
const std::vector<ErrorBox>& ErrorBoxes() { return S().Errors; }
const std::vector<std::pair<int, std::string>>& ImageWrites() { return S().Images; }
const std::vector<Rest>& Rests() { return S().Rests; }

std::vector<std::string> TextsWrittenTo(int id) {
  std::vector<std::string> texts;
  for (const TextWrite& w : S().Writes)
    if (w.Id == id) texts.push_back(w.Text);
  return texts;
}

// Copies each control's state, so callers see values, not the live controls; it does not check
// Exists, so controls stay visible after the window is gone.
const std::vector<ControlState>& Controls() {
  S().Snapshot.clear();
  for (const HeadlessControl& c : S().Controls) S().Snapshot.push_back(c.State);
  return S().Snapshot;
}

const ControlState* FindControl(int id) {
  for (const ControlState& c : Controls())
    if (c.Id == id) return &c;
  return nullptr;
}

}  // namespace headless

namespace platform {

using headless::S;

// The size is ignored; creating a frame makes the window exist, which every later call needs.
void CreateDialogFrame(const std::string& caption, int, int) {
  S().Created = true;
  S().Exists = true;
  S().Caption = caption;
}

void AddControl(
    ControlKind kind, int id, const std::string& text, int x, int y, int w, int h, CommandCallback callback) {
  if (!S().Exists) return;
  headless::HeadlessControl c;
  // An Image control starts with its text as its image name; the check starts at 0.
  c.State = {kind, id, text, x, y, w, h, 0, kind == ControlKind::Image ? text : std::string()};
  c.Callback = callback;
  S().Controls.push_back(c);
}

// Without a frame this does nothing, and the callback is never stored.
void ShowMainWindow(WindowCallback callback) {
  if (!S().Exists) return;
  S().Shown = true;
  S().WindowCallback = callback;
}

void PumpOnce() {
  ++S().Pumps;
  headless::Pump(/*sleeping=*/true);
}

// The headless window never sleeps; the two kinds of pump are told apart
// only in the records and the script.
void PumpPending() {
  ++S().Pumps;
  ++S().NonSleepingPumps;
  headless::Pump(/*sleeping=*/false);
}

// Nothing happens without a pump here, so waiting would change nothing.
void WaitForWindowEvent(int milliseconds) { S().Rests.push_back({S().Pumps, milliseconds}); }

void SetControlText(int id, const std::string& text) {
  if (headless::HeadlessControl* c = headless::Find(id)) {
    c->State.Text = text;
    headless::NoteWrite(id, text);
  }
}

std::string GetControlText(int id) {
  const headless::HeadlessControl* c = headless::Find(id);
  return c != nullptr ? c->State.Text : std::string();
}

int GetCheck(int id) {
  const headless::HeadlessControl* c = headless::Find(id);
  return c != nullptr && c->State.Kind == ControlKind::CheckBox ? c->State.Check : 0;
}

void SetCheck(int id, int state) {
  if (headless::HeadlessControl* c = headless::Find(id); c && c->State.Kind == ControlKind::CheckBox)
    c->State.Check = state == 1 ? 1 : 0;
}

void SetControlImage(int id, const std::string& name) {
  if (headless::HeadlessControl* c = headless::Find(id)) {
    c->State.Image = name;
    // Recorded only when the control exists, like text writes.
    S().Images.emplace_back(id, name);
  }
}

void CloseMainWindow() {
  if (!S().Exists) return;
  // Set before Destroy, so the flag is already true when the callback gets the Destroy message.
  S().ClosedByProgram = true;
  headless::Destroy();
}

// Recorded even when no window exists.
void ShowError(const std::string& text, const std::string& caption) { S().Errors.push_back({text, caption}); }

}  // namespace platform
