/*
 * Presents a smart object to the AI as something to aim at. Install registers the factory for
 * these views, which ties each new view to its object through SetOwner. Team, health, position and
 * score are read from the owner at each call, so they follow its state, while the targeting groups
 * are fetched once, when the owner is set.
 */
#include "ai/agent/SmartObjectTargetable.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"

namespace SmartObject {

void Targetable::Install() {
  kestrel::vehicles::g_steps.makeTarget = [](Instance& owner) -> ISmartObjectTarget* {
    auto* view = new Targetable;
    if (view != nullptr) view->SetOwner(owner);
    return view;
  };
}

void Targetable::SetOwner(Instance& owner) {
  m_owner = &owner;
  m_groups = GroupListOf(&owner);
}

void* Targetable::AsKind(const SceneNodeKind& kind) {
  // The cast comes before the change to void*: with two base classes, the TargetableObject part
  // need not lie at the address of this.
  return &kind == &TargetableObject::kSceneNodeKind ? static_cast<TargetableObject*>(this) : nullptr;
}

bool Targetable::OwnerIsTargetable() const {
  const State* state = m_owner != nullptr ? m_owner->GetState() : nullptr;
  return state != nullptr && (state->properties.flags & Properties::kTargetable) != 0;
}

CVector3 Targetable::GetVisualAimLocation(const SoldierAI*) const {
  return m_owner != nullptr ? m_owner->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

CVector3 Targetable::GetWeaponAimLocation(const SoldierAI* shooter) const {
  CVector3 aim = GetVisualAimLocation(shooter);
  if (shooter == nullptr) return aim;
  CVector3 from;
  shooter->GetStablePosition(from);
  const float elevation = const_cast<SoldierAI*>(shooter)->WeaponSystem().GetFireController().GetAimElevation();
  // At distance 20 and an elevation of 0.05 radians the aim rises by about 20 * 0.05 = 1.
  aim.z += from.Distance(aim) * std::sin(elevation);
  return aim;
}

void Targetable::GetGroundLocation(CVector3& out) const { out = GetVisualAimLocation(nullptr); }

TargetableObject::ETeam Targetable::GetTargetTeam() const {
  const State* state = m_owner != nullptr ? m_owner->GetState() : nullptr;
  return state != nullptr ? static_cast<ETeam>(state->properties.team) : kNoTeam;
}

// The test also covers a missing owner, so the owner can be read after it.
float Targetable::GetHealth() const { return OwnerIsTargetable() ? m_owner->GetHitPoints() : 0.0f; }

float Targetable::EvaluateScore(const TargetableObject* observer) const {
  if (!OwnerIsTargetable() || observer == nullptr) return 0.0f;
  const float distance = GetDistance(*observer);
  return kMaxScore - (distance < kMaxScore ? distance : kMaxScore);
}

}  // namespace SmartObject
