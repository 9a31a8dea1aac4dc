/*
 * Connects a soldier's agent to the scene objects through a maker function that Install puts in
 * the shared step table. Each object made holds its own agent. Near misses and noises go in to
 * that agent's targeting, while aim points, rig state and archetype values are read back out. Init
 * must come first, since a noise is dropped while the agent has no body.
 */
#include "ai/agent/SoldierAgent.h"

#include <cfloat>
#include <cmath>

#include "ai/nav/IRigInstance.h"
#include "objects/ObjectSteps.h"
#include "scene/SceneNode.h"

void SoldierAgent::Install() {
  kestrel::objects::g_steps.makeSoldierAgent = []() -> ISoldierAgent* { return new SoldierAgent; };
}

// Kinds are compared by address. The cast to the base comes before the conversion to void*, so the
// caller must turn the result back into exactly a TargetableObject pointer.
void* SoldierAgent::AsKind(const SceneNodeKind& kind) {
  return &kind == &TargetableObject::kSceneNodeKind ? static_cast<TargetableObject*>(&m_targetView) : nullptr;
}

void SoldierAgent::Init(SceneNode* node, uint32_t squadId, uint32_t archetypeFieldId) {
  m_agent.Init(node, squadId, archetypeFieldId);
}

void SoldierAgent::NoticeNearMiss(SceneNode& shooter) {
  if (TargetableObject* view = SceneNodeCast<TargetableObject>(&shooter)) {
    m_agent.Targeting().EvaluatePotentialInterrupt(view, AI::kNearMiss);
  }
}

void SoldierAgent::NoticeNoise(SceneNode& source, const CVector3& position, float radius, bool interrupt) {
  const TargetingSystem& targeting = m_agent.Targeting();
  // An agent busy with the target it holds does not listen.
  if (targeting.GetTimeOnTarget() > 0.0f && targeting.GetLastComputedTarget() != nullptr) return;
  const SceneNode* body = m_agent.GetGameObject();
  if (body == nullptr) return;
  // Hearing range and noise radius add up: with 10 and 5, a noise 15 away is heard and one 16 away
  // is not. Without an archetype the radius alone decides.
  const float hearing = m_agent.GetArchetype() != nullptr ? m_agent.GetArchetype()->value1 : 0.0f;
  const CVector3 offset = body->GetPosition() - position;
  const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
  // A distance that is not a number or below the smallest normal float is infinite:
  // not heard.
  if (!(distance >= FLT_MIN) || hearing + radius < distance) return;
  TargetableObject* threat = SceneNodeCast<TargetableObject>(&source);
  if (interrupt && threat != nullptr) m_agent.Targeting().EvaluatePotentialInterrupt(threat, AI::kNoiseHeard);
}

// When the node has no targetable view, the result is false and out keeps its old value.
bool SoldierAgent::GetVisualAimLocationOf(SceneNode& node, CVector3& out) const {
  const TargetableObject* view = SceneNodeCast<TargetableObject>(&node);
  if (view == nullptr) return false;
  out = view->GetVisualAimLocation(nullptr);
  return true;
}

uint32_t SoldierAgent::GetRigType() const {
  const AI::RuntimeRig::IRigInstance* rig = m_agent.GetRigController().GetRig();
  return rig != nullptr ? rig->GetType() : 0;
}

// No rig reads as no flags set, so RigCollidesWithPlayer is then false.
uint32_t SoldierAgent::GetRigFlags() const {
  const AI::RuntimeRig::IRigInstance* rig = m_agent.GetRigController().GetRig();
  return rig != nullptr ? rig->GetFlags() : 0;
}

bool SoldierAgent::RigCollidesWithPlayer() const {
  return (GetRigFlags() & AI::RuntimeRig::RigFlags::kPlayerCollision) != 0;
}

// Without a rig none of the three outputs is written, so check the result before using them.
bool SoldierAgent::GetRigPlacement(CVector3& position, CQuaternion& rotation, float& orientation) const {
  const AI::RuntimeRig::IRigInstance* rig = m_agent.GetRigController().GetRig();
  if (rig == nullptr) return false;
  rig->GetRotation(rotation);
  rig->GetPosition(position);
  orientation = rig->GetOrientation();
  return true;
}

float SoldierAgent::GetParachuteFadeTime() const {
  const AI::Archetype::Record* archetype = m_agent.GetArchetype();
  return archetype != nullptr ? archetype->parachuteFadeTime : 0.0f;
}
