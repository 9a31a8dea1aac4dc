/*
 * Answers a grenade hot spot through a small state machine kept on the soldier: request word 0
 * must carry this tactic's key, and word 1 holds the step. A grenade just seen leads by a random
 * draw to an escape, or to a kick or throw-back when it is within reach. A queued reaction moves
 * word 1 on to the fighting and idling step, while an escape without a path moves it to a retry
 * that tries another direction next turn. With the step stored there, one instance can serve many
 * soldiers.
 */
#include "ai/tactics/GrenadeReactionsTactic.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/HotSpotController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/tactics/CombatTactic.h"
#include "ai/tactics/HotSpotTactic.h"
#include "ai/tactics/KickGrenadeAction.h"
#include "ai/tactics/PickupGrenadeAction.h"
#include "ai/tactics/TacticMovement.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CThrownBullet.h"
#include "objects/HotSpotPoint.h"
#include "scene/SceneNode.h"

// Eval compares request word 0 with this key, so a changed name or hash has to fail the build and
// not leave requests unanswered.
static_assert(AI::Creative::GrenadeReactionsTactic::kRegistryKey == 0x08FC78A2u);
static_assert(AI::Creative::GrenadeReactionsTactic::kCrouch == 0x708E349Eu);

using AI::RuntimeRig::IRigInstance;

namespace AI::Creative {

namespace {

// The grenade behind a spot; null when its source is gone or is no grenade.
CThrownBullet* GrenadeOf(const HotSpotPoint* spot) {
  return spot != nullptr ? CThrownBullet::Of(spot->GetSource()) : nullptr;
}

CVector3 RotatedAboutZ(const CVector3& v, float angle) {
  // A positive angle turns counter-clockwise seen from above, and height is kept: (1, 0) turned by
  // a quarter circle becomes (0, 1).
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return CVector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The retry an escape that found no path moves on to.
uint32_t NextRetry(uint32_t state) {
  // Failed escapes alternate: the first failure leads to the first side, the next to the other
  // side, then back again until a path is found. Other steps stay as they are.
  switch (state) {
    case GrenadeReactionsTactic::kGrenadeSeen:
    case GrenadeReactionsTactic::kRetryOtherSide:
      return GrenadeReactionsTactic::kRetryFirstSide;
    case GrenadeReactionsTactic::kRetryFirstSide:
      return GrenadeReactionsTactic::kRetryOtherSide;
    default:
      return state;
  }
}

}  // namespace

GrenadeReactionsTactic* GrenadeReactionsTactic::GetInstance() {
  alignas(GrenadeReactionsTactic) static unsigned char storage[sizeof(GrenadeReactionsTactic)];
  static GrenadeReactionsTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) GrenadeReactionsTactic();
  return instance;
}

// Picks a direction, lays it off from the grenade at the given distance and lets the pathfinder
// refine the point. A soldier close to the grenade runs from the thrower; one farther off leaves
// at an angle to the line of the throw. The grenade's own position comes back when no direction
// can be formed.
CVector3 GrenadeReactionsTactic::GetSafePosition(SoldierAI* soldier, HotSpotPoint* spot, float distance) {
  const CVector3 g = spot->GetPosition();
  const CThrownBullet* grenade = GrenadeOf(spot);
  const SceneNode* thrower = grenade != nullptr ? grenade->GetFiredBy() : nullptr;
  if (thrower == nullptr) return g;
  const CVector3 s = soldier->GetPosition();
  const CVector3 t = thrower->GetTMLocalToWorld().GetPos();
  const uint32_t state = soldier->GetRequestWord(1);
  CVector3 direction;
  if (s.DistanceSquaredXY(g) < kNearSquared) {
    float angle = MathFunRandomReal(-kNearTurn, kNearTurn);
    // The half turn reverses the escape, from away from the thrower to towards him, for when the
    // way back was blocked.
    if (state == kRetryOtherSide) angle += kestrel::core::kPi;
    direction = RotatedAboutZ(s - t, angle);
  } else {
    float angle = MathFunRandomReal(kFarTurnMin, kFarTurnMax);
    // The sign of this cross product tells his side. With the thrower at (0, 0), the grenade at
    // (10, 0) and the soldier at (10, 5) it is 10*5 - 5*0 = 50 and the angle keeps its sign; at
    // (10, -5) it is -50 and the angle flips.
    const CVector3 fromThrower = s - t;
    const CVector3 fromGrenade = s - g;
    // Out on the soldier's own side of the throw line.
    if (fromThrower.x * fromGrenade.y - fromThrower.y * fromGrenade.x < 0.0f) angle = -angle;
    // Undoes the choice of side above, so this retry crosses the throw line. The other-side retry
    // returns to his own side with a newly drawn angle.
    if (state == kRetryFirstSide) angle = -angle;
    direction = RotatedAboutZ(g - t, angle);
  }
  // A zero vector cannot be stretched to a length; it arises, for example, when he stands exactly
  // where the thrower is.
  if (direction.Length() <= 0.0f) return g;
  direction.SetLength(distance);
  return soldier->GetPathfinderController().GetRefinedPosition(s, g + direction, 2.0f * distance);
}

bool GrenadeReactionsTactic::GetClear(SoldierAI* soldier, HotSpotPoint* spot) {
  const float distance = spot->GetRadius() + kEscapeBeyondRadius;
  const CThrownBullet* grenade = GrenadeOf(spot);
  // The thrower is checked here because the grenade-specific search needs him for its direction;
  // without one the general hot spot search is used.
  const CVector3 escape = grenade != nullptr && grenade->GetFiredBy() != nullptr
                              ? GetSafePosition(soldier, spot, distance)
                              : HotSpotTactic::GetSafePosition(soldier, spot->GetPosition(), distance);
  bool queued = false;
  if (const SceneNode* body = soldier->GetGameObject()) {
    CMatrix placement = body->GetTMLocalToWorld();
    // Only the position is replaced, so the destination keeps the direction he faces now.
    placement.SetPos(escape);
    if (IRigInstance* rig = soldier->GetRigController().GetFixedFireRigAtDestination(placement)) {
      TacticMovement::PositionRigOnTerrain(rig);
      queued = TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetMaxTravelSpeed(soldier), false,
                                         HotSpotTactic::ClipDistance(soldier), FLT_MAX, true, nullptr);
    }
  }
  // Written on success and failure alike. Eval ignores the returned value and accepts the turn, so
  // this word alone makes a failed escape try again.
  soldier->SetRequestWord(1, queued ? kAfterReaction : NextRetry(soldier->GetRequestWord(1)));
  return queued;
}

