/*
 * Stands between a soldier and his AI as a thin forwarding layer. Commands and questions pass to
 * the agent member, while the aim joints, the owner and the cinematic aim point pass to the target
 * view member. Life and damage go one step further, to the health controller inside the agent. The
 * inline methods keep no state of their own, so two callers asking through this interface and
 * through GetAI see the same agent.
 */
#pragma once
// A soldier's agent (ai/agent/SoldierAI.h) with his view as a target of the AI
// (ai/agent/TargetableSoldierObject.h), made together for each soldier through the step the
// AI installs (objects/ObjectSteps.h) and answering what the soldier asks of them
// (objects/ISoldierAgent.h). The target view comes first: it is listed as a target
// before the agent exists, and outlives it. Main thread only.

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableSoldierObject.h"
#include "core/ClassAllocation.h"
#include "objects/ISoldierAgent.h"

class SoldierAgent final : public ISoldierAgent {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // New soldiers take their agents from here on.
  static void Install();

  // The reference points into this object, so it must not be kept past the SoldierAgent's life.
  SoldierAI& GetAI() override { return m_agent; }
  const SoldierAI& GetAI() const override { return m_agent; }
  void* AsKind(const SceneNodeKind& kind) override;

  void Init(SceneNode* node, uint32_t squadId, uint32_t archetypeFieldId) override;
  // These are joint indices for the body's pose skeleton. The view looks them up again at each aim
  // query, the head joint for where he is seen and the body joint for weapon and cinematic aim, so
  // the points follow the animation.
  void SetTargetAimJoints(int headJoint, int bodyJoint) override { m_targetView.SetAimJoints(headJoint, bodyJoint); }
  // Until an owner is set the target view has no body to ask: it reports the origin as its place,
  // no team and zero health.
  void SetTargetOwner(IAgentBody& owner) override { m_targetView.SetOwner(owner); }
  void Update(float dt) override { m_agent.Update(dt); }
  void SetAccuracyModifier(float modifier) override { m_agent.SetAccuracyModifier(modifier); }
  int32_t GetAILOD() const override { return m_agent.GetAILOD(); }
  void SetAILOD(int32_t level) override { m_agent.SetAILOD(level); }

  int32_t GetTeam() const override { return m_agent.GetTeam(); }
  void SetTeam(int32_t team) override { m_agent.SetTeam(team); }
  float GetHealth() const override { return m_agent.GetHealthController().GetHealth(); }
  float GetMaxHealth() const override { return m_agent.GetHealthController().GetMaxHealth(); }
  int GetHealthState() const override { return m_agent.GetHealthController().GetHealthState(); }
  // Death is read from the health state and not from the health amount, so a caller must not take
  // zero health as the same answer.
  bool IsDead() const override { return GetHealthState() == AI::Life::Health::kDead; }
  const DamageEvent& GetLastHit() const override { return m_agent.GetHealthController().GetLastHit(); }
  // The agent goes along with the event because the controller is a part of it and is handed the
  // agent to work on.
  void HandleHealthEvent(IEvent& event) override { m_agent.GetHealthController().HandleEvent(event, m_agent); }
  bool IsDying() const override { return m_agent.GetIsDying(); }
  bool IsDeathQueued() const override { return m_agent.IsDeathQueued(); }
  void RemoveFromEncounter() override { m_agent.RemoveFromEncounter(); }
  void ClearActions() override { m_agent.Actions().ClearActionList(); }

  void SetUnderFire(bool underFire) override { m_agent.SetIsUnderFire(underFire); }
  void NoticeNearMiss(SceneNode& shooter) override;
  void NoticeNoise(SceneNode& source, const CVector3& position, float radius, bool interrupt) override;
  void GetVisionPoint(CVector3& out) const override { out = m_agent.GetVisionPoint(); }
  bool GetVisualAimLocationOf(SceneNode& node, CVector3& out) const override;
  // No observer is needed: the target view ignores that argument and answers with the body joint's
  // place.
  void GetCinematicAimLocation(CVector3& out) const override { out = m_targetView.GetCinematicAimLocation(nullptr); }

  uint32_t GetRequestWord(int index) const override { return m_agent.GetRequestWord(index); }
  void SetRequestWord(int index, uint32_t word) override { m_agent.SetRequestWord(index, word); }
  void SetRequestByte(uint8_t value) override { m_agent.SetRequestByte(value); }
  bool InterruptAI(uint32_t crc) override { return m_agent.InterruptAI(crc); }
  void SetPatrolRoute(uint32_t routeId) override { m_agent.SetPatrolRoute(routeId); }
  bool SetRigPoint(uint32_t rigName) override { return m_agent.TakeRigPoint(rigName); }

  // The rig controller always exists within the agent, so being in a rig is told by whether it
  // holds one.
  bool IsInRig() const override { return m_agent.GetRigController().GetRig() != nullptr; }
  uint32_t GetRigType() const override;
  uint32_t GetRigFlags() const override;
  bool RigCollidesWithPlayer() const override;
  bool GetRigPlacement(CVector3& position, CQuaternion& rotation, float& orientation) const override;

  float GetParachuteMinDescentSpeed() const override { return m_agent.GetParachuteMinDescentSpeed(); }
  float GetParachuteMaxDescentSpeed() const override { return m_agent.GetParachuteMaxDescentSpeed(); }
  float GetParachuteHorizontalSpeed() const override { return m_agent.GetParachuteHorizontalSpeed(); }
  float GetParachuteFadeTime() const override;
  bool GetSquadMicroObjective(CVector3& objective, float& threshold) const override {
    return m_agent.GetSquadMicroObjective(objective, threshold);
  }

 private:
  // Members are built in this order and destroyed in reverse, so the agent is already gone when
  // the view's destructor takes the target out of play. That is why DisableTarget skips the
  // target's own entry when it asks listed targets for their targeting systems. Swapping the two
  // members would change both ends of this order.
  TargetableSoldierObject m_targetView;
  SoldierAI m_agent;
};
