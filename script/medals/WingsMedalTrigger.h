#pragma once
// The wings medal: placed script objects (class "WingsMedalTrigger") whose volumes lie
// on the path of the level's parachute drop. The player entering one of them before
// he lands is awarded medal 4, and every wings trigger then stops for good; the
// landing switches them all off, so entering one afterwards awards nothing. The
// triggers of the level are listed in a class-wide table of 8 (a ninth is neither
// switched off by the landing nor stopped by another's award). Checkpoints keep each
// trigger's state. Main thread only.
//
// States: "ActiveState" (initial), "InactiveState", "PermanentlyDeactivatedState".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"

class WingsMedalTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "WingsMedalTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("WingsMedalTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // The medal awarded (game/SPlayerProfile.h).
  static constexpr uint8_t kMedal = 0x04;

  static constexpr int kMaxInstances = 8;
  // The level's wings triggers in the order they were built; null: a free slot.
  static WingsMedalTrigger* sm_instances[kMaxInstances];

  static const State s_state_ActiveState;
  static const State s_state_InactiveState;
  static const State s_state_PermanentlyDeactivatedState;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's create and destroy callback.
  static void CreateWingsMedalTrigger(BSObject* object, bool create);
  static WingsMedalTrigger* Of(BSObject* object);

  // The player's drop ended on the ground: every listed trigger is switched off.
  static void OnPlayerHitGround();
  // Hands the event to every listed trigger, in slot order.
  static void HandleEventOrMessageAll(IEvent& event);
  // Frees the first slot holding the trigger.
  static void RemoveInstance(WingsMedalTrigger& instance);

  // Takes the first free slot of the table.
  explicit WingsMedalTrigger(BSObject* object);
  ~WingsMedalTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  // Fires the restore event with the command at the trigger's script object; the
  // event reads the record.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // 0 "ActiveState", 1 "InactiveState", 2 "PermanentlyDeactivatedState"; -1 for none.
  int GetStateIndex() const;

 private:
  void ReadCheckpoint();
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_activeTransitions[];
  static const Transition s_inactiveTransitions[];
};
