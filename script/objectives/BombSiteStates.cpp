/*
 * Runs one bomb site as a set of state objects that share a single BombSiteStateData. Each frame
 * UpdateState refreshes prompts for players who went prone or stood up, then calls the current
 * state's OnUpdateState, which advances the timers and looks for a player holding the action. A
 * change goes through Request: the site grants a state, the old state's ApplyStateTransition runs
 * its side effects, then exit and entry follow in that order. Plant progress lives in the shared
 * plantTimer and survives state changes, so an interrupted plant or defuse resumes from where it
 * stood. Callers must carry on with the state that is returned.
 */
#include "script/objectives/BombSiteStates.h"

#include <algorithm>

#include "core/GameTicks.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "objects/CExplosion.h"
#include "objects/CSAEntry.h"
#include "player/control/CPlayerController.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "platform/arena/ConsoleAddress.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

using Site = BombSiteStateMachine;

// The multiplayer player an avatar is; null for none or an avatar of another kind.
IMultiplayerPlayer* MultiplayerPlayerOf(IAvatarContext* avatar) {
  if (avatar == nullptr || avatar->AsPlayer() == nullptr) return nullptr;
  return SceneNodeCast<IMultiplayerPlayer>(avatar->GetAvatarNode());
}

// An avatar that is no multiplayer player counts as standing.
bool IsProne(IAvatarContext* avatar) {
  const IMultiplayerPlayer* player = MultiplayerPlayerOf(avatar);
  return player != nullptr && player->IsProne();
}

bool HoldsAction(const IAvatarContext& avatar) {
  const int port = avatar.GetPlayerIndex();
  // The range test has to come before the cast to uint8_t, where an index of -1 would turn into
  // port 255.
  if (port < 0 || port >= CInputManager::kNumPorts) return false;
  return g_inputMgr.GetValue(static_cast<uint8_t>(port), CPlayerController::kEventPromptHold, 0, 0) != 0;
}

int32_t ObjectiveType() { return g_GameSettings.GetMPLevelObjectiveType(); }

// The announcer: a team message to the defenders in face to face, a general message
// in BES, nothing in the other modes.
void Announce(int32_t message, int defenders) {
  if (ObjectiveType() == Site::kObjectiveFaceToFace) {
    MultiPlayerNarrator::BroadcastTeamSpecificMessage(message, defenders);
  } else if (ObjectiveType() == Site::kObjectiveBes) {
    MultiPlayerNarrator::BroadcastGeneralMessage(message);
  }
}

}  // namespace

// ---------------------------------------------------------------- the shared record

BombSiteStateData::BombSiteStateData(BombSiteStateMachine& owner, int32_t key, int32_t number,
                                     const BombSiteSettings& given)
    : site(owner),
      siteKey(key),
      siteNumber(number),
      settings(given) {}

// Testing the full case first also guards the division: the last line is reached only when 0 <=
// plantTimer < plantTime, so the divisor is above 0. A plant time of 0 with a timer of 0 gives 1.
// The timer may overshoot either end by part of a frame: with a plant time of 300, a timer of 302
// reads as 1 and one of -2 as 0.
float BombSiteStateData::PlantProgress() const {
  if (plantTimer >= settings.plantTime) return 1.0f;
  if (plantTimer < 0.0f) return 0.0f;
  return plantTimer / settings.plantTime;
}

// ---------------------------------------------------------------- the base state

BombSiteState& BombSiteState::ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int) {
  // The actor is set before the exit because the next state's entry reads it. Planting and
  // defusing clear the actor in their own OnExitState, so an avatar passed when leaving them would
  // be lost; they pass null, while the two waiting states leave the actor alone on exit.
  if (avatar != nullptr) m_data.actor = avatar;
  OnExitState();
  next.OnEnterState();
  return next;
}

// What gets applied is the state the site hands back, not the one asked for. The call to
// ApplyStateTransition is virtual, so the state being left can add its own work before the common
// exit and entry.
BombSiteState& BombSiteState::Request(BombSiteState& next, IAvatarContext* avatar, int reason) {
  BombSiteState& granted = m_data.site.RequestStateTransition(next, avatar, reason);
  return ApplyStateTransition(granted, avatar, reason);
}

