/*
 * Supplies the base answers about a squad (threat heading, emptiness, side), read afresh at each
 * call from the squad that Init stores, with fallbacks when there is none.
 */
#include "ai/squads/GpsBehavior.h"

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/Gps.h"
#include "core/MathFun.h"

void GpsBehavior::Init(Gps* squad, GpsBehaviorEnum kind) {
  m_squad = squad;
  m_kind = kind;
}

float GpsBehavior::GetThreatDirection() const {
  if (m_squad == nullptr) return MathFunAtan2F(0.0f, 0.0f);
  const CVector3 direction = m_squad->GetObjectiveController().GetDirectionVector();
  return MathFunAtan2F(direction.x, direction.y);
}

bool GpsBehavior::IsEmpty() const { return m_squad == nullptr || m_squad->GetMemberCount() == 0; }

int32_t GpsBehavior::GetSide() const {
  const int32_t count = m_squad != nullptr ? m_squad->GetMemberCount() : 0;
  // With three members this reads index 2; a last member without an agent gives team 0.
  const SoldierAI* agent = count > 0 ? m_squad->GetMember(count - 1)->GetAgent() : nullptr;
  return agent != nullptr ? agent->GetTeam() : 0;
}
