#pragma once
// An objective point: the script object of a placed point that belongs to one squad
// (by its squad id) and chains to a next point. While it is its squad's current point
// it tells the squad where to go and how (radius, thresholds, distances, tactics,
// formation, speed, stance, level of detail, target groups, flags); the squad entering
// its volume reaches it: it sends its messages to its groups and, after its wait,
// hands the squad on to the next point. Scripts activate, deactivate, disable, enable
// or silence it for good. It is checkpointed. Main thread only.
//
// States: "Listening" (initial child "UnInitialized") holds "UnInitialized",
// "Disabled" and "Enabled"; "Enabled" (initial child "Inactive") holds "Inactive",
// "Active", "ObjectiveReached" and "WaitTimerExpired"; "Deaf" is final.

#include <cstdint>

#include "ai/squads/ObjectivePointFields.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/Timer.h"
#include "objects/LODManager.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LSMContextBase.h"


namespace AI {

class ObjectiveController;

class ObjectivePoint : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class key (not the CRC of a name), also the restore handler id.
  static constexpr uint32_t kClassId = ObjectivePointField::kClassKey;
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Flag bits of the point while it is current.
  enum Property : uint32_t {
    kNoThreatSearch = 0x02,
    kAvoidVehicles = 0x04,
    kAvoidPlayer = 0x08,
    kAllMembersLock = 0x10,
    kFastAdvance = 0x20,
    kInvulnerable = 0x40,
    kSquadProperty3 = 0x80,
    kSquadProperty4 = 0x100,
    kHeadForPlayer = 0x200,
  };

  // Events and messages.
  static constexpr uint32_t kObjectiveReachedEvent = NameCrc("ObjectiveReached");

  // The three settings of the level-of-detail controller; any other becomes the first.
  static constexpr uint32_t kAILODSettings[3] = {LODController::kSettingAll, LODController::kSettingNear,
                                                 LODController::kSettingMedium};
  static constexpr int32_t kDefaultLocomotionSpeed = 2;

  static const LeanStateMachine::State s_state_Listening;
  static const LeanStateMachine::State s_state_UnInitialized;
  static const LeanStateMachine::State s_state_Disabled;
  static const LeanStateMachine::State s_state_Enabled;
  static const LeanStateMachine::State s_state_Inactive;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_ObjectiveReached;
  static const LeanStateMachine::State s_state_WaitTimerExpired;
  static const LeanStateMachine::State s_state_Deaf;

  // Registers the script class and the restore handler (start-up; again is harmless).
  static void InitClass();
  // The class's creator: create builds the point in "UnInitialized" (no action runs)
  // and files it with the receivers and as the object's state machine; otherwise the
  // point the object holds is deleted.
  static void Creator(BSObject* object, bool create);
  // The point of a script object of the class; null for another object.
  static ObjectivePoint* Of(BSObject* object);

  explicit ObjectivePoint(BSObject* object);
  ~ObjectivePoint() override;

  // The restore event (96) first reads the point's checkpoint record, then every
  // event goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;

  // Reads the placed fields, finds its squad's controller and registers with it.
  void Init();
  // Makes the point its squad's current point.
  void Activate();
  // Takes the wait timer off the running timers (its time left stays).
  void CancelWaitTimer();
  // Sends the point's messages to its groups, then hands the squad on (after the wait).
  void ObjectiveReached();
  void WaitTimerExpired();
  // The include and exclude test of a list of target groups.
  bool DoesTargetGroupMatch(const propertydata::FlexPropList& list) const;

  // Checkpoints: the command (handler id, trigger index), the state's index and the
  // wait timer's time left.
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);
  // The current state's index in the state table; -1 for none.
  int GetStateIndex() const;

  uint32_t GetId() const { return m_id; }
  uint32_t GetNextId() const { return m_nextId; }
  uint32_t GetSquadId() const { return m_squadId; }
  uint32_t GetFlags() const { return m_flags; }
  // The placed fields set every flag but 0x04 and 0x08 (vehicle and player
  // avoidance); those are given here.
  void SetFlags(uint32_t flags) { m_flags = flags; }
  uint32_t GetAILODSetting() const { return m_aiLODSetting; }
  float GetSquadRadius() const { return m_squadRadius; }
  float GetMicroObjectiveThreshold() const { return m_microObjectiveThreshold; }
  float GetMaintainDistance() const { return m_maintainDistance; }
  float GetEngagementDistance() const { return m_engagementDistance; }
  float GetBreakingDistance() const { return m_breakingDistance; }
  uint32_t GetTacticsList() const { return m_tacticsList; }
  int32_t GetWaitTime() const { return m_waitTime; }
  uint32_t GetFormation() const { return m_formation; }
  int32_t GetLocomotionSpeed() const { return m_locomotionSpeed; }
  int32_t GetIdleStance() const { return m_idleStance; }
  ObjectiveController* GetController() const { return m_controller; }
  const CVector3& GetPosition() const { return m_position; }
  // The front row of the placed property's rotation; zero without a trigger.
  CVector3 GetDirectionVector() const;
  const ESM::Timer& GetTimer() const { return m_timer; }

 private:
  void ReadCheckpoint();

  static ObjectivePoint& Of(IContext& context) { return static_cast<ObjectivePoint&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CancelWaitTimer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnObjectiveReached(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnWaitTimerExpired(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PermanentlyDisable(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_unInitializedTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_reachedTransitions[];
  static const Transition s_expiredTransitions[];

  uint32_t m_id = 0;
  uint32_t m_nextId = 0;
  uint32_t m_squadId = 0;
  uint32_t m_flags = 0;
  uint32_t m_aiLODSetting = 0;
  float m_squadRadius = 0.0f;
  float m_microObjectiveThreshold = 0.0f;
  float m_maintainDistance = 0.0f;
  float m_engagementDistance = 0.0f;
  float m_breakingDistance = 0.0f;
  uint32_t m_furtherEnum = 0;
  uint32_t m_tacticsList = 0;
  ESM::Timer m_timer;
  int32_t m_waitTime = 0;
  uint32_t m_formation = 0;
  ObjectiveController* m_controller = nullptr;
  // Views into the point's property record, valid while the level's property data is.
  propertydata::FlexPropList m_includeGroups;
  propertydata::FlexPropList m_excludeGroups;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  int32_t m_locomotionSpeed = kDefaultLocomotionSpeed;
  int32_t m_idleStance = 0;
};

}  // namespace AI