// Only a change of stance acts, by comparing with the value stored for the slot. Standing up goes
// through the state's OnEnterBombSite, so the player gets the prompt that the current state would
// give a newcomer, or none while someone is planting or defusing.
BombSiteState& BombSiteState::UpdateState(float ticks) {
  for (int slot = 0; slot < BombSiteStateData::kOccupants; ++slot) {
    IAvatarContext* occupant = m_data.occupants[slot];
    if (occupant == nullptr) continue;
    const bool prone = IsProne(occupant);
    if (!m_data.proneAtLastCheck[slot] && prone) {
      m_data.proneAtLastCheck[slot] = true;
      RemoveCSA(occupant);
    } else if (m_data.proneAtLastCheck[slot] && !prone) {
      m_data.proneAtLastCheck[slot] = false;
      OnEnterBombSite(occupant);
    }
  }
  return OnUpdateState(ticks);
}

BombSiteState& BombSiteState::EnterBombSite(IAvatarContext* avatar) {
  // Once a site has decided the round, the other sites take no new occupants and hand out no
  // prompts on entry.
  if (avatar == nullptr || (g_pWinningStateMachine != nullptr && g_pWinningStateMachine != &m_data.site)) return *this;
  if (!IsOccupant(avatar)) {
    for (int slot = 0; slot < BombSiteStateData::kOccupants; ++slot) {
      if (m_data.occupants[slot] != nullptr) continue;
      m_data.occupants[slot] = avatar;
      // The stance is stored on entry so that the next UpdateState sees no false change, and so
      // that a value left by the slot's former occupant is not used.
      m_data.proneAtLastCheck[slot] = IsProne(avatar);
      break;
    }
  }
  // This runs even when no slot was free, so such a player can get a prompt, but the search for a
  // held action goes through the slots and will not find them.
  return OnEnterBombSite(avatar);
}

BombSiteState& BombSiteState::ExitBombSite(IAvatarContext* avatar) {
  // Emptying the slot is also what interrupts a plant or defuse: the acting state tests IsOccupant
  // on its next update.
  for (IAvatarContext*& occupant : m_data.occupants) {
    if (occupant == avatar) occupant = nullptr;
  }
  RemoveCSA(avatar);
  return OnExitBombSite(avatar);
}

bool BombSiteState::IsOccupant(const IAvatarContext* avatar) const {
  if (avatar == nullptr) return false;
  return std::find(std::begin(m_data.occupants), std::end(m_data.occupants), avatar) != std::end(m_data.occupants);
}

// Slot order decides between several holders. A dying occupant is cleared from the slots here,
// before the team test, so a search for one team also removes the dying of the other.
IAvatarContext* BombSiteState::FindFirstPlayerHoldingAction(int team) {
  for (int slot = 0; slot < BombSiteStateData::kOccupants; ++slot) {
    IAvatarContext* occupant = m_data.occupants[slot];
    if (occupant == nullptr) continue;
    if (occupant->IsDying()) {
      for (IAvatarContext*& same : m_data.occupants) {
        if (same == occupant) same = nullptr;
      }
      continue;
    }
    if (team != 0 && occupant->GetTeamEnum() != team) continue;
    IMultiplayerPlayer* player = MultiplayerPlayerOf(occupant);
    if (player == nullptr || player->IsProne() || !HoldsAction(*occupant)) continue;
    // The player's current prompt must be of the site's action type; holding the button for some
    // other kind of prompt does not start a plant or defuse.
    const CSAEntry* prompt = player->GetCSA();
    if (prompt != nullptr && prompt->type == Site::kPromptActionType) return occupant;
  }
  return nullptr;
}

