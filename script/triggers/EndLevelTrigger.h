#pragma once
// The placed trigger that finishes the level (class "EndLevelTrigger"). Armed at once,
// or, when its record says start inactive, by "Activate" (or the arming event), it
// ends the level on the player's first entry or on "EndLevel": it sets the level's
// success bit from its record and the game flow's level-finished flag, and on a
// campaign level starts the end-of-level transition (the blur, the HUD off) and keeps
// the player's pose relative to it for the next level's start. The outer level loop
// sees the flags and leaves the level. Not checkpointed. Main thread only.
//
// States: "AllStates" (the parent of) "Inactive", "Wait" and "EndLevel", and the final
// "Complete". EndLevel is reached at most once a level: nothing leads back.

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class EndLevelTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("EndLevelTrigger");

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Wait;
  static const State s_state_EndLevel;
  static const State s_state_Complete;

  // The end-of-level transition is running.
  static bool sm_bEndOfLevelTransition;

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: creates the trigger of a script object (message 0) in
  // Inactive, armed at once unless its record says start inactive, or destroys it
  // (message 1). False only when it cannot be allocated.
  static bool EndLevelTriggerCreateObject(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static EndLevelTrigger* Of(BSObject* object);
  // Before each level runs: no transition, no blur, the HUD drawn.
  static void ClearEndOfLevelFlag();

  explicit EndLevelTrigger(BSObject* object);
  ~EndLevelTrigger() override;

 private:
  void OnEnterEndLevel();
  static void Action_OnEnterEndLevel(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_allStatesTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_waitTransitions[];
};