void GrenadeReactionsTactic::ReactToSeenGrenade(SoldierAI* soldier, HotSpotPoint* spot, float distanceSquared) {
  if (MathFunRandomReal(0.0f, 1.0f) > kRunClearAbove) {
    GetClear(soldier, spot);
    return;
  }
  IRigInstance* rig = spot->GetRig();
  const bool reachable = spot->GetReactionFlag() && rig != nullptr && rig->GetLockedBy() == nullptr &&
                         distanceSquared <= kReachSquared;
  // The walk to the grenade is clipped and limited by the squared distance itself.
  if (!reachable || !TacticMovement::MoveToRig(soldier, rig, TacticMovement::GetMaxTravelSpeed(soldier), false,
                                               distanceSquared, distanceSquared, true, nullptr)) {
    GetClear(soldier, spot);
    return;
  }
  CThrownBullet* grenade = GrenadeOf(spot);
  if (MathFunRandomReal(0.0f, 1.0f) < kKickBelow) {
    TacticMovement::AddStationaryAction(soldier, rig, kKick, nullptr, WeaponController::kNoVoiceCall);
    if (CStationaryAction* follow = TacticMovement::AddStationaryAction(soldier, rig, kKickFollowThrough, nullptr,
                                                                        WeaponController::kNoVoiceCall)) {
      // The release belongs to the last animation, since the kick before it uses the same rig. The
      // kick action is linked to this follow-through and is left out if that could not be added.
      follow->SetReleaseRigOnEnd(true);
      soldier->Actions().AddLinkedAction(std::make_unique<KickGrenadeAction>(grenade));
    }
  } else {
    auto pickup = std::make_unique<PickupGrenadeAction>(grenade);
    if (pickup != nullptr) {
      pickup->SetAction(soldier, rig, kPickup, 0);
      soldier->Actions().AddAction(std::move(pickup));
    }
    // Queued after the pickup on the same rig, so the release at its end comes once both are done.
    if (CStationaryAction* throwBack =
            TacticMovement::AddStationaryAction(soldier, rig, kThrowBack, nullptr, WeaponController::kNoVoiceCall)) {
      throwBack->SetReleaseRigOnEnd(true);
    }
  }
  // Set as soon as the reaction is queued, so the next turn does not draw a second reaction to the
  // same grenade.
  soldier->SetRequestWord(1, kAfterReaction);
}

bool GrenadeReactionsTactic::AfterReaction(SoldierAI* soldier) {
  IRigInstance* rig = soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  const TargetableObject* target = soldier->Targeting().GetLastComputedTarget();
  if (target != nullptr) {
    if (CombatTactic::HasChangedPosition(soldier, target, rig)) return true;
    WeaponController& weapons = soldier->WeaponSystem();
    // A shot needs a visible target, a valid aim and bullets. If one is lacking he idles, and as
    // the step stays the same the test is repeated next turn.
    if (soldier->Targeting().IsCurrentTargetVisible() && weapons.IsValidFireOrientation(target) &&
        weapons.WeaponQuery(WeaponController::kHasBullets)) {
      const int32_t context = weapons.WeaponQuery(WeaponController::kCanCrouchFire) ? 1 : 0;
      weapons.AddStationaryFireAction(context, target, rig);
      return true;
    }
  }
  TacticMovement::AddStationaryAction(soldier, rig, kIdleAfterReaction, nullptr, WeaponController::kNoVoiceCall);
  soldier->SetRequestWord(1, kAfterReaction);
  return true;
}

bool GrenadeReactionsTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  HotSpotPoint* spot = soldier->GetHotSpotController()->GetLastComputedHotSpot();
  // The step in word 1 counts only while the last computed hot spot is a grenade whose source
  // still exists; otherwise the turn is declined and the word kept.
  if (spot == nullptr || spot->GetType() != HotSpotPoint::kGrenade || spot->GetSource() == nullptr) return false;
  const float distanceSquared = soldier->GetPosition().DistanceSquared(spot->GetPosition());
  if (soldier->GetRequestWord(0) != kRegistryKey) return false;
  switch (soldier->GetRequestWord(1)) {
    case kGrenadeSeen:
      ReactToSeenGrenade(soldier, spot, distanceSquared);
      return true;
    case kRetryFirstSide:
    case kRetryOtherSide:
      GetClear(soldier, spot);
      return true;
    case kAfterReaction:
      return AfterReaction(soldier);
    case kGrenadeBehindCover: {
      IRigInstance* held = soldier->GetRigController().GetRig();
      // The crouch needs a held rig that is a cover point. Word 1 is left alone, so he crouches
      // again each turn while both stay true.
      if (held == nullptr || (held->GetFlags() & AI::RuntimeRig::Protocols::kCoverPoint) == 0) return false;
      TacticMovement::AddStationaryAction(soldier, held, kCrouch, nullptr, WeaponController::kNoVoiceCall);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace AI::Creative
