#pragma once
// The placed volume that stores the mission's checkpoints (class "CheckpointTrigger"):
// the player walking in while it is enabled (or "Activate") sends its activation
// messages, disables it and stores a checkpoint, so the checkpoint already holds it
// fired. After a checkpoint is restored, a trigger that had fired sends its restore
// messages, once every object has its state back, so scripts can rebuild what the
// restored section needs. "Enable" arms it again. Main thread only.
//
// States: "Listening" (the parent of) "Disabled" and "Enabled", and the final
// "Complete".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class CheckpointTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "CheckpointTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("CheckpointTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_Complete;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's callback: creates the trigger of a script object (message 0) or
  // destroys it (message 1). False only when the trigger cannot be allocated.
  static bool CreateCheckpointTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static CheckpointTrigger* Of(BSObject* object);

  // Enabled or Disabled by the start-enabled field, without callbacks.
  explicit CheckpointTrigger(BSObject* object);
  ~CheckpointTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  // A trigger that has fired sends its restore messages.
  void PostRestoreState() override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  bool IsActivated() const { return m_activated; }

 private:
  void SendMessages(uint32_t messageListField, uint32_t groupListField);
  void OnActivate();
  void ReadCheckpoint();

  static CheckpointTrigger& Self(IContext& context) { return static_cast<CheckpointTrigger&>(context); }
  static bool Guard_PlayerIsNotDying(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnReady(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];

  bool m_activated = false;
};
