/*
 * Runs one timed shock per manager: StartShellShock stores type and strength, SetState enters
 * active and starts the effects, and Update counts the remaining time down into fading and then
 * inactive. The bloom and blur filters go at the start of the fade, the motion blur and the sound
 * at the end. The sound has a state of its own, which outlives the shock by a cooldown and returns
 * to idle only while no shock runs. Rally mode and shell shock exclude each other: neither starts
 * while the other is running.
 */
#include "player/Player/ShellShockManager.h"

#include "audio/AudioBus.h"
#include "audio/Music.h"
#include "core/GameTicks.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"

uint8_t g_bDisableShellShock = 0;

namespace {

constexpr uint8_t kRumbleEffect = 2;

// A type's level colours: bloom, blur and flash, each opaque.
struct ShellShockColours {
  CColor bloom;
  CColor blur;
  CColor flash;
};

// Type 0's colour words carry no field id: black.
ShellShockColours ColoursOf(int type) {
  ShellShockColours colours;
  if (type < 1) return colours;
  // Types 1 and 2 use rows 0 and 1, and each row holds three ids per colour, starting at 0, 3 and
  // 6.
  const uint32_t(&ids)[9] = PlayerLevelDataField::kShellShockColours[type - 1];
  colours.bloom = PlayerLevelDataField::ReadColour(&ids[0]);
  colours.blur = PlayerLevelDataField::ReadColour(&ids[3]);
  colours.flash = PlayerLevelDataField::ReadColour(&ids[6]);
  return colours;
}

bool IsBloomAllowed() { return PlayerLevelDataField::ReadInt(PlayerLevelDataField::kShellShockBloomAllowed) != 0; }

bool SingleLocalPlayer() { return g_GameSettings.GetLocalPlayerCount() <= 1; }

}  // namespace

void ShellShockManager::Init(Player* player) {
  m_player = player;
  m_state = kInactive;
}

int ShellShockManager::GetPlayerIndex() const { return m_player != nullptr ? m_player->GetPlayerIndex() : 0; }

void ShellShockManager::StartShellShock(int type, float strength) {
  if (g_bDisableShellShock != 0 || m_player == nullptr) return;
  if (type < kType0 || type > kType2) return;
  if (m_player->GetRallyModeManager().IsActive()) return;
  m_type = static_cast<EShellShockType>(type);
  m_strength = strength;
  // For a shock that is already active this call does nothing, but the type stored above has
  // changed, so its fade uses the new type's tuning.
  SetState(kActive);
}

void ShellShockManager::Update(float dt) {
  switch (m_state) {
    case kInactive: ProcessInactive(dt); break;
    case kActive:
    case kFading: ProcessActive(dt); break;
  }
}

void ShellShockManager::SetState(EShellShockState state) {
  // The hooks run on a change alone; ProcessActive asks for fading in each frame of the fade and
  // relies on this to run OnFade once.
  if (state == m_state) return;
  m_state = state;
  switch (state) {
    case kFading: OnFade(); break;
    case kActive: OnActivate(); break;
    case kInactive: OnDeactivate(); break;
  }
}

void ShellShockManager::ProcessActive(float dt) {
  m_remainingTime -= dt / kTicksPerSecond;
  // The end is tested before the fade, so a long frame can go from active straight to inactive
  // without OnFade; OnDeactivate then removes the filters itself, with no fade.
  if (m_remainingTime <= 0.0f) {
    SetState(kInactive);
  } else if (m_remainingTime <= m_fadeTime) {
    SetState(kFading);
  }
}

void ShellShockManager::ProcessInactive(float dt) {
  if (m_soundCooldown > 0.0f) {
    // The frame that uses up the cooldown still returns, so idle follows one update later: with
    // frames of 0.1 seconds, 0.33 is used up in the fourth and the sound is idle in the fifth.
    m_soundCooldown -= dt / kTicksPerSecond;
    return;
  }
  if (m_soundState == kSoundEnded) m_soundState = kSoundIdle;
}

