// The feedback of a hit on the player: the HUD's hit indicator, the camera shake,
// the view kick that springs back, the weapon model's hit event and the impact sound.
#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/DamageEvent.h"

namespace {

constexpr int kHitShakeType = 19;
constexpr uint32_t kEventWeaponHit = NameCrc("HitReaction");
constexpr int kImpactSoundPlayer = 42;
constexpr int kImpactKindBullet = 1;
constexpr int kImpactKindExplosion = 2;
constexpr int kImpactKindMelee = 5;
// The cosine and sine of 22.5 degrees: the borders of the ring's eight sectors.
constexpr float kSectorCos = 0.924f;
constexpr float kSectorSin = 0.383f;

// In a team game a team-mate's hits give no feedback.
bool FromTeamMate(const Player& player, const SceneNode* attacker) {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const bool teamGame = core != nullptr && (core->mpGameFlags & SCoreGameSettings::kTeamGame) != 0;
  // A missing attacker, or one that is no avatar, does not count as a team-mate, so its hits keep
  // their feedback.
  if (!g_GameSettings.IsMultiplayer() || !teamGame || attacker == nullptr) return false;
  const IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(attacker);
  return avatar != nullptr && avatar->GetTeamEnum() == player.GetTeamEnum();
}

}  // namespace

// Expects a unit vector. Its x picks the band and the sign of y the half: (0, -1) gives 0, (-1, 0)
// gives 2, (0, 1) gives 4, (1, 0) gives 6, and (0.7, -0.7) lies between the two borders with y
// negative, so 7. A zero vector ends at 4.
int Player::GetHitIndicatorDirection(const CVector3& direction) {
  const float a = direction.y;
  const float b = direction.x;
  int index = a < 0.0f ? 0 : 4;
  if (b > kSectorCos) {
    index = 6;
  } else if (b < -kSectorCos) {
    index = 2;
  } else if (b > kSectorSin && b < kSectorCos) {
    index = a < 0.0f ? 7 : 5;
  } else if (b > -kSectorCos && b < -kSectorSin) {
    index = a < 0.0f ? 1 : 3;
  }
  return index;
}

void Player::PlayDamage(const DamageEvent& event) {
  SceneNode* attacker = event.GetAttacker();
  // Written as a negated comparison so that a NaN amount is dropped along with zero and negative
  // ones.
  if (m_dying || attacker == this || !(event.GetAmount() > 0.0f)) return;
  if (FromTeamMate(*this, attacker)) return;
  const DamageEvent::EDamageType type = event.GetDamageType();
  const bool explosion = type == DamageEvent::kExplosion;
  const bool melee = type == DamageEvent::kMelee;
  // Either way the vector points along the hit's push: from the hit position towards the player
  // for a blast or a blow, along the flight for a bullet.
  CVector3 d = explosion || melee ? GetPosition() - event.GetHitPosition() : event.GetBulletDirection();
  if (d.LengthSquared() > 0.0f) d.SetLength(1.0f);
  if (CCamera* camera = GetCamera()) {
    if (const auto showHitIndicator = kestrel::player::g_steps.showHitIndicator) {
      showHitIndicator(*camera, GetHitIndicatorDirection(d));
    }
    if (!explosion) {
      const CVector3 away = -d;
      camera->StartCameraShake(kHitShakeType, &away, 1.0f);
    }
  }
  CVector3 front;
  CVector3 right;
  GetForward(front);
  GetRightward(right);
  // Only the parts along the player's right and front axes count, and they are scaled back to
  // length 1, so a steep hit kicks as hard as a level one: parts 0.3 and 0.4 become 0.6 and 0.8.
  // With neither part, both stay 0.
  CVector3 k(right.Dot(d), front.Dot(d), 0.0f);
  if (k.LengthSquared() > 0.0f) k.SetLength(1.0f);
  m_hitReactionBlend = k.x;
  m_view.KickFromHit(k.x, k.y);
  if (m_inventory.GetCurrent() != nullptr) m_inventory.GetCurrent()->TriggerScriptEvent(static_cast<int>(kEventWeaponHit), nullptr);
  const int kind = explosion ? kImpactKindExplosion : melee ? kImpactKindMelee : kImpactKindBullet;
  const bool byAvatar = attacker != nullptr && SceneNodeCast<IAvatarContext>(attacker) != nullptr;
  PlayImpactSound(kImpactSoundPlayer, kind, event.GetHitPosition(), byAvatar, true);
  // Reached only by hits that passed the early returns, so a team-mate's hit does not widen the
  // spread.
  m_aiming.MarkHit();
}


