/*
 * Gives a grenade a new velocity in a single run of the action. Run resolves the weak reference
 * through GetGrenade and hands a live grenade to ThrowGrenade.
 */
#include "ai/tactics/KickGrenadeAction.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CThrownBullet.h"
#include "scene/SceneNode.h"

KickGrenadeAction::KickGrenadeAction(CThrownBullet* grenade) { m_grenade.Set(grenade); }

CThrownBullet* KickGrenadeAction::GetGrenade() const { return CThrownBullet::Of(m_grenade.Get()); }

void KickGrenadeAction::ThrowGrenade(SoldierAI* agent, CThrownBullet& grenade) {
  // A speed of 0.2 at 25 degrees gives about 0.18 forward and 0.08 up.
  const float speed = MathFunRandomReal(kThrowSpeedMin, kThrowSpeedMax);
  const float lift =
      MathFunRandomReal(kThrowLiftMinDegrees, kThrowLiftMaxDegrees) * kestrel::core::kDegreesToRadians;
  // (0, speed, 0) turned up about x by the lift, then by the soldier's facing.
  const CVector3 local(0.0f, speed * std::cos(lift), speed * std::sin(lift));
  CVector3 world = local;
  // Without an agent or body the velocity keeps its local axes, so it points along world y.
  if (const SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr) {
    const CMatrix& m = body->GetTMLocalToWorld();
    world = m.GetRight() * local.x + m.GetFront() * local.y + m.GetUp() * local.z;
  }
  grenade.SetVelocity(world);
}

bool KickGrenadeAction::Run(float, SoldierAI* agent) {
  // Set before the grenade is looked up, so IsBusy turns false even when it is gone.
  SetHasRun();
  if (CThrownBullet* grenade = GetGrenade()) ThrowGrenade(agent, *grenade);
  return false;
}
