/*
 * Tracks which players stand on the hill, decides who holds it and pays a point each time the hold
 * period runs out. Messages start the level and bring players in and out; each change of m_onHill
 * recounts at once, and BeginUpdate recounts again before it runs the timer. Free-for-all play
 * needs only m_holder, while a team game also needs m_holdingSide, with m_holder as the player
 * credited. After each point the score limit is tested, and reaching it starts the round end.
 */
#include "script/objectives/CObjectiveKOTH.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CColor.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The cast is unchecked: it relies on the actions below being used only in this class's own
// transition table.
CObjectiveKOTH& CObjectiveKOTHOf(LeanStateMachine::IContext& context) { return static_cast<CObjectiveKOTH&>(context); }

bool IsPlayerIndex(int index) { return index >= 0 && index < CObjectiveKOTH::kPlayers; }

bool IsLiving(const IAvatarContext* avatar) { return avatar != nullptr && avatar->GetHealth() > 0.0f; }

// The side as this mode counts it: 0 the Allies, 1 the Axis.
int32_t SideOf(const IAvatarContext& avatar) { return avatar.GetTeamEnum() == ETEAM_2 ? 1 : 0; }

// An avatar without a camera has no screen to show the sprite on, and the step itself may not be
// set.
void ShowOnHillSprite(IAvatarContext& avatar, bool shown) {
  const auto show = kestrel::player::g_steps.showSprite;
  if (show != nullptr && avatar.GetCamera() != nullptr) show(*avatar.GetCamera(), CObjectiveKOTH::kOnHillSprite, shown);
}

// The avatar the player-entered and player-left messages carry.
IAvatarContext* AvatarOfMessage(const IEvent& event) {
  // An event of another kind gives null, which TrigEntered and TrigExit ignore.
  const BSMessageEvent* message = event.AsBSMessageEvent();
  if (message == nullptr) return nullptr;
  return SceneNodeCast<IAvatarContext>(static_cast<SceneNode*>(message->GetPayload()));
}

}  // namespace

// Each row leads back to Ready, so the mode has a single state and the actions do the work. The
// empty row ends the table.
const LeanStateMachine::Transition CObjectiveKOTH::s_readyTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {ScriptMessage::kActivate, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State CObjectiveKOTH::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void CObjectiveKOTH::InitClass() { static BSObjectClassInfo s_info(kClassId, &CObjectiveKOTHConstructor, 1); }

void CObjectiveKOTH::CObjectiveKOTHConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<CObjectiveKOTH>(object, create, s_state_Ready, kObjectiveType);
}

CObjectiveKOTH::CObjectiveKOTH(BSObject* object) : PlacedMode(object) {
  const FlexProp& property = GetProperty();
  m_holdPeriod = property.GetInt(kHoldPeriodField);
  // The period is in whole seconds. At 0, any frame with ticks above 0 passes the limit in
  // BeginUpdate, which pays a point each such frame.
  if (m_holdPeriod < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveKOTH %s: hold period %d s is below 0; a point every frame held.\n",
                 NameOf(object), static_cast<int>(m_holdPeriod));
    m_holdPeriod = 0;
  }
  // Only the first broadcast group is used; Initialize takes group 0 to mean that none was named.
  if (object != nullptr && object->GetNumBroadcastGroups() > 0) m_hillGroup = object->GetBroadcastGroup(0);
  SetScoreLimitFrom(kScoreLimitField);
}

IAvatarContext* CObjectiveKOTH::GetPlayerOnHill(int index) const {
  return IsPlayerIndex(index) ? m_onHill[index] : nullptr;
}

// ---------------------------------------------------------------- the level start

