/*
 * Lets the stationary animation's result steer the grenade: while it plays, the grenade is kept at
 * the hand joint, and on the run in which it ends, the grenade is thrown.
 */
#include "ai/tactics/PickupGrenadeAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/tactics/KickGrenadeAction.h"
#include "anim/Skeleton.h"
#include "core/CMatrix.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownBullet.h"
#include "scene/SceneNode.h"

PickupGrenadeAction::PickupGrenadeAction(CThrownBullet* grenade) { m_grenade.Set(grenade); }

CThrownBullet* PickupGrenadeAction::GetGrenade() const { return CThrownBullet::Of(m_grenade.Get()); }

bool PickupGrenadeAction::Run(float dt, SoldierAI* agent) {
  const bool playing = CStationaryAction::Run(dt, agent);
  CThrownBullet* grenade = GetGrenade();
  if (playing) {
    SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
    CSoldierObject* soldier = body != nullptr ? SceneNodeCast<CSoldierObject>(body) : nullptr;
    ORVO::Character::Skeleton* skeleton = soldier != nullptr ? soldier->GetSkeleton() : nullptr;
    const CMatrix* hand = skeleton != nullptr ? skeleton->GetMatrix(skeleton->FindJoint(kHandPoint)) : nullptr;
    // Without a grenade or a hand joint the animation simply plays on; attaching is tried again on
    // the next run.
    if (grenade == nullptr || hand == nullptr) return true;
    if (!m_inHand) {
      grenade->Attach(*soldier, InheritFromParent::All, *hand);
      m_inHand = true;
    } else {
      // The grenade's parent is the soldier and not the joint, so its local matrix must be written
      // anew as the hand moves.
      grenade->SetTMLocalToParent(*hand);
    }
    return true;
  }
  if (grenade != nullptr) {
    // A grenade that never reached the hand has nothing to detach from, but is thrown all the
    // same.
    if (m_inHand) grenade->Detach();
    KickGrenadeAction::ThrowGrenade(agent, *grenade);
  }
  m_inHand = false;
  return false;
}