// Any prompt under this site's key is removed before the new one is added, so changing the text,
// for example from plant to empty, replaces the prompt instead of stacking a second one. A prone
// player gets nothing here and is served by UpdateState after standing up.
void BombSiteState::AddCSA(IAvatarContext* player, uint32_t textId) {
  if (player == nullptr || player->AsPlayer() == nullptr || IsProne(player)) return;
  const char* text = textId != 0 ? System::StringTable::Find(textId) : nullptr;
  CSAEntry prompt(m_data.siteKey, CSAEntry::kDefaultPriority, text != nullptr ? text : "",
                  CSAEntry::CSAGetIconCRC(Site::kPromptKind), true, false, Site::kPromptActionType,
                  m_data.site.GetSitePosition(), CVector3(0.0f, 0.0f, 0.0f), 0.0f, m_data.site.GetBSObject());
  prompt.SetOwner(player->GetAvatarNode());
  player->RemoveCSA(m_data.siteKey);
  player->AddCSA(prompt);
}

void BombSiteState::RemoveCSA(IAvatarContext* player) {
  if (player != nullptr) player->RemoveCSA(m_data.siteKey);
}

void BombSiteState::GivePrompts(int team, uint32_t textId) {
  for (IAvatarContext* occupant : m_data.occupants) {
    if (occupant != nullptr && occupant->GetTeamEnum() == team) AddCSA(occupant, textId);
  }
}

void BombSiteState::RemovePrompts(int team) {
  for (IAvatarContext* occupant : m_data.occupants) {
    if (occupant != nullptr && occupant->AsPlayer() != nullptr && occupant->GetTeamEnum() == team) RemoveCSA(occupant);
  }
}

bool BombSiteState::BombPlantedElsewhere() const {
  const MultiPlayerObjectivesMgr* bombers = MultiPlayerObjectivesMgr::GetInstance(m_data.settings.bombers);
  return m_data.settings.bombRun && bombers != nullptr && bombers->IsBombPlanted();
}

// ---------------------------------------------------------------- not planted

BombSiteState& BombNotPlantedState::OnEnterState() {
  m_data.actor = nullptr;
  m_data.lastPlanter = nullptr;
  m_data.bombTimer = 0.0f;
  GivePrompts(m_data.settings.bombers, Site::kTextPlant);
  if (m_data.PlantProgress() > 0.0f && !BombPlantedElsewhere()) GivePrompts(m_data.Defenders(), Site::kTextDefuse);
  m_data.site.SendToList(Site::kStateListField, Site::kMessageNotPlanted);
  m_data.armed = false;
  return *this;
}

BombSiteState& BombNotPlantedState::OnExitState() {
  RemovePrompts(m_data.settings.bombers);
  RemovePrompts(m_data.Defenders());
  return *this;
}

BombSiteState& BombNotPlantedState::OnEnterBombSite(IAvatarContext* avatar) {
  if (MultiplayerPlayerOf(avatar) == nullptr) return *this;
  if (avatar->GetTeamEnum() == m_data.settings.bombers) {
    // On a bomb-run site only the bomber carrying the bomb is offered the plant on entry.
    if (!m_data.settings.bombRun || avatar->HasBomb()) AddCSA(avatar, Site::kTextPlant);
  } else if (!BombPlantedElsewhere() && m_data.PlantProgress() > 0.0f) {
    AddCSA(avatar, Site::kTextDefuse);
  }
  return *this;
}

BombSiteState& BombNotPlantedState::OnUpdateState(float ticks) {
  // With the bomb already down in a bomb run, this site goes idle: prompts are withdrawn every
  // frame and its leftover progress no longer decays.
  if (BombPlantedElsewhere()) {
    RemovePrompts(m_data.settings.bombers);
    RemovePrompts(m_data.Defenders());
    return *this;
  }
  // Decay runs at a quarter of the planting rate: 40 ticks without a planter take 10 ticks off the
  // timer. The step can end just below 0, which PlantProgress reads as 0 and which stops the
  // decay.
  if (m_data.PlantProgress() > 0.0f) m_data.plantTimer -= 0.25f * ticks;
  // Bombers are searched first, so when both sides hold the button in the same frame the plant
  // goes ahead.
  IAvatarContext* actor = FindFirstPlayerHoldingAction(m_data.settings.bombers);
  if (actor == nullptr) actor = FindFirstPlayerHoldingAction(m_data.Defenders());
  if (actor == nullptr || MultiplayerPlayerOf(actor) == nullptr) return *this;
  if (actor->GetTeamEnum() == m_data.settings.bombers) {
    if (m_data.settings.bombRun && !actor->HasBomb()) return *this;
    return Request(m_data.planting, actor, kReasonStarted);
  }
  if (m_data.PlantProgress() > 0.0f) return Request(m_data.defusing, actor, kReasonStarted);
  return *this;
}

