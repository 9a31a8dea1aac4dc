#pragma once
// An in-context-scene point: the script object of a placed property that offers
// soldiers a small scripted scene. While active it owns a rig at the property's place
// (made from the rig definition its property names), which the soldiers' scene tactics
// find by rig query, ask with QueryICSEvent, lock and play. It reacts to a soldier
// entering and leaving its rig, to five rig events and to level-script messages by
// sending its configured messages to broadcast groups and playing configured sounds
// at the soldier; it can switch itself off after one use or come back after a delay.
// It is checkpointed. Main thread only.
//
// States: "Inactive" (initial; no rig), "Active" (a rig), "Disabled" (final until a
// checkpoint restores another state).

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "ai/rigs/CreativeRigPointFields.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/Timer.h"
#include "objects/HeadLip.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class IAgentBody;
namespace propertydata {
class FlexPropList;
}  // namespace propertydata

namespace AI::RuntimeRig {

class ICSPoint : public LSMContextBase<LeanStateMachine>,
                 public ICheckpointable,
                 public IRigOwner,
                 public HeadLip::ILookAtSource {
 public:
  // The script class "ICSPoint" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("ICSPoint");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Events and messages: the rig events' messages of every rig point's record.
  static constexpr const uint32_t (&kRigEventMessages)[CreativeRigPointField::kScriptEventCount] =
      CreativeRigPointField::kScriptEventMessages;

  // Properties of the placed point.
  static constexpr uint32_t kRigDefinitionField = NameCrc("RuntimeRig");  // text: the rig definition's file name
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;
  static constexpr uint32_t kLoopField = NameCrc("Loop");
  static constexpr uint32_t kWaitForPlayField = NameCrc("WaitForPlay");
  static constexpr uint32_t kLipSyncField = NameCrc("LipSync");
  static constexpr uint32_t kReactivationDelayField = 0x9BDB212C;  // float, seconds
  static constexpr uint32_t kActivateAtStartField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kGroupFilterField = PlacedTriggerField::kGroupFilter;  // list of broadcast groups
  // One reaction: its message list, its group list and its sound alias, the fields of
  // every rig point's record.
  using Reaction = CreativeRigPointField::Occasion;
  static constexpr const Reaction& kEnterReaction = CreativeRigPointField::kEnter;
  static constexpr const Reaction& kExitReaction = CreativeRigPointField::kLeave;
  static constexpr const Reaction (&kRigEventReactions)[CreativeRigPointField::kScriptEventCount] =
      CreativeRigPointField::kScriptEvents;

  static const LeanStateMachine::State s_state_Inactive;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Disabled;

  // Registers the script class and its restore handler (start-up; again is harmless).
  static void InitClass();
  // The class's creator: create builds the point for the script object, starts it in
  // "Inactive" and files it with the event receivers and the object's state machines;
  // otherwise the point the object holds is deleted.
  static void Creator(BSObject* object, bool create);

  explicit ICSPoint(BSObject* object);
  // Tears down the timer, the rig, the checkpoint and receiver registrations.
  ~ICSPoint() override;

  // The restore event (96) first reads the point's checkpoint record, then every event
  // goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  // True when the allowed-group list is empty or shares a group with the list.
  bool DoesGroupMatch(const propertydata::FlexPropList& groups) const;
  // Sets head tracking and gives where the point's soldier looks: the aim place of
  // the scene's first player for the soldier; the point's place without either.
  CVector3 GetTrackingTargetPosition() const override;

  // Makes the rig when there is none (at the property's matrix, registered with the
  // path finder, the point its receiver), then, with wait for play, waits for play.
  void Activate();
  // Destroys the rig and lets the soldier go (his head tracking released).
  void Deactivate();
  // Unless one-shot, a positive delay (ticks) arms the timer with the activate message.
  void ResetTimer(float delay);

  // Checkpoints: the record is the command, the state index and the timer's time
  // left. The checkpoint manager's restore fires the restore event with the command
  // at the point's script object (the point itself when it has none).
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // The restore handler's lookup: the point of the trigger at that index.
  static ICheckpointable* FindByTriggerIndex(int32_t index);
  // The point of a script object of the class (its first state machine); null for
  // another object.
  static ICSPoint* Of(BSObject* object);

  IRigInstance* GetRig() const { return m_rig; }
  uint32_t GetRigDefinition() const { return m_rigDefinition; }
  IAgentBody* GetSoldier() const { return m_soldier; }
  bool IsOneShot() const { return m_oneShot; }
  bool IsLoop() const { return m_loop; }
  bool IsWaitForPlay() const { return m_waitForPlay; }
  bool IsWaitingForPlay() const { return m_waitingForPlay; }
  uint32_t GetHeadTracking() const { return m_headTracking; }
  bool IsLipSync() const { return m_lipSync; }
  float GetReactivationDelay() const { return m_reactivationDelay; }
  const ESM::Timer& GetTimer() const { return m_timer; }
  // The current state's index: 0 "Inactive", 1 "Active", 2 "Disabled"; -1 for none.
  int GetStateIndex() const;

 private:
  void OwnedRigDestroyed(IRigInstance* rig) override;
  void RunReaction(const Reaction& reaction);
  void ReleaseSoldier();
  void ReadCheckpoint(const Command& command);

  static ICSPoint& Of(LeanStateMachine::IContext& context) { return static_cast<ICSPoint&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcEnterICS(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcExitICS(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryIcs(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlay(IContext& context, const IEvent& event, const Transition& transition);
  template <int N>
  static void Action_OnEvent(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  IRigInstance* m_rig = nullptr;
  uint32_t m_rigDefinition = 0;
  bool m_oneShot = false;
  bool m_loop = false;
  bool m_waitForPlay = false;
  bool m_waitingForPlay = false;
  float m_reactivationDelay = 0.0f;  // ticks
  mutable uint32_t m_headTracking = 0;
  bool m_lipSync = false;
  IAgentBody* m_soldier = nullptr;
  ESM::Timer m_timer;
};

}  // namespace AI::RuntimeRig
