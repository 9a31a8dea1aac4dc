/*
 * Feeds queued event categories into a point meter and runs the state machine that the meter
 * drives. While inactive, Update turns the queue into points and asks SetState for ready at a full
 * meter; while active it drains the points first and then adds the queued ones, so kills prolong
 * the mode. While ready, Update does nothing: events pile up in the queue and OnActivate throws
 * them away. State changes during play go through SetState, which runs OnActivate or OnDeactivate,
 * and what the first starts or pushes the second has to undo.
 */
#include "player/Player/RallyModeManager.h"

#include <algorithm>
#include <cmath>

#include "ai/squads/PlayerSquad.h"
#include "audio/AudioBus.h"
#include "audio/GameSoundEvents.h"
#include "audio/Music.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/DialogueManager.h"
#include "player/Player/ContextSound.h"
#include "player/tuning/LevelScreenFilters.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"

namespace {

namespace Field = PlayerLevelDataField;

// The rally statistics (category 8) by sub-category, and the meter-full category.
constexpr int kStatRallyHeadshot = 0;
constexpr int kStatRallyMelee = 1;
constexpr int kStatRallyNemesis = 6;

// Slow motion while active: ramps and hold in ticks, and its time scale.
constexpr float kSlowRamp = 160.0f;
// OnDeactivate stops the slow motion explicitly, so the end of the mode does not wait for this
// hold to run out.
constexpr float kSlowHold = 90000.0f;
constexpr float kSlowScale = 0.75f;

constexpr uint32_t kRallyBus = 0x77B281FC;  // "RallyMode"
constexpr int kBusSlot = 1;
constexpr int32_t kMusicActivate = 9;
constexpr int32_t kMusicDeactivate = 10;
constexpr uint32_t kActivateAlias = 0x86720766;
constexpr uint32_t kDeactivateAlias = 0x8C865BEA;
constexpr float kHeartbeatInterval = 0.9f;
constexpr float kHeartbeatPitch = 0.9f;
constexpr float kHeartbeatPitchPerSpeed = 0.2f;
constexpr int32_t kActivateVoiceCall = 19;
constexpr uint8_t kRumbleActivate = 1;
constexpr uint8_t kRumbleDeactivate = 2;

// The narrator's general messages of a double kill and of a headshot (multiplayer).
constexpr int32_t kNarratorDoubleKill = 8;
constexpr int32_t kNarratorHeadshot = 9;

void Announce(const Player& player, int32_t message) {
  const auto announce = kestrel::game::g_services.mpAnnounce;
  if (g_GameSettings.IsMultiplayer() && announce != nullptr) announce(false, player.GetPlayerIndex(), message);
}

void CountRally(const Player& player, int subCategory) {
  if (GameplayStatManager* stats = g_GameSettings.GetLevelStats(player.GetPlayerIndex())) {
    stats->Notify(GAMEPLAY_STAT_RALLY, subCategory, 1);
  }
}

// The awards the view's rally meter shows: a headshot, a nemesis kill, category 4, a
// melee kill, and streaks of 2, 3, 4 and more kills.
constexpr int kAwardHeadshot = 8;
constexpr int kAwardNemesis = 9;
constexpr int kAwardCategory4 = 1;
constexpr int kAwardMelee = 7;
constexpr int kAwardTwoKills = 2;
constexpr int kAwardThreeKills = 3;
constexpr int kAwardFourKills = 4;
constexpr int kAwardMoreKills = 5;

void ShowAward(const Player& player, int award) {
  const auto show = kestrel::game::g_services.hudRallyAward;
  if (show != nullptr) show(player.GetPlayerIndex(), award);
}

void PlayAlias(Player& player, uint32_t alias, float pitch) {
  SceneNodeSoundEmitter emitter;
  emitter.SetSceneNode(&player);
  SoundAliasEvent(alias, emitter, pitch).SendEvent();
}

// The range check comes before the cast to an unsigned byte, where a port of -1 would turn into
// 255.
void Rumble(const Player& player, uint8_t effect) {
  const int port = player.GetControllerID();
  if (port >= 0 && port < CInputManager::kNumPorts) g_inputMgr.SetFeedback(static_cast<uint8_t>(port), effect, 0, 1.0f, 1.0f);
}

}  // namespace

