/*
 * Switches a soldier between rigs, tells the receivers of the rigs he leaves and enters, and looks
 * after his own rigs and one enemy melee rig. SetRig changes the current rig without touching
 * locks, which go through LockRig and UnLockRig. Init has to come first, since it binds the agent
 * whose body the events carry and at which free special rigs are placed.
 */
#include "ai/rigs/RigControllerNPC.h"

#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigManager.h"
#include "anim/SoldierAnimationController.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

namespace AI::RuntimeRig {

namespace {

template <typename Event>
void Tell(IRigInstance* rig, const IRigUser* agent) {
  IEventReceiver* receiver = rig->GetEventReceiver();
  if (receiver == nullptr) return;
  Event event(agent != nullptr ? agent->GetGameObject() : nullptr);
  receiver->HandleEventOrMessage(event);
}

}  // namespace

RigControllerNPC::~RigControllerNPC() {
  // Cleared first, so that SetRig(nullptr) below sends its exit event with a null body and skips
  // CurrentRigIsNull, which would reach into the soldier's animation controller.
  m_agent = nullptr;
  // A current rig that went with its enemy is forgotten, never touched.
  if (m_rig != nullptr && m_rig == m_lastEnemyMeleeAddress && m_lastEnemyMelee.Get() == nullptr) m_rig = nullptr;
  ReleaseEnemyMeleeRig(true);
  if (m_rig != nullptr && m_rig->GetLockedBy() != nullptr) UnLockRig(m_rig);
  // The current rig may be one of the special rigs, so it is left while its receiver can still be
  // told, before they are destroyed.
  SetRig(nullptr);
  DestroySpecialRigs();
}

void RigControllerNPC::Init(IRigUser* agent) {
  m_agent = agent;
  // A soldier made again from his pool slot makes his rigs afresh.
  DestroySpecialRigs();
  CreateSpecialRigs();
}

void RigControllerNPC::CreateSpecialRigs() {
  m_fixedFireA = MakeSpecialRig(kFixedFireDefinition);
  m_fixedFireB = MakeSpecialRig(kFixedFireDefinition);
  m_hitReaction = MakeSpecialRig(kHitReactionDefinition);
  m_melee = MakeSpecialRig(kMeleeDefinition);
}

void RigControllerNPC::DestroySpecialRigs() {
  DestroySpecialRig(m_fixedFireA);
  DestroySpecialRig(m_fixedFireB);
  DestroySpecialRig(m_hitReaction);
  DestroySpecialRig(m_melee);
}

void RigControllerNPC::SpecialRigDestroyed(IRigInstance* rig) {
  if (rig == m_rig) SetRig(nullptr);
  for (IRigInstance** own : {&m_fixedFireA, &m_fixedFireB, &m_hitReaction, &m_melee}) {
    if (*own == rig) *own = nullptr;
  }
}

void RigControllerNPC::SetRig(IRigInstance* rig) {
  const bool inPlay = kestrel::game::LevelInPlay();
  // Setting the same rig again still sends an exit and then an enter event.
  if (m_rig != nullptr && inPlay) Tell<RigExitEvent>(m_rig, m_agent);
  m_rig = rig;
  if (rig != nullptr) {
    if (inPlay) Tell<RigEnterEvent>(rig, m_agent);
  } else if (m_agent != nullptr) {
    CurrentRigIsNull();
  }
}

void RigControllerNPC::CurrentRigIsNull() {
  SceneNode* node = m_agent != nullptr ? m_agent->GetGameObject() : nullptr;
  IAgentBody* soldier = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
  if (soldier != nullptr) soldier->GetAnimationController().ResetRigIsRequested();
}

void RigControllerNPC::RigDestroyed(IRigInstance* rig) {
  if (m_agent != nullptr) m_agent->InterruptAI(0);
  RigController::RigDestroyed(rig);
}

IRigInstance* RigControllerNPC::GetRigOfProtocol(uint32_t protocols) {
  for (IRigInstance* rig : {m_rig, m_fixedFireA, m_hitReaction}) {
    // Every requested bit must be present: a request for 0x04800000 passes over a rig that has
    // only 0x00800000. A request for 0 takes the first rig that is not null.
    if (rig == nullptr || (rig->GetFlags() & protocols) != protocols) continue;
    const bool special = (rig->GetFlags() & RigFlags::kSpecial) != 0;
    if (special && rig->GetLockedBy() == nullptr && m_agent != nullptr && m_agent->GetGameObject() != nullptr) {
      rig->SetLocalToWorld(m_agent->GetGameObject()->GetTMLocalToWorld());
    }
    return rig;
  }
  return nullptr;
}

bool RigControllerNPC::LockEnemyMeleeRig(IRigInstance* rig) {
  if (rig == nullptr) return false;
  // If the previous enemy's rig is still the current one, it stays locked and is merely forgotten
  // here.
  if (m_enemyMelee.Get() != rig) ReleaseEnemyMeleeRig(false);
  LockRig(rig);
  // LockRig leaves a held rig alone and reports nothing, so the holder tells whether this worked.
  // It also succeeds when he held the rig already.
  if (rig->GetLockedBy() != this) return false;
  m_enemyMelee = rig;
  m_lastEnemyMelee = rig;
  // The weak pointer reads null once the rig is gone; this plain address still tells the
  // destructor which rig that was, and is compared without being dereferenced.
  m_lastEnemyMeleeAddress = rig;
  return true;
}

void RigControllerNPC::ReleaseEnemyMeleeRig(bool evenIfCurrent) {
  IRigInstance* rig = m_enemyMelee.Get();
  m_enemyMelee = nullptr;
  // UnLockRig unlocks whoever the holder is, so the ownership test has to come before it.
  if (rig == nullptr || rig->GetLockedBy() != this) return;
  if (rig == m_rig && !evenIfCurrent) return;
  UnLockRig(rig);
}

IRigInstance* RigControllerNPC::GetFixedFireRigAtDestination(const CMatrix& matrix) {
  // Choosing the rig that is not current keeps the one he occupies from being moved under him.
  IRigInstance* rig = m_fixedFireA == m_rig ? m_fixedFireB : m_fixedFireA;
  if (rig != nullptr) rig->SetLocalToWorld(matrix);
  return rig;
}

}  // namespace AI::RuntimeRig
