/*
 * Drives one soldier. Init binds him to his node, squad, archetype and tactics list; Update then
 * advances his health, timers, targeting and weapon before it looks at the action queue. A new
 * tactic is asked for only when that queue is empty, and death goes before patrol and squad
 * movement. SetIsDying and the fade-out methods carry the death on to the removal of the body. The
 * squad membership is owned here and deleted on leaving, dying or destruction.
 */
#include "ai/SoldierAI.h"

#include "ai/GpsManager.h"
#include "ai/GpsMemberController.h"
#include "ai/RigManager.h"
#include "ai/TacticHitReaction.h"
#include "ai/TacticManager.h"
#include "ai/TacticPatrol.h"
#include "ai/TacticSquadMove.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

// On false both outputs are left as the caller set them.
bool SoldierAI::GetSquadMicroObjective(CVector3& objective, float& threshold) const {
  if (m_squadMember == nullptr) return false;
  m_squadMember->GetMicroObjective(objective);
  threshold = m_squadMember->GetProperty(GpsMemberController::kMicroObjectiveThreshold);
  return true;
}

bool SoldierAI::Init(SceneNode* node, uint32_t archetypeId, uint32_t squadId) {
  m_node = node;
  m_archetypeId = archetypeId;
  m_squadId = squadId;
  m_rigController.Init(this);
  JoinSquad(squadId);
  AI::Archetype::CArchetypeManager* archetypes = AI::Archetype::CArchetypeManager::GetSingleton();
  m_archetype = archetypes != nullptr ? archetypes->GetArchetype(archetypeId, nullptr) : nullptr;
  const TacticManager* tactics = TacticManager::GetInstance();
  // Without an archetype the list asked for is 0, and the tactic manager answers an unknown CRC
  // with its first list. Setup goes on this way up to the check below, which returns false before
  // health is initialized.
  m_tactics = tactics != nullptr ? tactics->GetTacticList(m_archetype != nullptr ? m_archetype->tacticsList : 0, nullptr)
                                 : nullptr;
  m_timers.Init();
  const float targetingRange = m_archetype != nullptr ? m_archetype->targetingRange : 0.0f;
  m_targeting.Init(static_cast<TargetableObject::ETeam>(m_team), targetingRange,
                   node != nullptr ? SceneNodeCast<TargetableObject>(node) : nullptr, this);
  m_weaponController.Init(this);
  if (m_archetype == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SoldierAI: the level has no archetype record for %08X or any other\n",
                 archetypeId);
    return false;
  }
  const auto maximum = static_cast<float>(m_archetype->maxHealth);
  m_health.Initialize(*this, maximum, maximum);
  m_parachuteMinDescentSpeed = m_archetype->parachuteMinDescentSpeed;
  m_parachuteMaxDescentSpeed = m_archetype->parachuteMaxDescentSpeed;
  m_parachuteHorizontalSpeed = m_archetype->parachuteHorizontalSpeed;
  return true;
}

SoldierAI::~SoldierAI() { LeaveSquad(); }

// Leaving first deletes any earlier membership, so joining twice does not leak one.
void SoldierAI::JoinSquad(uint32_t squadId) {
  LeaveSquad();
  m_squadMember = GpsManager::Instance().RegisterNPCSquadMember(squadId, this);
}

void SoldierAI::LeaveSquad() {
  GpsMemberController* member = m_squadMember;
  // Cleared before the delete, so that code run by the member's destructor does not find a
  // half-destroyed member here. With no squad the delete of null does nothing.
  m_squadMember = nullptr;
  delete member;
}

void SoldierAI::Update(float dt) {
  // A hit recorded since the last update marks the agent as hit for this one.
  const bool hit = m_health.GetHitCount() > 0;
  // dt counts ticks: health and targeting take it converted to seconds, while timers, weapon and
  // actions take it as it is.
  m_health.Update(dt * kAgentSecondsPerTick, *this);
  SetHasBeenHit(hit);
  m_timers.UpdateTimers(dt);
  m_targeting.Update(dt * kAgentSecondsPerTick);
  AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
  if (rigs != nullptr) rigs->ClearQueryCache();
  m_weaponController.Update(dt);
  // Done before the queue is counted, so a sequence that has just finished makes room for a new
  // tactic in this same update.
  m_actions.RemoveCompletedActions();
  // A tactic is chosen only between action sequences; the death is chosen once.
  const bool dead = m_dying || m_health.GetHealthState() == AI::Life::Health::kDead;
  // Health run out: what the agent was doing stops for its death.
  if (dead && !m_dying && !m_deathQueued) m_actions.ClearActionList();
  if (m_actions.GetNumActions() == 0 && dead && !m_deathQueued &&
      !m_health.ShouldKillImmediately(m_health.GetLastHit(), *this)) {
    if (rigs != nullptr) rigs->LockDestruction();
    // If the reaction queues nothing, the flag stays false and the next update tries again. Once
    // it is true, the clearing above no longer touches the death's own actions. Rig destruction is
    // locked for the length of the choice.
    m_deathQueued = AI::TacticHitReaction::Eval(*this);
    if (rigs != nullptr) rigs->UnLockDestruction();
  }
  if (m_actions.GetNumActions() == 0 && !dead) {
    // A route shuts out squad movement even when the patrol declines, as it does for a one-point
    // route already walked.
    if (m_patrolRoute != 0) {
      AI::TacticPatrol::Eval(*this);
    } else if (m_squadMember != nullptr) {
      AI::TacticSquadMove::Eval(*this);
    }
  }
  // Runs last, so actions queued above can start in this update.
  m_actions.RunAction(dt, this);
}

void SoldierAI::StartDeathFadeOut(float seconds) {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body != nullptr) {
    body->FadeOut(seconds);
    body->RemoveCompassBead();
  }
  // Outside the body check: a soldier without a body still leaves his encounter.
  RemoveFromEncounter();
}

void SoldierAI::EndDeathFadeOut() {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body == nullptr) return;
  body->HideShadow();
  // Removed after the frame: the agent's own update is still running.
  body->GetBodyNode().MarkForDestruction(1);
}

void SoldierAI::SetIsDying(bool dying) {
  const bool wasDying = m_dying;
  m_dying = dying;
  // Only the change from false to true goes on, so repeated calls announce one death. m_dying is
  // already set by then, so a receiver that calls back in stops here.
  if (!dying || wasDying) return;
  TargetableObject* self = m_node != nullptr ? SceneNodeCast<TargetableObject>(m_node) : nullptr;
  if (self != nullptr) self->DisableTarget();
  LeaveSquad();
  IEventReceiver* receiver = m_node != nullptr ? m_node->GetEventReceiver() : nullptr;
  if (receiver == nullptr) return;
  AI::NpcDiedEvent died(m_health.GetLastHit());
  receiver->HandleEventOrMessage(died);
}