RallyModeManager::RallyModeManager() { std::fill(std::begin(m_queue), std::end(m_queue), -1); }

// A running rally mode ends first, so nothing it started outlives it.
void RallyModeManager::Init(Player* player) {
  // OnDeactivate reads m_player, so the old player's effects end before the new pointer is stored.
  // The direct call also works when SetState would refuse, for instance during shell shock.
  if (m_state == kActive && m_player != nullptr) OnDeactivate();
  m_player = player;
  m_available = player != nullptr;
  Reset();
}

// Writes the state without running OnDeactivate, so a running mode has to be ended first, as Init
// does.
void RallyModeManager::Reset() {
  m_state = kInactive;
  m_points = 0.0f;
  m_multiKillTimer = 0.0f;
  m_firstThresholdReached = false;
  m_secondThresholdReached = false;
  m_killStreak = 0;
  m_oneShotKills = 0;
  ResetRallyQueue();
}

void RallyModeManager::AddToRallyQueue(int32_t category) {
  if (m_queueCount >= kQueueSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Rally Event Queue Full!!\n");
    return;
  }
  m_queue[m_queueCount++] = category;
}

void RallyModeManager::ResetRallyQueue() {
  // A count of 0 clears all ten slots; otherwise just the used ones need it, since those beyond
  // the count already hold -1.
  const int used = m_queueCount == 0 ? kQueueSize : m_queueCount;
  std::fill(m_queue, m_queue + used, -1);
  m_queueCount = 0;
}

float RallyModeManager::FallOffRate() { return g_playerTuning.rallyDrainRate; }

float RallyModeManager::GetPlayerReceiveDamage() const {
  return IsActive() ? g_playerTuning.rallyDamageFactor : 1.0f;
}

// AddPoints goes through this clamp too, so points beyond a full meter are lost: 95 plus 10 gives
// 100.
void RallyModeManager::SetPoints(float points) { m_points = std::clamp(points, 0.0f, kMaxPoints); }

void RallyModeManager::AddPoints(float points) { SetPoints(m_points + points); }

void RallyModeManager::Update(float frames) {
  if (m_player == nullptr) return;
  if (m_state == kInactive) {
    AccumulatePoints(frames);
    // Nothing else makes rally mode ready: a full meter does.
    if (m_points >= kMaxPoints) {
      if (GameplayStatManager* stats = g_GameSettings.GetLevelStats(m_player->GetPlayerIndex())) {
        stats->Notify(GAMEPLAY_STAT_RALLY_BAR_FILLED, 0, 1);
      }
      SetState(kReady);
    }
  } else if (m_state == kActive) {
    ProcessActive(frames);
    if (m_points > kMaxPoints) m_points = kMaxPoints;
  }
}

void RallyModeManager::AccumulatePoints(float frames) {
  // The queue goes first: a kill arriving in the frame in which the streak window would run out
  // renews the window before ResolveKills can close it.
  ProcessQueue();
  ResolveKills(frames);
  ResetRallyQueue();
}

