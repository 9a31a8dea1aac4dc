/*
 * Presents the player to AI shooters by asking his Player object for positions, health, weapon and
 * rig at each call; nothing is cached here. Aim points combine chest, eye and an optional lead,
 * scores combine distance and, against tanks, the gun in hand, and a melee hit goes back to the
 * player as a damage event. Until SetOwner has run, positions are the origin, health is 0 and
 * there is no lead.
 */
#include "player/Player/TargetablePlayerObject.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "core/NameCrc.h"
#include "game/EventReceivers.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/DamageEvent.h"

namespace {

constexpr uint32_t kChestBone = NameCrc("JO_thoracic");

}  // namespace

CVector3 TargetablePlayerObject::GetVisualAimLocation(const SoldierAI*) const {
  return m_owner != nullptr ? m_owner->GetEyePosition() : CVector3(0.0f, 0.0f, 0.0f);
}

// Without his arms, his feet stand in for his chest.
CVector3 TargetablePlayerObject::GetWeaponAimLocation(const SoldierAI* shooter) const {
  if (m_owner == nullptr) return CVector3(0.0f, 0.0f, 0.0f);
  const PlayerArms* arms = m_owner->GetArms();
  // The bone's position is relative to the player, so it goes through his world transform; a
  // missing bone falls back to his position just as missing arms do.
  const CMatrix* bone = arms != nullptr ? arms->GetBoneMatrix(kChestBone) : nullptr;
  const CVector3 chest =
      bone != nullptr ? m_owner->GetTMLocalToWorld().TransformPoint(bone->GetPos()) : m_owner->GetPosition();
  const CVector3 eye = m_owner->GetEyePosition();
  const CVector3 lead = ShouldLeadTarget(shooter) ? GetAimLeadOffset() : CVector3(0.0f, 0.0f, 0.0f);
  // With the chest at 1.2 m and the eye at 1.6 m the aim is at 1.4 m, before the lead is added.
  return chest + (eye - chest) * 0.5f + lead;
}

void TargetablePlayerObject::GetGroundLocation(CVector3& out) const {
  out = m_owner != nullptr ? m_owner->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

float TargetablePlayerObject::GetHealth() const { return m_owner != nullptr ? m_owner->GetHealth() : 0.0f; }

void TargetablePlayerObject::HandleMeleeHit(SoldierAI* attacker, float amount) {
  IEventReceiver* receiver = m_owner != nullptr ? m_owner->GetEventReceiver() : nullptr;
  if (receiver == nullptr || attacker == nullptr) return;
  SceneNode* attackerNode = attacker->GetGameObject();
  const CVector3 at = m_owner->GetPosition();
  // An attacker without a node strikes from the player's own position, which leaves a direction of
  // zero length.
  const CVector3 from = attackerNode != nullptr ? attackerNode->GetPosition() : at;
  DamageEvent blow;
  blow.InitializeAsMeleeDamage(attackerNode, m_owner, amount, at, at - from);
  receiver->HandleEventOrMessage(blow);
}

float TargetablePlayerObject::EvaluateScore(const TargetableObject* observer) const {
  if (observer == nullptr) return 0.0f;
  const float distance = GetDistance(*observer);
  return distance < kPointBlankRange ? kScoreRange : ScoreAtDistance(distance);
}

float TargetablePlayerObject::EvaluateScoreVersusTanks(const TargetableObject* observer) const {
  const float score = EvaluateScore(observer);
  const PlayerWeaponObject* model = m_owner != nullptr ? m_owner->GetCurrentPlayerWeapon() : nullptr;
  const CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr) return score;
  for (uint32_t antiTank : kAntiTankWeapons) {
    // The bonus is a whole score range, so at point-blank range 100 becomes 200.
    if (weapon->GetWeaponId() == antiTank) return score + kScoreRange;
  }
  return score;
}

TargetingSystem* TargetablePlayerObject::GetTargetingSystem() const {
  return m_owner != nullptr ? &m_owner->GetTargetingSystem() : nullptr;
}

propertydata::FlexPropList TargetablePlayerObject::GetGroupList() const { return GroupListOf(m_owner); }

AI::RuntimeRig::RigController* TargetablePlayerObject::GetRigController() const {
  return m_owner != nullptr ? &m_owner->GetRigController() : nullptr;
}

bool TargetablePlayerObject::IsInRig() const {
  return m_owner != nullptr && m_owner->GetRigController().GetRig() != nullptr;
}

bool TargetablePlayerObject::ShouldLeadTarget(const SoldierAI* shooter) const {
  if (shooter == nullptr || m_owner == nullptr) return false;
  const TargetingSystem& targeting = shooter->Targeting();
  // Stays at 1 for a shooter whose current target is someone else, so he leads without waiting.
  // For the current target, 1.5 seconds held of a lead time of 2 give 0.75, so there is no lead
  // yet.
  float held = 1.0f;
  if (targeting.IsCurrentTarget(this)) {
    // A lead time of 0 leads at once.
    held = targeting.GetLeadTime() > 0.0f ? targeting.GetTimeOnTarget() / targeting.GetLeadTime() : 1.0f;
    if (held > 1.0f) held = 1.0f;
  }
  return held >= 1.0f && m_owner->Movement().GetSpeed() > 0.0f;
}

CVector3 TargetablePlayerObject::GetAimLeadOffset() const {
  const float speed = m_owner != nullptr ? m_owner->Movement().GetSpeed() : 0.0f;
  const float topSpeed = m_owner != nullptr ? m_owner->Movement().GetMaxSpeed(false) : 0.0f;
  // Written as negated comparisons, these tests also reject a NaN, and a top speed of 0 does not
  // reach the division below.
  if (!(speed > 0.0f) || !(topSpeed > 0.0f)) return CVector3(0.0f, 0.0f, 0.0f);
  const CVector3 velocity = m_owner->GetWorldLinearVelocity();
  const float length = velocity.Length();
  if (!(length > 0.0f)) return CVector3(0.0f, 0.0f, 0.0f);
  // Dividing by the length leaves just the direction: half the top speed gives 0.75 m along the
  // velocity.
  return velocity * (kLeadDistance * (speed / topSpeed) / length);
}
