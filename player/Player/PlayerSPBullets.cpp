// A bullet reaching the single player's collision capsule: his own shots pass through;
// a projectile's damage, less its loss over the distance flown, goes to his event
// machine as bullet damage; every hit counts in the level's statistics.
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "scene/CBullet.h"
#include "scene/DamageEvent.h"

void PlayerSP::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  if (IsDying()) return;
  SceneNode* shooter = bullet.GetFiredBy();
  if (shooter == this) {
    bullet.Penetrate(collision);
    return;
  }
  if (bullet.AsProjectile() != nullptr) {
    const float damage = bullet.GetDamage();
    const float attenuation = bullet.CalculateAttenuation(this);
    DamageEvent event;
    event.InitializeAsBulletDamage(shooter, this, attenuation < damage ? damage - attenuation : 0.0f, bullet,
                                   collision);
    if (IEventReceiver* receiver = GetEventReceiver()) receiver->HandleEventOrMessage(event);
  }
  if (GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP()) stats->Notify(GAMEPLAY_STAT_HITS_TAKEN, 0, 1);
  if (GetHealth() <= 0.0f) {
    SetIsDying(true);
    StartDeathSequence();
  }
}
