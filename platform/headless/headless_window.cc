#include "platform/headless/headless_window.h"

#include <deque>
#include <map>
#include <utility>

namespace headless {
namespace {

struct HeadlessControl {
  ControlState state;
  platform::CommandCallback callback = nullptr;
};

struct Session {
  bool created = false;
  bool exists = false;
  bool shown = false;
  bool closed_by_program = false;
  std::string caption;
  platform::WindowCallback window_callback = nullptr;
  std::vector<HeadlessControl> controls;
  std::vector<ControlState> snapshot;
  int pumps = 0;
  int non_sleeping_pumps = 0;  // those of PumpPending
  std::multimap<int, Action> script;
  std::deque<Action> pending;
  std::vector<TextWrite> writes;
  std::vector<ErrorBox> errors;
  std::vector<std::pair<int, std::string>> images;
};

Session& S() {
  static Session session;
  return session;
}

HeadlessControl* Find(int id) {
  if (!S().exists || id == 0) return nullptr;
  for (HeadlessControl& c : S().controls)
    if (c.state.id == id) return &c;
  return nullptr;
}

void Command(int id) {
  HeadlessControl* control = Find(id);
  if (control != nullptr && control->callback != nullptr) control->callback();
}

void Destroy() {
  if (!S().exists) return;
  S().exists = false;
  if (S().window_callback != nullptr) S().window_callback(platform::WindowMessage::Destroy);
}

void Apply(const Action& action) {
  if (!S().exists) return;
  switch (action.kind) {
    case ActionKind::Type:
      if (HeadlessControl* c = Find(action.id); c && c->state.kind == platform::ControlKind::TextBox)
        c->state.text = action.text;
      break;
    case ActionKind::Toggle:
      if (HeadlessControl* c = Find(action.id); c && c->state.kind == platform::ControlKind::CheckBox)
        c->state.check = c->state.check == 1 ? 0 : 1;
      break;
    case ActionKind::Click: Command(action.id); break;
    case ActionKind::Enter: Command(platform::kConfirmCommandId); break;
    case ActionKind::Escape: Command(platform::kCancelCommandId); break;
    case ActionKind::Close: Destroy(); break;
  }
}

}  // namespace

void Reset() { S() = Session(); }

void ScheduleAt(int pump, const Action& action) { S().script.emplace(pump, action); }

int PumpCount() { return S().pumps; }
int NonSleepingPumpCount() { return S().non_sleeping_pumps; }
bool WindowExists() { return S().exists; }
bool WindowShown() { return S().shown; }
bool ClosedByProgram() { return S().closed_by_program; }
std::string Caption() { return S().caption; }
const std::vector<TextWrite>& TextWrites() { return S().writes; }
const std::vector<ErrorBox>& ErrorBoxes() { return S().errors; }
const std::vector<std::pair<int, std::string>>& ImageWrites() { return S().images; }

std::vector<std::string> TextsWrittenTo(int id) {
  std::vector<std::string> texts;
  for (const TextWrite& w : S().writes)
    if (w.id == id) texts.push_back(w.text);
  return texts;
}

const std::vector<ControlState>& Controls() {
  S().snapshot.clear();
  for (const HeadlessControl& c : S().controls) S().snapshot.push_back(c.state);
  return S().snapshot;
}

const ControlState* FindControl(int id) {
  for (const ControlState& c : Controls())
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace headless

namespace platform {

using headless::S;

void CreateDialogFrame(const std::string& caption, int, int) {
  S().created = true;
  S().exists = true;
  S().caption = caption;
}

void AddControl(ControlKind kind, int id, const std::string& text, int x, int y, int w, int h,
                CommandCallback callback) {
  if (!S().exists) return;
  headless::HeadlessControl c;
  c.state = {kind, id, text, x, y, w, h, 0, kind == ControlKind::Image ? text : std::string()};
  c.callback = callback;
  S().controls.push_back(c);
}

void ShowMainWindow(WindowCallback callback) {
  if (!S().exists) return;
  S().shown = true;
  S().window_callback = callback;
}

void PumpOnce() {
  const int pump = ++S().pumps;
  for (auto it = S().script.begin(); it != S().script.end() && it->first <= pump;) {
    S().pending.push_back(it->second);
    it = S().script.erase(it);
  }
  if (S().pending.empty()) return;
  const headless::Action action = S().pending.front();
  S().pending.pop_front();
  headless::Apply(action);
}

// The headless window never sleeps; the two kinds of pump are told apart
// only in the records.
void PumpPending() {
  ++S().non_sleeping_pumps;
  PumpOnce();
}

void SetControlText(int id, const std::string& text) {
  if (headless::HeadlessControl* c = headless::Find(id)) {
    c->state.text = text;
    S().writes.push_back({id, text, S().pumps});
  }
}

std::string GetControlText(int id) {
  const headless::HeadlessControl* c = headless::Find(id);
  return c != nullptr ? c->state.text : std::string();
}

int GetCheck(int id) {
  const headless::HeadlessControl* c = headless::Find(id);
  return c != nullptr && c->state.kind == ControlKind::CheckBox ? c->state.check : 0;
}

void SetCheck(int id, int state) {
  if (headless::HeadlessControl* c = headless::Find(id); c && c->state.kind == ControlKind::CheckBox)
    c->state.check = state == 1 ? 1 : 0;
}

void SetControlImage(int id, const std::string& name) {
  if (headless::HeadlessControl* c = headless::Find(id)) {
    c->state.image = name;
    S().images.emplace_back(id, name);
  }
}

void CloseMainWindow() {
  if (!S().exists) return;
  S().closed_by_program = true;
  headless::Destroy();
}

void ShowError(const std::string& text, const std::string& caption) { S().errors.push_back({text, caption}); }

}  // namespace platform
