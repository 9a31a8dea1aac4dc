/*
 * Gives the sound triggers their checkpoint handling and their way of sending themselves events.
 * SaveState writes the command, the state's place and the class's own values, and ReadCheckpoint
 * must read the last two in that same order. A restore arrives as an event that is caught before
 * the state tables, so it works even in a final state.
 */
#include "script/presentation/SoundTriggerBase.h"

#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/StateCheckpoint.h"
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
  WriteStatePlace(States(), GetState());
  SerializeOwnValues();
}

void SoundTriggerBase::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The state comes back without callbacks; a place outside the table (a damaged
// checkpoint) keeps the state the level gave.
void SoundTriggerBase::ReadCheckpoint() {
  const State* state = ReadStatePlace(States());
  // Read even when the state's place was invalid, so that the data after it in the checkpoint
  // still lines up.
  SerializeOwnValues();
  if (state != nullptr) SetState(state);
  OnRestored();
}
