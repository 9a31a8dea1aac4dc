#pragma once
// The placed volume that hurts the players standing in it (class "DirectDamageTrigger"),
// for fire, gas or drowning areas: every 15 frames it deals its damage per second's
// share as explosion damage to each local player inside (a sphere, an upright cylinder
// or a box along world axes around the trigger's position), optionally only to players
// whose script object shares one of its filter groups. At most one such trigger deals
// damage in a frame; the others retry 1 to 5 frames later. "Activate" and "Deactivate"
// switch it only when addressed to a group. Main thread only.
//
// States: "AllStates" (the parent of) "Active" and "Inactive", and the final
// "Complete".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "script/triggers/AreaVolume.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/TriggerObject.h"

class SceneNode;

class DirectDamageTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "DirectDamageTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("DirectDamageTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // Frames between two ticks.
  static constexpr float kTickFrames = 15.0f;

  static const State s_state_AllStates;
  static const State s_state_Active;
  static const State s_state_Inactive;
  static const State s_state_Complete;

  // Start-up: registers the script class and its restore handler, and forgets which
  // frame a trigger last dealt damage in.
  static void InitClass();
  // The class's callback: creates the trigger of a script object (message 0) or
  // destroys it (message 1).
  static bool CreateDirectDamageTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static DirectDamageTrigger* Of(BSObject* object);

  // Active or Inactive by the start-enabled field; the tick timer runs in either.
  explicit DirectDamageTrigger(BSObject* object);
  ~DirectDamageTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  float GetDamagePerTick() const { return m_damagePerTick; }
  const ESM::Timer& GetTickTimer() const { return m_timer; }

 private:
  void Initialize();
  void ArmTick();
  void DealDamage();
  void Visit(SceneNode& player, const CVector3& centre);
  void ReadCheckpoint();

  static DirectDamageTrigger& Self(IContext& context) { return static_cast<DirectDamageTrigger&>(context); }
  static bool Guard_GroupMatch(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DoDamage(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ResetTimer(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_allStatesTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_inactiveTransitions[];

  ESM::Timer m_timer;
  float m_damagePerTick = 0.0f;
  // The record's volume and filter groups, read once when the trigger is made.
  AreaVolume m_volume;
  FlexPropList m_filter;
};
