/*
 * Drives the agent's fire controller from queued actions. CFireAction sets up its burst or toss on
 * the first run and then waits for it to finish, CLocomotionFireAction starts and stops bursts as
 * the target enters and leaves the front, and CWeaponAction does one chore and ends. The two
 * firing actions stop a burst still going when they are destroyed.
 */
#include "ai/agent/FireActions.h"

#include <algorithm>

#include "ai/agent/AgentSoldier.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/SceneNode.h"

CFireAction::~CFireAction() {
  // The controller is set on the first run, so an action destroyed before that stops no burst.
  if (m_fireController != nullptr && m_fireController->IsFiring()) m_fireController->StopFiring();
}

bool CFireAction::Run(float, SoldierAI* agent) {
  if (m_agent == nullptr) {
    if (agent == nullptr) return false;
    m_agent = agent;
    m_fireController = &agent->WeaponSystem().GetFireController();
    m_weapon = m_fireController->WeaponInSlot(m_slot);
    if (m_weapon == nullptr) return false;
    if (IsFirearm(*m_weapon)) {
      m_fireController->StartFiring(m_bullets, m_slot, m_base);
    } else {
      m_fireController->SetTossPending(true);
      m_fireController->SetThrowDistance(AI::Weapon::kBounceThrow);
    }
  }
  // The setup isn't repeated once m_agent is set, so a slot found empty ends any later run here.
  if (m_weapon == nullptr) return false;
  // One throw is tried per run: a bounce that fails switches to the direct throw for the next run,
  // and a direct throw that fails gives up.
  if (!IsFirearm(*m_weapon) && m_fireController->IsTossPending()) {
    if (m_fireController->AttemptGrenadeToss()) {
      m_fireController->SetTossPending(false);
      m_fireController->StartFiring(m_bullets, m_slot, m_base);
    } else if (m_fireController->GetThrowDistance() == AI::Weapon::kBounceThrow) {
      m_fireController->SetThrowDistance(AI::Weapon::kDirectThrow);
    } else {
      m_fireController->SetTossPending(false);
      if (CSoldierObject* soldier = SoldierOf(m_agent)) soldier->HideThrowWeapon(true);
    }
  }
  return m_fireController->IsFiring() || m_weapon->GetFireTimer() > 0.0f || m_fireController->IsTossPending();
}

CLocomotionFireAction::~CLocomotionFireAction() {
  if (m_agent == nullptr) return;
  FireController& fire = m_agent->WeaponSystem().GetFireController();
  if (fire.IsFiring()) fire.StopFiring();
}

bool CLocomotionFireAction::Run(float dt, SoldierAI* agent) {
  if (agent == nullptr) return true;
  m_agent = agent;
  WeaponController& weapons = agent->WeaponSystem();
  FireController& fire = weapons.GetFireController();
  if (fire.IsFiring()) {
    if (!weapons.WeaponQuery(WeaponController::kTargetInFront)) {
      fire.StopFiring();
      // A burst cut short leaves no wait, so the next may start as soon as the target is ahead
      // again.
      m_delay = 0.0f;
    }
    return true;
  }
  if (m_delay <= 0.0f) {
    // Whether the target is in sight is the targeting system's to say; its current
    // target counts as seen.
    if (weapons.WeaponQuery(WeaponController::kTargetInFront) && weapons.WeaponQuery(WeaponController::kHasBullets) &&
        agent->Targeting().GetLastComputedTarget() != nullptr) {
      fire.StartFiring(weapons.GenerateNumBulletsForBurst(), CSoldierObject::kPrimaryWeapon,
                       AI::Weapon::kFireDirectionBase0);
      m_delay = LOCOMOTION_FIRE_DELAY_TIME;
    }
    return true;
  }
  // Reached only while no burst is going, so the wait runs after a burst, not during it. The run
  // that uses it up doesn't fire; the next one may.
  m_delay -= dt * kTicksPerSecond;
  return true;
}

bool CWeaponAction::Run(float, SoldierAI* agent) {
  if (m_done || agent == nullptr) return false;
  m_done = true;
  WeaponController& weapons = agent->WeaponSystem();
  switch (m_kind) {
    case kReload:
      if (CWeapon* primary = weapons.PrimaryWeapon()) {
        // Started and finished in the same run, so the action doesn't wait for a reload; a clip's
        // worth of bullets is then added.
        primary->StartReloading();
        primary->DoneReloading();
        primary->AddAmo(primary->GetProperties().clipSize, false);
      }
      break;
    case kShowThrownWeapon:
      if (CSoldierObject* soldier = SoldierOf(agent)) soldier->HideThrowWeapon(false);
      break;
    case kMeleeImpact:
      agent->GetMeleeController().DoMeleeImpact(agent);
      break;
    default:
      break;
  }
  return false;
}
