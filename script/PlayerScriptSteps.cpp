/*
 * Connects the player code to script classes through a table of function pointers.
 * FillPlayerScriptSteps stores some class functions directly; the small functions above it adapt
 * the others, mostly by finding the current mode, bomb site, flag manager or spawn manager first.
 * Those objects exist only in some matches, so each such adapter looks its object up at call time
 * and does nothing, or returns false or null, when there is none.
 */
#include "script/PlayerScriptSteps.h"

#include <cstdint>

#include "player/interfaces/PlayerSteps.h"
#include "script/objectives/BazookaTrigger.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "objects/IGagActor.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/match/SpawnPoints.h"
#include "script/medals/WeaponExpertTrigger.h"
#include "script/medals/WingsMedalTrigger.h"
#include "script/objectives/ObjectiveElimination.h"
#include "script/services/SlowMotion.h"

namespace {

void ResumeSequence(IGagActor& actor) { actor.NextAction(); }

void StartSlowMotion(float rampIn, float hold, float rampOut, float scale) {
  SlowQOR_Start(rampIn, hold, rampOut, scale, nullptr);
}

void PlayGlobalSound(uint32_t alias) { MPUtilities::PlayGlobalSound(alias); }

// False tells the caller that no spawn manager took over the dead player; true means only that it
// was told, not that a spawn has happened.
bool SpawnAfterDeath(IAvatarContext* avatar) {
  MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  if (spawns == nullptr) return false;
  spawns->OnPlayerDied(avatar);
  return true;
}

// Read at each call and not when the table is filled, so a later change of the weapon is seen.
uint32_t BazookaWeaponId() { return BazookaTrigger::m_playerWeaponCrc; }

bool EliminationRunning() { return ObjectiveElimination::m_pInstance != nullptr; }

// True only when a limited rocket count applies. With no elimination mode or with unlimited ammo
// it returns false and leaves rockets unchanged, so the caller must not read it then.
bool EliminationBazookaRockets(int32_t& rockets) {
  const ObjectiveElimination* mode = ObjectiveElimination::m_pInstance;
  if (mode == nullptr || mode->GetBazookaAmmo() == ObjectiveElimination::kUnlimitedAmmo) return false;
  rockets = mode->GetBazookaAmmo();
  return true;
}

// Null can mean that elimination is not running, so a null result does not show that the mode
// lacks a general; EliminationRunning tells the cases apart.
IAvatarContext* EliminationGeneral() {
  const ObjectiveElimination* mode = ObjectiveElimination::m_pInstance;
  return mode != nullptr ? mode->GetGeneral() : nullptr;
}

void AssignGeneral(IAvatarContext* avatar, bool becomesGeneral) {
  if (ObjectiveElimination* mode = ObjectiveElimination::m_pInstance) mode->AssignGeneral(avatar, becomesGeneral);
}

void EliminationKill(IMultiplayerPlayer* killer, IMultiplayerPlayer* victim) {
  if (ObjectiveElimination* mode = ObjectiveElimination::m_pInstance) mode->PlayerKilled(killer, victim);
}

// Works for whichever mode is current, unlike the elimination functions, which ask for that one
// mode.
BSObject* ModeScriptObject() {
  const ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  return mode != nullptr ? mode->GetBSObject() : nullptr;
}

void DiedInBase(IAvatarContext* avatar) {
  if (ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode()) mode->PlayerDiedInBase(avatar);
}

// The result says whether a bomb run site exists to receive the report, not whether the site
// accepted the pickup.
bool BombPickedUp(IAvatarContext* avatar) {
  BombSiteStateMachine* site = g_pBombRunBombSite;
  if (site == nullptr) return false;
  site->OnBombPickedUp(avatar);
  return true;
}

void BombCarrierDied(IAvatarContext* avatar) {
  if (BombSiteStateMachine* site = g_pBombRunBombSite) site->PlayerWithBombDied(avatar);
}

void FlagTouched(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object) {
  ObjectiveFlagManager* flags = ObjectiveFlagManager::Instance();
  // The manager must allow this avatar to take this flag before the pickup is reported; otherwise
  // a touch has no effect.
  if (flags == nullptr || !flags->CanPickupFlag(powerupType, avatar)) return;
  flags->FlagPickedUp(powerupType, avatar, object, true);
}

void FlagCarrierDied(IAvatarContext* avatar) {
  if (ObjectiveFlagManager* flags = ObjectiveFlagManager::Instance()) flags->PlayerWithFlagDied(avatar);
}

}  // namespace

// Only stores addresses and calls none of the steps, so it can run before any mode or manager
// exists.
void FillPlayerScriptSteps() {
  kestrel::player::Steps& steps = kestrel::player::g_steps;
  steps.resumeSequence = ResumeSequence;
  steps.spawnPointId = GetPlayerSpawnPointId;
  steps.placeAtSpawnPoint = AssignPlayerToSpawnPoint;
  steps.restartAtSpawnPoint = RestartPlayer;
  steps.weaponEquipped = WeaponExpertTrigger::ReportWeaponEquipped;
  steps.weaponTaken = WeaponExpertTrigger::AddWeapon;
  steps.landedFromDrop = WingsMedalTrigger::OnPlayerHitGround;
  steps.startSlowMotion = StartSlowMotion;
  steps.stopSlowMotion = SlowQOR_Stop;
  steps.playGlobalSound = PlayGlobalSound;
  steps.shareFriendlyFire = MPUtilities::ProcessFriendlyFire;
  steps.tellKill = MPUtilities::UpdateKillStats;
  steps.spawnAfterDeath = SpawnAfterDeath;
  steps.matchEnding = MultiPlayerLevelEnder::IsAddedToSceneGraph;
  steps.bazookaWeaponId = BazookaWeaponId;
  steps.eliminationRunning = EliminationRunning;
  steps.eliminationBazookaRockets = EliminationBazookaRockets;
  steps.eliminationGeneral = EliminationGeneral;
  steps.assignGeneral = AssignGeneral;
  steps.eliminationKill = EliminationKill;
  steps.modeScriptObject = ModeScriptObject;
  steps.diedInBase = DiedInBase;
  steps.bombPickedUp = BombPickedUp;
  steps.bombCarrierDied = BombCarrierDied;
  steps.flagTouched = FlagTouched;
  steps.flagCarrierDied = FlagCarrierDied;
}
