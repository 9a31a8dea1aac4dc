// Damage between team mates in a multiplayer team game, shared out by the game's
// friendly-fire mode.
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "render/CCamera.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"

namespace {

enum EFriendlyFireMode { kVictimTakesIt = 0, kShared = 1, kAttackerTakesIt = 2, kNobody = 3 };

constexpr uint8_t kRumbleEffect = 10;
constexpr int kShakeHard = 3;
constexpr int kShakeLight = 0;
constexpr float kShakeIntensity = 1.0f;

struct Feedback {
  float rumbleStrength;
  float rumbleDuration;
  int shake;
};
constexpr Feedback kHardFeedback{1.0f, 0.12f, kShakeHard};
constexpr Feedback kLightFeedback{0.5f, 0.06f, kShakeLight};

// Rumble on the player's port and a shake of his camera; avatars that are no local
// player feel nothing.
void Feel(IAvatarContext* avatar, const Feedback& feedback) {
  IAvatarContext* player = avatar != nullptr && avatar->IsPlayer() ? avatar : nullptr;
  if (player == nullptr) return;
  const int port = player->GetPlayerIndex();
  // The range test comes before the cast: a port of -1 narrowed to a byte would become 255. A
  // player whose port is out of range gets no rumble but can still get the camera shake.
  if (port >= 0 && port < CInputManager::kNumPorts) {
    g_inputMgr.SetFeedback(static_cast<uint8_t>(port), kRumbleEffect, 0, feedback.rumbleStrength,
                           feedback.rumbleDuration);
  }
  if (CCamera* camera = player->GetCamera()) camera->StartCameraShake(feedback.shake, nullptr, kShakeIntensity);
}

// Called for the victim alone, and just in the modes that cost him health; the attacker's delay is
// not reset here even when he takes a share.
void RestartRegeneration(IAvatarContext* avatar) {
  if (avatar != nullptr && avatar->IsPlayer()) avatar->ResetHealthRegenerateDelay();
}

}  // namespace

void MPUtilities::ProcessFriendlyFire(float damage, IAvatarContext* victim, IAvatarContext* attacker,
                                      float& victimDamage, float& attackerDamage) {
  // Both outputs are cleared before the mode is read, so kNobody and any unknown mode reach the
  // default case with no damage and no feedback.
  victimDamage = 0.0f;
  attackerDamage = 0.0f;
  switch (g_GameSettings.GetFriendlyFireMode()) {
    case kVictimTakesIt:
      victimDamage = damage;
      RestartRegeneration(victim);
      Feel(victim, kHardFeedback);
      break;
    case kShared:
      // A hit of 30 gives 15 to each side; the halves add up to the full damage, and both players
      // get the light feedback.
      victimDamage = damage * 0.5f;
      attackerDamage = damage * 0.5f;
      RestartRegeneration(victim);
      Feel(victim, kLightFeedback);
      Feel(attacker, kLightFeedback);
      break;
    case kAttackerTakesIt:
      attackerDamage = damage;
      Feel(attacker, kHardFeedback);
      break;
    default:
      break;
  }
}
