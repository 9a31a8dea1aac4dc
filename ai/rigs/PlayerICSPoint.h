#pragma once
// A player in-context-scene point: the script object of a placed property at which
// the player plays a scripted first-person scene. Level scripts enable it; it then
// makes a rig at the player and asks the player for an in-context-scene controller,
// handing it the scene properties it read at level start; script messages drive the
// playback, and the complete message gives the player back his own rig and removes
// the point's rig. Checkpointed (its state only). Main thread only.
//
// States: "Listening" (parent of "Uninitialized", initial, and "Active") and "Deaf"
// (after the disable-permanently message: the point hears nothing more).

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "scriptobjects/LSMContextBase.h"

namespace CinematicTools {

// The scene's properties, handed to the player's controller and answered to
// QueryPICSEvent.
struct PICSFlexProperties {
  uint32_t rigName = 0;  // the rig definition's name id
  bool parachute = false;
  bool noPath = false;
  bool waitForPlay = false;
  bool direct = false;
  bool snap = false;
  int32_t movementMode = 0;
  int32_t animationProtocol = 1;
  float startYaw = 0.0f;  // set by the controller when movement starts
  float targetYaw = 0.0f;
  float targetPitch = 0.0f;
  float startPitch = 0.0f;  // set by the controller when movement starts
  CVector3 destination{0.0f, 0.0f, 0.0f};
};

// What a player in-context-scene point answers: the address of its scene properties.
class QueryPICSEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("QueryPICS");
  uint32_t GetUID() const override { return kUID; }
  const PICSFlexProperties* answer = nullptr;
};

class PlayerICSPoint : public LSMContextBase<LeanStateMachine>,
                       public ICheckpointable,
                       public AI::RuntimeRig::IRigOwner {
 public:
  // The script class "PlayerICSPoint" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("PlayerICSPoint");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Properties of the placed point.
  static constexpr uint32_t kRigNameField = 0xFFCCE5B1;  // text: the rig definition's file name
  static constexpr uint32_t kParachuteField = 0x43817245;
  static constexpr uint32_t kNoPathField = 0xEE595EE0;
  static constexpr uint32_t kWaitForPlayField = 0x205487F9;
  static constexpr uint32_t kDirectField = 0x879488C6;
  static constexpr uint32_t kSnapField = 0x20A3E393;
  static constexpr uint32_t kMovementModeField = 0x7C14531D;
  static constexpr uint32_t kAnimationProtocolField = 0x18840745;

  static const LeanStateMachine::State s_state_Listening;
  static const LeanStateMachine::State s_state_Uninitialized;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Deaf;

  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static PlayerICSPoint* Of(BSObject* object);

  explicit PlayerICSPoint(BSObject* object);
  ~PlayerICSPoint() override;

  // Reads both lists from the point's property record and sends every message to
  // every group from the point's script object.
  void SendMessagesToGroups(uint32_t messageListField, uint32_t groupListField);

  void SaveState() override;
  // Fires the restore event with the command at the point's script object (the point
  // itself when it has none); the state machine's restore transition reads the state.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // Told when a point's rig goes: the player's live scene controller forgets the rig
  // if it plays on it. Installed by that controller when it is made; null until then.
  static inline void (*s_rigGone)(AI::RuntimeRig::IRigInstance* rig) = nullptr;

  const PICSFlexProperties& GetProperties() const { return m_properties; }
  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig; }
  // 0 "Listening", 1 "Uninitialized", 2 "Active", 3 "Deaf"; -1 for none.
  int GetStateIndex() const;

 private:
  void OwnedRigDestroyed(AI::RuntimeRig::IRigInstance* rig) override;
  void DestroyRig();
  static void RigGone(AI::RuntimeRig::IRigInstance* rig);

  static PlayerICSPoint& Of(LeanStateMachine::IContext& context) { return static_cast<PlayerICSPoint&>(context); }
  static void Action_OnPostLevelStartSetup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnRestoreState(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlay(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryPICS(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnReset(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnResetPositionAndOrientation(IContext& context, const IEvent& event,
                                                   const Transition& transition);
  static void Action_OnGliderSequenceComplete(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_uninitializedTransitions[];
  static const Transition s_activeTransitions[];

  PICSFlexProperties m_properties;
  AI::RuntimeRig::IRigInstance* m_rig = nullptr;
};

}  // namespace CinematicTools