void CObjectiveKOTH::Initialize() {
  if (m_hillGroup == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveKOTH %s: names no hill group; nobody can hold the hill.\n",
                 NameOf(GetBSObject()));
    return;
  }
  SendToGroup(m_hillGroup, ScriptMessage::kShowNeutralFlag);
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  // A restarted level starts with the hill's beads it had: they are replaced.
  for (int i = 0; i < CScene::g_scene.GetNumAvatars() && steps.unmarkOnCompass != nullptr; ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (avatar != nullptr && avatar->GetCamera() != nullptr) steps.unmarkOnCompass(*avatar->GetCamera(), kHillBead);
  }
  // Counted only for the warning below: a group without a basic trigger would otherwise leave the
  // mode silently unplayable.
  int hillTriggers = 0;
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    if (trigger == nullptr || !trigger->IsBasicTrigger() || !trigger->IsInCategory(m_hillGroup)) continue;
    ++hillTriggers;
    CVector3 position(0.0f, 0.0f, 0.0f);
    trigger->GetPosition(position);
    for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
      IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
      CCamera* camera = avatar != nullptr ? avatar->GetCamera() : nullptr;
      if (camera == nullptr) continue;
      if (steps.markOnCompass != nullptr) steps.markOnCompass(*camera, kHillBead, position);
      if (steps.flashOnCompass != nullptr) {
        // The flash times are constants in seconds and are handed over in ticks.
        steps.flashOnCompass(*camera, kHillBead, kBeadFlashSeconds * kTicksPerSecond,
                             kBeadFlashPeriodSeconds * kTicksPerSecond, CColor{255, 255, 255, 255});
      }
    }
  }
  if (hillTriggers == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveKOTH %s: hill group 0x%08X holds no basic trigger; nobody can hold the hill.\n",
                 NameOf(GetBSObject()), static_cast<unsigned>(m_hillGroup));
  }
}

// ---------------------------------------------------------------- players on the hill

void CObjectiveKOTH::TrigEntered(IAvatarContext* avatar) {
  if (avatar == nullptr || !IsPlayerIndex(avatar->GetPlayerIndex())) return;
  // The slot is the player's own index, so entering again overwrites the same slot and he is not
  // counted twice. The index check above keeps the write inside the array.
  m_onHill[avatar->GetPlayerIndex()] = avatar;
  ShowOnHillSprite(*avatar, true);
  avatar->SetKOTHOnHill(true);
  UpdatePlayerCounts();
}

void CObjectiveKOTH::TrigExit(IAvatarContext* avatar) { LeaveHill(avatar); }

// Death takes the same path as walking off, so the sprite and the avatar's on-hill mark are
// cleared as well.
void CObjectiveKOTH::PlayerDiedInBase(IAvatarContext* avatar) { LeaveHill(avatar); }

void CObjectiveKOTH::LeaveHill(IAvatarContext* avatar) {
  if (avatar == nullptr || !IsPlayerIndex(avatar->GetPlayerIndex())) return;
  m_onHill[avatar->GetPlayerIndex()] = nullptr;
  ShowOnHillSprite(*avatar, false);
  avatar->SetKOTHOnHill(false);
  // Recounting here lets the hold change hands at once instead of on the next frame.
  UpdatePlayerCounts();
}

void CObjectiveKOTH::UpdatePlayerCounts() {
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    UpdateTeams();
  } else {
    UpdateFreeForAll();
  }
}

// The hill is held only while exactly one living player is on it. If A has 300 ticks and B steps
// on, A loses the hold; when B leaves, A is a new holder and starts from 0.
void CObjectiveKOTH::UpdateFreeForAll() {
  int living = 0;
  IAvatarContext* last = nullptr;
  for (IAvatarContext* avatar : m_onHill) {
    if (!IsLiving(avatar)) continue;
    ++living;
    last = avatar;
  }
  if (living == 1) {
    // This runs every frame, so an unchanged holder must return before the timer is reset and the
    // message repeated.
    if (last == m_holder) return;
    m_holder = last;
    m_holdTimer = 0.0f;
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(kAnnouncePlayerHolds, last->GetPlayerIndex());
    MPUtilities::PlayGlobalSound(kSoundHillTaken);
    return;
  }
  // Played only on the change from held to not held; later recounts find no holder and stay
  // silent.
  if (m_holder != nullptr) MPUtilities::PlayGlobalSound(kSoundHillLost);
  m_holder = nullptr;
}

