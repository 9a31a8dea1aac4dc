#pragma once
// A mode played in zones of the level (capture the flag's bases, the hills, the
// single-flag modes' drop zones, the scavenger hunt's home point): its placed object
// waits (Inactive) for the level start to find its level data, then (Ready) hears the
// zones' triggers tell of players entering (Activate) and leaving (Deactivate). Main
// thread.

#include "script/objectives/PlacedMode.h"

class IAvatarContext;
class TriggerObject;

class ZoneMode : public PlacedMode {
 public:
  static const State s_state_Inactive;
  static const State s_state_Ready;

  using PlacedMode::PlacedMode;

  // The level start: the mode's level data found.
  virtual void Initialize() = 0;

 protected:
  // A player entered or left a zone: the trigger that sent the message and the avatar
  // it carries, either of them null when the message names none.
  virtual void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) = 0;
  virtual void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) = 0;

  // The steps of the two states, for a mode whose states hear more messages.
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);

 private:
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
};
