#pragma once
// The sequence trigger: a placed script object (class "GagTrigger") that runs a named
// scripted sequence (script/sequences/CScriptedGag.h) as its actor when the player or an NPC
// enters or leaves its volume, when the player uses it, or when "Activate" switches
// it on (its wait flag set). It fires once or every time; "Deactivate" stops its
// sequence. Its wait timer serves the sequence's timed waits. Checkpoints keep its
// state, whether it has run and the wait timer (not the sequence). Main thread only.
//
// States: "AllStates" (parent of "Inactive", "Active" and "Done"), "Complete".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "objects/IGagActor.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace Gag {

class GagTrigger : public LSMContextBase<LeanStateMachine>, public IGagActor, public ICheckpointable {
 public:
  // The script class "GagTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("GagTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Property fields.
  static constexpr uint32_t kSequenceField = NameCrc("GagScript");  // text: the sequence to run
  static constexpr uint32_t kActionField = NameCrc("Action");  // what starts it (EStartedBy)
  static constexpr uint32_t kRunOnceField = PlacedTriggerField::kOneShot;  // bool
  static constexpr uint32_t kWaitField = LogicTriggerField::kWaitForActivate;  // bool: starts inactive, "Activate" starts it

  enum EStartedBy : int32_t { kNpcEnters = 0, kNpcLeaves = 1, kPlayerEnters = 2, kPlayerLeaves = 3, kPlayerUses = 4 };

  // Events and messages.
  static constexpr uint32_t kNpcEnterEvent = 78;
  static constexpr uint32_t kNpcLeaveEvent = 79;
  static constexpr uint32_t kPlayerUseEvent = 82;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Done;
  static const State s_state_Complete;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's create and destroy callback.
  static void CreateGagTrigger(BSObject* object, bool create);
  static GagTrigger* Of(BSObject* object);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // In "Inactive" with the wait flag, else in "Active"; joins the event receivers.
  explicit GagTrigger(BSObject* object);
  ~GagTrigger() override;

  // Event 96 reads the checkpoint first; every event then goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }
  const char* GetStateName() const override { return LeanStateMachine::GetStateName(); }

  // As the actor of its sequence.
  void StopGag() override;
  void GagComplete() override;
  IEventReceiver* GetEventReceiver() override { return this; }
  void GetPosition(CVector3& position) override;
  void GetMatrix(CMatrix& matrix) override;
  // 0 resumes at once; otherwise the wait timer restarts with the delay (frames).
  void NextActionDelayed(float delay) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;

  // 0 "Inactive", 1 "Active", 2 "Done", 3 "Complete"; -1 for none.
  int GetStateIndex() const;
  bool HasRun() const { return m_hasRun; }
  const ESM::Timer& GetWaitTimer() const { return m_waitTimer; }
  // Run once, and it has run.
  bool IsRunOnce() const;
  bool WaitsForActivate() const;
  // Index 0, has run; a run-once trigger moves to "Done" first; then its sequence.
  void OnStart();
  // The sequence whose id the event's data points to, from index 0.
  void StartSequenceFromEvent(const IEvent& event);
  // The current sequence resumes (the wait timer ran out).
  void OnTimerExpire();

 private:
  void ReadCheckpoint();

  static const Transition s_allStatesTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_doneTransitions[];

  bool m_hasRun = false;
  ESM::Timer m_waitTimer;
};

// The 32-bit sequence id an event's data points to (the start-sequence message); 0
// when it carries none.
uint32_t SequenceIdOf(const IEvent& event);

}  // namespace Gag