void CObjectiveKOTH::UpdateTeams() {
  // Indexed by SideOf, so that 1 minus a side is the other side.
  int living[2] = {};
  IAvatarContext* last = nullptr;
  for (IAvatarContext* avatar : m_onHill) {
    if (!IsLiving(avatar)) continue;
    ++living[SideOf(*avatar)];
    last = avatar;
  }
  // A side holding the hill alone keeps it, and its hold time, whoever comes and goes.
  if (m_holdingSide != kNoSide && living[m_holdingSide] > 0 && living[1 - m_holdingSide] == 0) return;
  // Reached whenever no side simply continues its hold, so a contested hill resets the timer on
  // each recount. If the Axis has 200 ticks and a living Allied player enters, the hold ends; once
  // he leaves, the Axis starts from 0 and is announced again. The holder is the living player with
  // the highest index.
  m_holder = last;
  m_holdTimer = 0.0f;
  if (living[1] > 0 && living[0] == 0) {
    if (m_holdingSide != 1) {
      MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceTeamHolds, ETEAM_2);
      MPUtilities::PlayGlobalSound(kSoundHillTaken);
    }
    m_holdingSide = 1;
  } else if (living[0] > 0 && living[1] == 0) {
    if (m_holdingSide != 0) {
      MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceTeamHolds, ETEAM_1);
      MPUtilities::PlayGlobalSound(kSoundHillTaken);
    }
    m_holdingSide = 0;
  } else {
    // A hill that passes straight from one side to the other between two recounts plays the taken
    // sound only.
    if (m_holdingSide != kNoSide) MPUtilities::PlayGlobalSound(kSoundHillLost);
    m_holdingSide = kNoSide;
  }
}

// ---------------------------------------------------------------- the hold

void CObjectiveKOTH::BeginUpdate(float ticks) {
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) return;
  // Health decides who counts as living, and it can change without a trigger message, so the
  // holder is settled before the timer runs.
  UpdatePlayerCounts();
  const bool teamGame = g_GameSettings.IsMultiplayerTeamGame();
  // A contested team hill still has a non-null m_holder, the last living player found, so the side
  // has to be tested too.
  if (m_holder == nullptr || (teamGame && m_holdingSide == kNoSide)) return;
  m_holdTimer += ticks;
  // The timer must go past the period, not just meet it. For 5 s that is 299.7 ticks, so at one
  // tick a frame the 300th frame pays.
  if (m_holdTimer <= static_cast<float>(m_holdPeriod) * kTicksPerSecond) return;
  // The point has to be added before EndRoundAtLimit reads the totals.
  g_GameSettings.AddMPPlayerPoints(m_holder->GetAvatarNode(), 1);
  MPUtilities::PlayGlobalSound(kSoundHoldPoint);
  // Ticks beyond the period are dropped, not carried into the next one.
  m_holdTimer = 0.0f;
  EndRoundAtLimit();
}

void CObjectiveKOTH::EndRoundAtLimit() {
  // A limit below 1 is none: only the clock ends such a round.
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr || m_holder == nullptr || GetScoreLimit() < 1) return;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    // The limit is matched exactly, so this has to run after each point and before another is
    // added.
    if (m_holdingSide == kNoSide || core->mpTeamRoundPoints[m_holdingSide] != GetScoreLimit()) return;
    MultiPlayerLevelEnder::StartRoundEnd(m_holdingSide == 1 ? ETEAM_2 : ETEAM_1, nullptr);
    return;
  }
  const int index = m_holder->GetPlayerIndex();
  if (!IsPlayerIndex(index) || core->mpRoundStats[index].points != GetScoreLimit()) return;
  // Nobody's side wins a free-for-all round, so the team is none and the holder is passed as the
  // player.
  MultiPlayerLevelEnder::StartRoundEnd(ETEAM_NONE, m_holder->AsPlayer());
}

// ---------------------------------------------------------------- messages

void CObjectiveKOTH::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  CObjectiveKOTHOf(context).Initialize();
}

// Only the avatar is passed on, not the trigger that sent the message, so any Activate reaching
// this object counts as entering the hill.
void CObjectiveKOTH::Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  CObjectiveKOTHOf(context).TrigEntered(AvatarOfMessage(event));
}

void CObjectiveKOTH::Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition&) {
  CObjectiveKOTHOf(context).TrigExit(AvatarOfMessage(event));
}
