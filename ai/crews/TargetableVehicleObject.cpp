/*
 * Answers the AI's questions about a vehicle by asking the vehicle for its position and groups and
 * the crew for side, health and targeting system. SetOwner has to come before ReadGroups. Until it
 * is called, queries give fallback values instead of following a null pointer.
 */
#include "ai/crews/TargetableVehicleObject.h"

#include "ai/crews/CVehicleAI.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"

void TargetableVehicleObject::SetOwner(CVehicle& owner, const CVehicleAI& crew) {
  m_owner = &owner;
  m_crew = &crew;
}

// The vehicle was made from its placed record; a script object's record stands in for
// a vehicle made without one.
void TargetableVehicleObject::ReadGroups() {
  // Called before SetOwner, this leaves the groups as they were.
  if (m_owner == nullptr) return;
  const TriggerObject* record = m_owner->GetAssociatedTrigger();
  m_groups = record != nullptr ? record->GetList(BSObject::kBroadcastGroupsField) : GroupListOf(m_owner);
}

CVector3 TargetableVehicleObject::GetVisualAimLocation(const SoldierAI*) const {
  CVector3 ground;
  GetGroundLocation(ground);
  return ground + CVector3(0.0f, 0.0f, kAimHeight);
}

CVector3 TargetableVehicleObject::GetWeaponAimLocation(const SoldierAI* shooter) const {
  return GetVisualAimLocation(shooter);
}

void TargetableVehicleObject::GetGroundLocation(CVector3& out) const {
  out = m_owner != nullptr ? m_owner->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

TargetableObject::ETeam TargetableVehicleObject::GetTargetTeam() const {
  const int32_t team = m_crew != nullptr ? m_crew->GetTeam() : kNoTeam;
  // Any other team value the crew reports becomes kNoTeam, so the cast only meets the two sides.
  return team == kAllied || team == kAxis ? static_cast<ETeam>(team) : kNoTeam;
}

float TargetableVehicleObject::GetHealth() const { return m_crew != nullptr ? m_crew->GetHealth() : 0.0f; }

float TargetableVehicleObject::EvaluateScore(const TargetableObject* observer) const {
  return observer != nullptr ? ScoreAtDistance(GetDistance(*observer)) : 0.0f;
}

TargetingSystem* TargetableVehicleObject::GetTargetingSystem() const {
  // The crew is held const while the return type is mutable, hence the cast.
  return m_crew != nullptr ? &const_cast<CVehicleAI*>(m_crew)->Targeting() : nullptr;
}