// ---------------------------------------------------------------- planting

BombSiteState& PlantingBombState::OnEnterState() {
  // Kept after the actor is cleared, so that the explosion can be credited to whoever planted
  // last.
  m_data.lastPlanter = m_data.actor;
  if (m_data.actor != nullptr && m_data.actor->AsPlayer() != nullptr) AddCSA(m_data.actor, 0);
  // The handle is kept because this sound must be stopped when planting ends, whether completed or
  // interrupted; 0 means there is nothing to stop.
  m_sound = MPUtilities::PlayGlobalSound(Site::kSoundPlanting);
  return *this;
}

BombSiteState& PlantingBombState::OnExitState() {
  if (m_data.actor != nullptr && m_data.actor->AsPlayer() != nullptr) RemoveCSA(m_data.actor);
  if (m_sound != 0) MPUtilities::StopGlobalSound(m_sound);
  m_sound = 0;
  m_data.actor = nullptr;
  return *this;
}

BombSiteState& PlantingBombState::OnUpdateState(float ticks) {
  // An armed bomb can be planted again after a partial defuse, and its fuse keeps running
  // meanwhile. The fuse's end is not tested here but once the bomb is back in the planted or
  // defusing state.
  if (m_data.armed) m_data.bombTimer += ticks;
  m_data.plantTimer += ticks;
  IAvatarContext* actor = m_data.actor;
  if (actor == nullptr || actor->IsDying() || !HoldsAction(*actor) || !IsOccupant(actor)) {
    // An interrupted plant falls back to the state that matches the bomb: armed stays planted,
    // unarmed returns to not planted. The cast gives both branches of the conditional a common
    // type, as the two state classes are unrelated except through their base.
    return Request(m_data.armed ? static_cast<BombSiteState&>(m_data.planted) : m_data.notPlanted, nullptr,
                   kReasonStopped);
  }
  if (m_data.plantTimer >= m_data.settings.plantTime) return Request(m_data.planted, nullptr, kReasonCompleted);
  // Physics is frozen again on each frame the hold lasts; ApplyStateTransition releases it on
  // every way out of this state.
  actor->Enable(IAvatarContext::kPhysicsFrozenFlag);
  return *this;
}

BombSiteState& PlantingBombState::ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason) {
  // The release must come before the base call, whose OnExitState sets the actor to null.
  if (m_data.actor != nullptr) m_data.actor->Disable(IAvatarContext::kPhysicsFrozenFlag);
  // The armed flag is set only when the planted state is entered, inside the base call below, so
  // here it still tells a first arming from topping up an armed bomb. Only the first arming is
  // announced and takes the bomb from its carrier.
  if (reason == kReasonCompleted && !m_data.armed) {
    Announce(Site::kAnnounceArmed, m_data.Defenders());
    if (m_data.settings.bombRun && m_data.actor != nullptr) m_data.actor->SetHasBomb(false);
  }
  return BombSiteState::ApplyStateTransition(next, avatar, reason);
}

// ---------------------------------------------------------------- planted

BombSiteState& BombPlantedState::OnEnterState() {
  m_data.actor = nullptr;
  m_warningGiven = false;
  MPUtilities::PlayGlobalSound(Site::kSoundArmed);
  GivePrompts(m_data.Defenders(), Site::kTextDefuse);
  if (m_data.PlantProgress() < 1.0f) GivePrompts(m_data.settings.bombers, Site::kTextPlant);
  m_data.site.SendToList(Site::kStateListField, Site::kMessagePlanted);
  m_data.armed = true;
  if (m_data.settings.bombRun) {
    // The mark sits on the bombers' objectives manager, which the sites of a bomb run consult in
    // BombPlantedElsewhere; this is how the other sites learn to go idle.
    if (MultiPlayerObjectivesMgr* bombers = MultiPlayerObjectivesMgr::GetInstance(m_data.settings.bombers)) {
      bombers->SetBombPlanted(true);
    }
  }
  return *this;
}