// The weapon model's rally factor has no field in the weapon records: 1.0.
void RallyModeManager::ProcessQueue() {
  const float* points = g_playerTuning.rallyCategoryPoints;  // categories 1, 6, 2, 4, 16, 3, 10
  // Counts the category 2 events alone; the other categories earn points but do not lengthen a
  // streak.
  int kills = 0;
  for (int i = 0; i < m_queueCount; ++i) {
    switch (m_queue[i]) {
      case 1:
        AddPoints(points[0]);
        CountRally(*m_player, kStatRallyHeadshot);
        Announce(*m_player, kNarratorHeadshot);
        ShowAward(*m_player, kAwardHeadshot);
        break;
      case 2:
        ++kills;
        AddPoints(points[2]);
        break;
      case 3:
        AddPoints(points[5]);
        CountRally(*m_player, kStatRallyNemesis);
        ShowAward(*m_player, kAwardNemesis);
        break;
      case 4:
        AddPoints(points[3]);
        ShowAward(*m_player, kAwardCategory4);
        break;
      case 6:
        AddPoints(points[1]);
        CountRally(*m_player, kStatRallyMelee);
        ShowAward(*m_player, kAwardMelee);
        break;
      case 10: AddPoints(points[6]); break;
      case 16: AddPoints(points[4]); break;
      default: break;
    }
  }
  if (kills == 0) return;
  // With no window open the kills start a new streak, and the previous one, still held in
  // m_killStreak, is counted now that its size is final. With a window open they extend the streak
  // and earn its new length as extra points: one kill, then two more within the window, make a
  // streak of 3 and add 3.
  if (m_multiKillTimer <= 0.0f) {
    CountStreak();
    m_killStreak = kills;
  } else {
    m_killStreak += kills;
    AddPoints(static_cast<float>(m_killStreak));
  }
  // Each kill restarts the full window, so a streak lasts as long as the gaps between its kills
  // stay under three seconds.
  m_multiKillTimer = kMultiKillSeconds;
}

void RallyModeManager::CountStreak() const {
  if (m_killStreak <= 1) return;
  // Streak sizes 2 to 4 are their own sub-categories and longer ones share 5, which keeps a streak
  // of 6 from being counted as a nemesis kill.
  CountRally(*m_player, std::min(m_killStreak, 5));
}

void RallyModeManager::ResolveKills(float frames) {
  // At or below 0 no window is open, so the bonus falls in the one frame that takes the timer
  // across 0. The length stays in m_killStreak afterwards for CountStreak.
  if (m_multiKillTimer <= 0.0f) return;
  m_multiKillTimer -= frames / kTicksPerSecond;
  if (m_multiKillTimer > 0.0f || m_killStreak <= 1) return;
  const float* bonus = g_playerTuning.rallyStreakBonuses;  // 2, 3, 4 kills, each beyond 4
  if (m_killStreak == 2) {
    AddPoints(bonus[0]);
    Announce(*m_player, kNarratorDoubleKill);
    ShowAward(*m_player, kAwardTwoKills);
  } else if (m_killStreak == 3) {
    AddPoints(bonus[1]);
    ShowAward(*m_player, kAwardThreeKills);
  } else if (m_killStreak == 4) {
    AddPoints(bonus[2]);
    ShowAward(*m_player, kAwardFourKills);
  } else {
    // Six kills earn bonus[2] plus twice bonus[3].
    AddPoints(bonus[2] + bonus[3] * static_cast<float>(m_killStreak - 4));
    ShowAward(*m_player, kAwardMoreKills);
  }
}

void RallyModeManager::ProcessActive(float frames) {
  const float seconds = frames / kTicksPerSecond;
  m_points -= seconds * FallOffRate();
  if (m_points <= 0.0f) {
    m_points = 0.0f;
    SetState(kInactive);
    // SetState refuses the change while shell shock runs, for example; the mode then goes on and
    // tries again next frame if the meter is still empty. On a real end the queue is left for the
    // next Update, which counts it toward the new meter.
    if (m_state == kInactive) return;
  }
  // The flag makes the change of view fire once per activation, even if new kills lift the points
  // above the threshold and they fall back again.
  if (m_points <= Field::ReadFloat(Field::kRallyFirstThreshold) && !m_firstThresholdReached) {
    m_firstThresholdReached = true;
    m_player->View().TransitionFOV(Field::ReadFloat(Field::kRallyFieldOfView), Field::ReadFloat(Field::kRallyFieldOfViewRate));
  }
  if (m_points <= Field::ReadFloat(Field::kRallySecondThreshold) && !m_secondThresholdReached) {
    m_secondThresholdReached = true;
    m_player->View().TransitionFOV(g_playerTuning.defaultFieldOfView, Field::ReadFloat(Field::kRallySecondFieldOfViewRate));
  }
  m_heartbeatTimer -= seconds;
  if (m_heartbeatTimer < 0.0f) {
    const CVector3 velocity = m_player->GetWorldLinearVelocity();
    const float speed = 10.0f * std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    // Adding to the timer keeps the overshoot, so the rhythm does not drift with the frame length.
    // A velocity of length 0.05 gives a speed of 0.5, hence a beat after 0.65 seconds at pitch
    // 1.0.
    m_heartbeatTimer += kHeartbeatInterval - 0.5f * speed;
    PlayAlias(*m_player, ContextSound::kHeartbeatAlias, kHeartbeatPitch + kHeartbeatPitchPerSpeed * speed);
  }
  AccumulatePoints(frames);
}

