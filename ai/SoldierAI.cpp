#include "ai/SoldierAI.h"

#include "ai/GpsManager.h"
#include "ai/GpsMemberController.h"
#include "ai/RigManager.h"
#include "ai/TacticHitReaction.h"
#include "ai/TacticManager.h"
#include "ai/TacticPatrol.h"
#include "ai/TacticSquadMove.h"
#include "game/EventReceivers.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

bool SoldierAI::GetSquadMicroObjective(CVector3& objective, float& threshold) const {
  if (m_squadMember == nullptr) return false;
  m_squadMember->GetMicroObjective(objective);
  threshold = m_squadMember->GetProperty(GpsMemberController::kMicroObjectiveThreshold);
  return true;
}

void SoldierAI::Init(SceneNode* node, uint32_t archetypeId, uint32_t squadId) {
  m_node = node;
  m_archetypeId = archetypeId;
  m_squadId = squadId;
  m_rigController.Init(this);
  JoinSquad(squadId);
  AI::Archetype::CArchetypeManager* archetypes = AI::Archetype::CArchetypeManager::GetSingleton();
  m_archetype = archetypes != nullptr ? archetypes->GetArchetype(archetypeId, nullptr) : nullptr;
  const TacticManager* tactics = TacticManager::GetInstance();
  m_tactics = tactics != nullptr ? tactics->GetTacticList(m_archetype != nullptr ? m_archetype->tacticsList : 0, nullptr)
                                 : nullptr;
  m_weaponController.Init(this);
  if (m_archetype == nullptr) return;
  m_parachuteMinDescentSpeed = m_archetype->parachuteMinDescentSpeed;
  m_parachuteMaxDescentSpeed = m_archetype->parachuteMaxDescentSpeed;
  m_parachuteHorizontalSpeed = m_archetype->parachuteHorizontalSpeed;
}

SoldierAI::~SoldierAI() { LeaveSquad(); }

void SoldierAI::JoinSquad(uint32_t squadId) {
  LeaveSquad();
  m_squadMember = GpsManager::Instance().RegisterNPCSquadMember(squadId, this);
}

void SoldierAI::LeaveSquad() {
  GpsMemberController* member = m_squadMember;
  m_squadMember = nullptr;
  delete member;
}

void SoldierAI::Update(float dt) {
  AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
  if (rigs != nullptr) rigs->ClearQueryCache();
  m_weaponController.Update(dt);
  m_actions.RemoveCompletedActions();
  // A tactic is chosen only between action sequences; the death is chosen once.
  if (m_actions.GetNumActions() == 0 && m_dying && !m_deathQueued &&
      !AI::Life::Health::IsInstantKill(m_health.GetLastDamage())) {
    if (rigs != nullptr) rigs->LockDestruction();
    m_deathQueued = AI::TacticHitReaction::Eval(*this);
    if (rigs != nullptr) rigs->UnLockDestruction();
  }
  if (m_actions.GetNumActions() == 0 && !m_dying) {
    if (m_patrolRoute != 0) {
      AI::TacticPatrol::Eval(*this);
    } else if (m_squadMember != nullptr) {
      AI::TacticSquadMove::Eval(*this);
    }
  }
  m_actions.RunAction(dt, this);
}

void SoldierAI::StartDeathFadeOut(float seconds) {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body != nullptr) {
    body->FadeOut(seconds);
    body->RemoveCompassBead();
  }
  RemoveFromEncounter();
}

void SoldierAI::EndDeathFadeOut() {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body == nullptr) return;
  body->HideShadow();
  // Removed after the frame: the agent's own update is still running.
  body->GetBodyNode().MarkForDestruction(1);
}

namespace AI::Life {

void Health::HandleEvent(IEvent& event, SoldierAI& agent) {
  if (event.GetUID() == HealEvent::kUID) {
    if (m_lifeState != kAlive) return;
    m_health += static_cast<HealEvent&>(event).GetAmount();
    if (m_health > m_maxHealth) m_health = m_maxHealth;
    return;
  }
  if (event.GetUID() != DamageEvent::kUID || m_lifeState == kDead) return;
  const DamageEvent& damage = static_cast<DamageEvent&>(event);
  if (damage.GetDamageType() == DamageEvent::kSendBackToSpawner || damage.GetDamageType() == DamageEvent::kVanish) {
    m_lastDamage = damage;
    m_health = 0.0f;
    Die(damage, agent);
    return;
  }
  if ((m_flags & kNoDamage) != 0) return;
  m_lastDamage = damage;
  m_health -= damage.GetAmount();
  if (m_health > m_maxHealth) m_health = m_maxHealth;
  agent.SetHasBeenHit(true);
  if (m_health <= 0.0f) {
    m_health = 0.0f;
    Die(damage, agent);
  }
}

void Health::Die(const DamageEvent& killing, SoldierAI& agent) {
  m_lifeState = kDead;
  agent.SetIsDying(true);
  agent.LeaveSquad();
  SceneNode* node = agent.GetGameObject();
  IEventReceiver* receiver = node != nullptr ? node->GetEventReceiver() : nullptr;
  if (receiver == nullptr) return;
  NpcDiedEvent died(killing);
  receiver->HandleEventOrMessage(died);
}

}  // namespace AI::Life