BombSiteState& BombPlantedState::OnExitState() {
  RemovePrompts(m_data.Defenders());
  RemovePrompts(m_data.settings.bombers);
  return *this;
}

BombSiteState& BombPlantedState::OnEnterBombSite(IAvatarContext* avatar) {
  if (avatar == nullptr || avatar->AsPlayer() == nullptr) return *this;
  if (avatar->GetTeamEnum() == m_data.Defenders()) {
    AddCSA(avatar, Site::kTextDefuse);
  } else if (m_data.PlantProgress() < 1.0f) {
    AddCSA(avatar, Site::kTextPlant);
  }
  return *this;
}

BombSiteState& BombPlantedState::OnUpdateState(float ticks) {
  m_data.bombTimer += ticks;
  // The remaining ticks are converted to seconds for the comparison. A fuse of 1798.2 ticks with
  // 1198.8 elapsed has 599.4 ticks left, about 10 seconds. The flag limits the announcement to
  // once per stay in this state.
  if (!m_warningGiven && (m_data.settings.fuseTime - m_data.bombTimer) * kSecondsPerTick < Site::kWarningSeconds) {
    m_warningGiven = true;
    Announce(Site::kAnnounceTenSeconds, m_data.Defenders());
  }
  if (m_data.PlantProgress() < 1.0f) m_data.plantTimer += 0.25f * ticks;
  // Here the defenders are searched first, the reverse of the not-planted state, so a defuse wins
  // over a simultaneous attempt to restore progress.
  IAvatarContext* actor = FindFirstPlayerHoldingAction(m_data.Defenders());
  if (actor == nullptr) actor = FindFirstPlayerHoldingAction(m_data.settings.bombers);
  if (actor != nullptr && actor->GetTeamEnum() == m_data.Defenders()) {
    return Request(m_data.defusing, actor, kReasonStarted);
  }
  if (actor != nullptr && m_data.PlantProgress() < 1.0f) return Request(m_data.planting, actor, kReasonStarted);
  // A defender who starts on the very frame the fuse ends still enters defusing, but that state
  // tests the fuse too, so the explosion is not avoided. Nothing explodes once the round's end is
  // already in the scene.
  if (m_data.bombTimer >= m_data.settings.fuseTime && !MultiPlayerLevelEnder::IsAddedToSceneGraph()) {
    return Request(m_data.bombersWin, nullptr, kReasonStarted);
  }
  return *this;
}

// ---------------------------------------------------------------- defusing

BombSiteState& DefusingBombState::OnEnterState() {
  if (m_data.actor != nullptr && m_data.actor->AsPlayer() != nullptr) AddCSA(m_data.actor, 0);
  MPUtilities::PlayGlobalSound(Site::kSoundDefusing);
  return *this;
}

BombSiteState& DefusingBombState::OnExitState() {
  if (m_data.actor != nullptr && m_data.actor->AsPlayer() != nullptr) RemoveCSA(m_data.actor);
  m_data.actor = nullptr;
  return *this;
}