void ShellShockManager::OnActivate() {
  const ShellShockTuning& tuning = g_playerTuning.shellShock[m_type];
  const ShellShockColours colours = ColoursOf(m_type);
  const int index = GetPlayerIndex();
  if (CCamera* camera = m_player->GetCamera()) camera->StartCameraShake(tuning.cameraShakeType, nullptr, m_strength);
  m_remainingTime = tuning.duration;
  m_fadeTime = tuning.fadeTime;
  // A fade longer than the shock gets one second ahead of it: duration 2 and fade 3 give 4
  // seconds, of which the last 3 fade.
  if (m_fadeTime > tuning.duration) m_remainingTime = m_fadeTime + 1.0f;
  g_inputMgr.SetFeedback(static_cast<uint8_t>(index), kRumbleEffect, 0, tuning.rumbleValues[0] * m_strength,
                         tuning.rumbleValues[1] * m_strength);
  if (SingleLocalPlayer()) {
    CFader::Flash(colours.flash, tuning.flashValues[0], tuning.flashValues[1], true, 0, 0);
  } else {
    CFader::Flash(colours.flash, tuning.flashValues[0], tuning.flashValues[1], false, index, 0);
  }
  if (IsBloomAllowed()) {
    m_bloomPushed = CBloomFilter::GetSingleton()->Set(index, tuning.bloomIntensity, colours.bloom, tuning.bloomLevel,
                                                      tuning.bloomFadeTicks, true);
  }
  MotionBlur::SetFrameBlur(tuning.motionBlurAmount, tuning.motionBlurRampIn * kTicksPerSecond,
                           tuning.motionBlurRampOut * kTicksPerSecond, tuning.duration * kTicksPerSecond);
  StartSoundEffects();
  m_blurPushed = CBlurFilter::GetSingleton()->Set(index, tuning.blurStrength, colours.blur, tuning.blurOption,
                                                  tuning.blurAmount, tuning.blurOption2, tuning.blurSwitch1 != 0,
                                                  tuning.blurSwitch2 != 0, tuning.blurSwitch3 != 0, tuning.blurFade,
                                                  true);
}

void ShellShockManager::OnFade() {
  const ShellShockTuning& tuning = g_playerTuning.shellShock[m_type];
  RemoveShellShockFilters(tuning.bloomPopFade, tuning.fadeTime);
}

void ShellShockManager::RemoveShellShockFilters(int bloomPopFade, float blurPopFade) {
  const int index = GetPlayerIndex();
  if (m_bloomPushed) {
    CBloomFilter::GetSingleton()->Pop(index, bloomPopFade);
    m_bloomPushed = false;
  }
  if (m_blurPushed) {
    CBlurFilter::GetSingleton()->Pop(index, blurPopFade);
    m_blurPushed = false;
  }
}

void ShellShockManager::OnDeactivate() {
  EndSoundEffects();
  MotionBlur::StopFrameBlur();
  RemoveShellShockFilters(0, 0.0f);
}

void ShellShockManager::StartSoundEffects() {
  // The bus and music calls take no player index, so with several local players the shock stays
  // silent. Sound is tried just at activation, so a shock that begins during the cooldown makes
  // none.
  if (m_type <= kType0 || !SingleLocalPlayer() || m_soundState != kSoundIdle) return;
  ActivateBus(kShellShockBus, kBusSlot);
  MUSIC_SendEvent(kSoundPlaying);
  m_soundState = kSoundPlaying;
}

void ShellShockManager::EndSoundEffects() {
  if (m_soundState != kSoundPlaying) return;
  DeactivateBus(kShellShockBus, kBusSlot);
  MUSIC_SendEvent(kSoundEnded);
  m_soundState = kSoundEnded;
  m_soundCooldown = kSoundCooldown;
}
