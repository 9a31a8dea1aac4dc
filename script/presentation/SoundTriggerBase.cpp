#include "script/presentation/SoundTriggerBase.h"

#include <algorithm>

#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "scriptobjects/ScriptMessages.h"

SoundTriggerBase::~SoundTriggerBase() { EventReceivers::Remove(*this); }

void SoundTriggerBase::HandToSelf(uint32_t id) {
  SimpleEvent event(id);
  LeanStateMachine::HandleEventOrMessage(event);
}

bool SoundTriggerBase::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) {
    ReadCheckpoint();
    return true;
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

void SoundTriggerBase::SaveState() {
  Command command{ClassId(), GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  const std::span<const State* const> states = States();
  const auto found = std::find(states.begin(), states.end(), GetState());
  int state = found != states.end() ? static_cast<int>(found - states.begin()) : -1;
  g_GameSettings.SerializeValue(state, 32);
  SerializeOwnValues();
}

void SoundTriggerBase::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The state comes back without callbacks; a place outside the table (a damaged
// checkpoint) keeps the state the level gave.
void SoundTriggerBase::ReadCheckpoint() {
  int state = -1;
  g_GameSettings.SerializeValue(state, 32);
  SerializeOwnValues();
  const std::span<const State* const> states = States();
  if (state >= 0 && static_cast<size_t>(state) < states.size()) SetState(states[static_cast<size_t>(state)]);
  OnRestored();
}