void RallyModeManager::SetState(int32_t state) {
  if (state == m_state || !m_available || m_player == nullptr || g_GameSettings.IsMultiplayer() ||
      m_player->GetShellShockManager().GetState() != ShellShockManager::kInactive) {
    return;
  }
  if (state == kInactive) {
    if (m_state == kActive) OnDeactivate();
    // The new state has to be stored before ApplyNotConsumingAmmo, which reads IsActive; the same
    // order holds on activation below.
    m_state = kInactive;
    ApplyNotConsumingAmmo();
  } else if (state == kReady && m_state == kInactive) {
    m_state = kReady;
  } else if (state == kActive && m_state == kReady) {
    OnActivate();
    m_state = kActive;
    ApplyNotConsumingAmmo();
  }
  // Also reached when a request fits no branch, such as ready while active; the state then stays
  // as it was.
  m_player->DirtyRallyMode();
}

void RallyModeManager::OnActivate() {
  const int index = m_player->GetPlayerIndex();
  const auto startSlowMotion = kestrel::player::g_steps.startSlowMotion;
  if (startSlowMotion != nullptr) startSlowMotion(kSlowRamp, kSlowHold, kSlowRamp, kSlowScale);
  // The result is kept so that OnDeactivate pops the filter only after a push that returned true.
  m_bloomPushed = LevelScreenFilters::PushBloom(index);
  Rumble(*m_player, kRumbleActivate);
  m_blurPushed = LevelScreenFilters::PushBlur(index, 1.0f);
  if (CSoldierObject* mate = PlayerSquad::Instance()->GetClosestSquadMemberToPosition(m_player->GetPosition())) {
    AI::DialogueManager::PlayAID(kActivateVoiceCall, mate);
  }
  ActivateBus(kRallyBus, kBusSlot);
  PlayAlias(*m_player, kActivateAlias, 1.0f);
  MUSIC_SendEvent(kMusicActivate);
  m_firstThresholdReached = false;
  m_secondThresholdReached = false;
  ResetRallyQueue();
}

void RallyModeManager::OnDeactivate() {
  const int index = m_player->GetPlayerIndex();
  m_oneShotKills = 0;
  if (const auto stopSlowMotion = kestrel::player::g_steps.stopSlowMotion) stopSlowMotion();
  if (m_bloomPushed) LevelScreenFilters::PopBloom(index);
  if (m_blurPushed) LevelScreenFilters::PopBlur(index);
  m_bloomPushed = m_blurPushed = false;
  Rumble(*m_player, kRumbleDeactivate);
  DeactivateBus(kRallyBus, kBusSlot);
  MUSIC_SendEvent(kMusicDeactivate);
  PlayAlias(*m_player, kDeactivateAlias, 1.0f);
}

void RallyModeManager::ApplyNotConsumingAmmo() {
  CWeapon* weapon = m_player != nullptr ? m_player->GetCurrentWeapon() : nullptr;
  if (weapon == nullptr) return;
  // Writes the flag in both directions, so the same call grants free fire and takes it back. It
  // reaches just the gun in hand, so a newly drawn gun needs another call.
  weapon->SetNotConsumingAmmo(IsActive() && g_playerTuning.rallyFreeAmmunition);
}