BombSiteState& DefusingBombState::OnUpdateState(float ticks) {
  // Defusing takes progress off at the full rate, so a bomb at full progress takes as long to
  // defuse as it took to plant.
  m_data.plantTimer -= ticks;
  if (m_data.armed) m_data.bombTimer += ticks;
  IAvatarContext* actor = m_data.actor;
  if (actor == nullptr || actor->IsDying() || !HoldsAction(*actor) || !IsOccupant(actor)) {
    return Request(m_data.armed ? static_cast<BombSiteState&>(m_data.planted) : m_data.notPlanted, nullptr,
                   kReasonStopped);
  }
  // Tested before the fuse, so a defuse that finishes on the same frame as the fuse succeeds.
  if (m_data.PlantProgress() <= 0.0f) {
    // Erasing an unfinished plant is not a defusal: the reason is not kReasonCompleted, so
    // ApplyStateTransition plays no defused sound and makes no announcement. Removing an armed
    // bomb ends the round in a bomb run and otherwise reopens the site for planting.
    if (!m_data.armed) return Request(m_data.notPlanted, nullptr, kReasonStarted);
    return Request(m_data.settings.bombRun ? static_cast<BombSiteState&>(m_data.defusersWin) : m_data.notPlanted, nullptr,
                   kReasonCompleted);
  }
  if (m_data.armed && m_data.bombTimer >= m_data.settings.fuseTime && !MultiPlayerLevelEnder::IsAddedToSceneGraph()) {
    return Request(m_data.bombersWin, nullptr, kReasonStarted);
  }
  actor->Enable(IAvatarContext::kPhysicsFrozenFlag);
  return *this;
}

BombSiteState& DefusingBombState::ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason) {
  // As with planting, the player must be released while the actor is still known.
  if (m_data.actor != nullptr) m_data.actor->Disable(IAvatarContext::kPhysicsFrozenFlag);
  if (reason == kReasonCompleted) {
    MPUtilities::PlayGlobalSound(Site::kSoundDefused);
    Announce(Site::kAnnounceDefused, m_data.Defenders());
  }
  return BombSiteState::ApplyStateTransition(next, avatar, reason);
}

// ---------------------------------------------------------------- the round's end

BombSiteState& BombersWinState::OnEnterState() {
  m_data.site.SendToList(Site::kStateListField, Site::kMessageBombersWin);
  return *this;
}

BombSiteState& BombersWinState::OnUpdateState(float) {
  // While a round end is already in the scene the flag stays set and nothing happens. Once past
  // this test the flag is cleared for good, so the explosion happens once.
  if (!m_pending || MultiPlayerLevelEnder::IsAddedToSceneGraph()) return *this;
  m_pending = false;
  CExplosion explosion(Site::kExplosionType, m_data.site.GetSitePosition());
  explosion.m_damage = m_data.settings.explosionDamage;
  explosion.m_blastRadius = m_data.settings.explosionRadius;
  explosion.m_attacker = m_data.lastPlanter != nullptr ? m_data.lastPlanter->GetAvatarNode() : nullptr;
  explosion.Activate();
  m_data.site.StartExplosionParticles();
  MPUtilities::UnmarkOnEveryCompass(static_cast<uint32_t>(m_data.siteKey));
  // Stays false when the bombers have no objectives manager. Outside a bomb run the round then
  // continues with this site destroyed; it ends only when the manager reports all objectives done.
  bool allDone = false;
  if (MultiPlayerObjectivesMgr* bombers = MultiPlayerObjectivesMgr::GetInstance(m_data.settings.bombers)) {
    bombers->ObjectiveComplete(static_cast<uint32_t>(m_data.siteKey), allDone);
  }
  if (allDone || m_data.settings.bombRun) {
    if (ObjectiveType() == Site::kObjectiveBes) m_data.site.SendToList(Site::kBesWinListField, ScriptMessage::kActivate);
    // From here on EnterBombSite at the other sites ignores arriving players.
    g_pWinningStateMachine = &m_data.site;
    MultiPlayerLevelEnder::AddToSceneGraph(static_cast<ETeam>(m_data.settings.bombers), nullptr, m_data.settings.roundEndDelay, true,
                                           true);
  }
  return *this;
}

// A defused bomb run ends the round for the defenders at once, on the first update after the
// transition; the flag keeps later frames from adding the round end again.
BombSiteState& DefusersWinState::OnUpdateState(float) {
  if (!m_pending) return *this;
  m_pending = false;
  MPUtilities::UnmarkOnEveryCompass(static_cast<uint32_t>(m_data.siteKey));
  g_pWinningStateMachine = &m_data.site;
  MultiPlayerLevelEnder::AddToSceneGraph(static_cast<ETeam>(m_data.Defenders()), nullptr, m_data.settings.roundEndDelay, true,
                                         true);
  return *this;
}
