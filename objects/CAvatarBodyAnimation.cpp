// A multiplayer avatar's animation: the upper and lower body's animations chosen from
// its stance, weapon and movement, aiming, and its death.

#include "objects/CAvatarBody.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/TaskFactory.h"
#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/CWeapon.h"
#include "render/CRigidRenderNode.h"
#include "render/PoseMesh.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scene/WeaponClass.h"

namespace {

using kestrel::core::kPi;
constexpr float kCorpseFadeSeconds = 5.0f;
constexpr const char* kStanceNames[4] = {"prone", "crouch", "stand", "dead"};
// Brings a finite angle into -pi to pi by whole turns, leaving both ends as they are. 4.0 becomes
// 4.0 - 6.283 = -2.283, the same direction measured the other way round.
float WrapAngle(float angle) {
  while (angle > kPi) angle -= 2.0f * kPi;
  while (angle < -kPi) angle += 2.0f * kPi;
  return angle;
}
// Moves value by at most step and stops on the target instead of passing it: 0.9 towards 1.0 with
// step 0.3 gives 1.0. It expects a step of zero or more.
float MoveToward(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}
// The 48 is the size of the name buffer in OnAnimationCycleEnd, which the pointer cannot carry, so
// the two must change together. Text that does not fit is cut off.
void Append(char* name, const char* text) {
  const size_t used = std::strlen(name);
  std::snprintf(name + used, 48 - used, "%s", text);
}

}  // namespace

const CAvatarBody::AnimRange CAvatarBody::s_animRanges[4] = {
    {-10000.0f, -10000.0f, -10000.0f, -10000.0f, -1, 0, 0, 0.0f},
    {-kPi, -kPi / 2.0f, -kPi, -1.5393804f, 0, 2, 0, 1.0f},
    {-kPi / 2.0f, kPi / 2.0f, -1.6022123f, 1.6022123f, 0, 1, 0, 0.0f},
    {kPi / 2.0f, kPi, 1.5393804f, kPi, 0, 2, 0, 1.0f},
};
// Lowest and highest slope of the aim, height over horizontal distance, indexed by stance like
// kStanceNames. Prone allows 0 to 0.268, level to about 15 degrees up; the dead entry allows level
// only.
const float CAvatarBody::MIN_TAN[4] = {0.0f, -0.176f, -0.7f, 0.0f};
const float CAvatarBody::MAX_TAN[4] = {0.268f, 0.577f, 0.839f, 0.0f};
// Both partitions are shared by all bodies and recognised by address: OnAnimationCycleEnd takes
// any pointer other than this one for the upper body, so callers must pass these objects and not
// copies.
ORVO::Character::Skeleton::Partition CAvatarBody::m_partitionLower;
ORVO::Character::Skeleton::Partition CAvatarBody::m_partitionUpper;

// No weapon (0) uses the same set as the single-shot gun and the second burst gun. A type not
// listed gives 0, which StartAnimation hands on as the set.
uint32_t CAvatarBody::AnimationSetOf(uint32_t weaponType) {
  switch (weaponType) {
    case WeaponClass::kThrown: return 0x4EAB4129;
    case WeaponClass::kIronSightsGun: return kIronSightsSet;
    case WeaponClass::kSecondBurstGun: return 0xB580790C;
    case kCrewServedWeapon: return 0x7C5493C6;
    case WeaponClass::kBurstGun: return 0x6AEC1DBC;
    case WeaponClass::kRifle: return 0x5DD01248;
    case 0:
    case WeaponClass::kSingleShotGun: return 0xB580790C;
    default: return 0;
  }
}

// Rounds the turn still needed to 0, 45, 90 or 180 degrees, with borders at 22.5, 67.5 and 157.5.
// From heading 0 to 1.0 (57 degrees) the result is -45, a left turn in SelectLowerAnimation; to
// -1.0 it is 45, a right turn.
int CAvatarBody::AngleDiffGtThreshold(float current, float target) {
  float difference = WrapAngle(target - current);
  const float size = std::fabs(difference);
  int magnitude = 0;
  if (size > 7.0f * kPi / 8.0f) {
    magnitude = 180;
  } else if (size > 3.0f * kPi / 8.0f) {
    magnitude = 90;
  } else if (size > kPi / 8.0f) {
    magnitude = 45;
  }
  if (magnitude == 0) return 0;
  // Towards smaller angles (clockwise from above) is positive; a half turn is
  // positive when the target is the larger heading.
  const bool positive = std::fabs(size - kPi) < 1e-6f ? target > current : difference < 0.0f;
  return positive ? magnitude : -magnitude;
}

void CAvatarBody::SetAimTarget(const CVector3& target) {
  CVector3 d = target - m_position;
  const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
  // Straight above or below the body there is no slope to limit and the division would fail, so
  // the target is then taken as it is.
  if (horizontal > 0.00001f) {
    const int stance = m_stance >= 0 && m_stance < 4 ? m_stance : STANCE_STAND;
    float tangent = d.z / horizontal;
    if (tangent > MAX_TAN[stance]) tangent = MAX_TAN[stance];
    if (tangent < MIN_TAN[stance]) tangent = MIN_TAN[stance];
    // Only the height is changed, so the aim keeps its compass direction. Standing, a target 10
    // out and 20 up has slope 2.0, which is cut to 0.839 and gives a height of 8.39 before the
    // line is set to the fixed aim distance.
    d.z = tangent * horizontal;
    d.SetLength(kAimDistance);
  }
  m_aimTarget = m_position + d;
}

// Leaning far leaves less room to peek: up to a lean of 0.5 either way the full -1 to 1 is
// allowed, at 0.8 only -0.7 to 0.7.
float CAvatarBody::GetAvatarPeek() const {
  const float limit = (m_lean >= -0.5f && m_lean <= 0.5f) ? 1.0f : 1.5f - std::fabs(m_lean);
  if (m_peek > limit) return limit;
  if (m_peek < -limit) return -limit;
  return m_peek;
}

CAvatarBody::RagdollImpulse CAvatarBody::DeathRagdollImpulse(const DamageEvent& event, int32_t stance,
                                                            const CVector3& thoracic) {
  RagdollImpulse impulse;
  const float amount = event.GetAmount();
  if (event.GetDamageType() == DamageEvent::kBullet) {
    impulse.source = thoracic - event.GetBulletDirection();
    impulse.strength = 0.015f + 0.00025f * amount;
    impulse.bodyId = event.GetHitBone();
    impulse.secondStrength = 150.0f + 0.25f * amount;
  } else if (event.GetDamageType() == DamageEvent::kExplosion) {
    impulse.source = event.GetHitPosition();
    impulse.radial = true;
    impulse.strength = 0.09f;
  }
  if (stance == STANCE_PRONE) {
    impulse.strength *= kRagdollProneScale;
    impulse.secondStrength *= kRagdollProneScale;
  }
  return impulse;
}

// Stores the event in the single pending slot and, where the body part may be interrupted, selects
// a new animation at once. Otherwise the event waits for the running upper cycle to end, and a
// later event replaces it. Death, jump and landing belong to the lower body, the rest to the
// upper. A melee directly after a melee is dropped, so it cannot restart itself.
void CAvatarBody::TriggerEvent(int32_t event) {
  if (event == EVENT_MELEE && m_lastUpperEvent == EVENT_MELEE) return;
  m_pendingEvent = event;
  if (event == EVENT_DEATH || event == EVENT_JUMP_START || event == EVENT_LANDING) {
    OnAnimationCycleEnd(&m_partitionLower);
  } else if (m_upperActive == 0 || event == EVENT_HIT || event == EVENT_MELEE || m_upperInterruptible != 0) {
    OnAnimationCycleEnd(&m_partitionUpper);
  }
  m_upperInterruptible = 0;
}

// Extends the stance name for the pending event, or switches the upper partition off when no upper
// event is left. The event is used up here, so one trigger plays one animation.
void CAvatarBody::SelectUpperAnimation(char* name) {
  m_upperActive = 1;
  m_movingWeaponReady = 0;
  // A shot fired while moving upright without iron sights is followed by the weapon-ready pose.
  // This reads the event of the previous selection, so it must stay ahead of the line that
  // overwrites m_lastUpperEvent.
  if (m_pendingEvent == EVENT_NONE && m_moveState != 0 && m_lastUpperEvent == EVENT_FIRE &&
      m_stance == STANCE_STAND && m_ironSights == 0 && AnimationSetOf(m_weaponType) != kIronSightsSet) {
    m_pendingEvent = EVENT_MOVING_WEAPON_READY;
  }
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  switch (m_pendingEvent) {
    case EVENT_FIRE:
    case EVENT_FIRE_ALT:
      Append(name, "_fire");
      if (m_ironSights != 0) Append(name, "_iron_sights");
      if (m_stance == STANCE_PRONE) m_proneUpperAction = 1;
      m_upperInterruptible = 1;
      break;
    case EVENT_MOVING_WEAPON_READY:
      Append(name, "_mv_wpnready");
      m_movingWeaponReady = 1;
      m_upperInterruptible = 1;
      break;
    case EVENT_RELOAD:
      Append(name, "_reload");
      if (m_stance == STANCE_PRONE) m_proneUpperAction = 1;
      break;
    case EVENT_HIT: Append(name, "_hit"); break;
    case EVENT_MELEE: Append(name, "_melee"); break;
    default:
      choreographer.Disable(&m_partitionUpper);
      m_upperActive = 0;
      break;
  }
  m_lastUpperEvent = m_pendingEvent;
  m_pendingEvent = EVENT_NONE;
  if (m_upperActive != 0) choreographer.Enable(&m_partitionUpper);
}

// Turns the body into a ragdoll, once, from SelectLowerAnimation. The damage event must have been
// stored before EVENT_DEATH is triggered, because the push is worked out from that copy here.
void CAvatarBody::StartDeath() {
  GetChoreographer().Disable(&m_partitionUpper);
  m_upperActive = 0;
  m_aiming.SetActive(false);
  // From here on OnAnimationCycleEnd starts no more animations on this body and only fades it out.
  m_ragdoll = 1;
  // The corpse is seen by its owner too.
  if (IRenderNode* node = GetDrawNode()) node->m_playerFilterOn = 0;
  m_avatarRenderNode.m_hideInOwnersView = 0;
  SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
  m_pendingEvent = EVENT_NONE;
  DetachObject(kCrewServedJoint);
  DetachObject(kWeaponJoint);
  m_pWeapon = nullptr;
  m_weaponType = 0;
  // The body's own position stands in for the chest when the skeleton has no such attach point.
  CVector3 thoracic = m_position;
  CMatrix joint;
  if (GetAttachPointMatrix(ZQ::CRC32::CalcString("JO_thoracic"), joint)) {
    thoracic = SceneNode::GetTMLocalToWorld().TransformPoint(joint.GetPos());
  }
  m_ragdollImpulse = DeathRagdollImpulse(m_damageEvent, m_stance, thoracic);
  GetChoreographer().SetRagdoll(m_ragdollImpulse.source, this, m_ragdollImpulse.radial, m_ragdollImpulse.strength,
                                m_ragdollImpulse.bodyId, m_ragdollImpulse.secondStrength, &m_partitionLower);
  m_ragdollRootPosition = m_position;
  m_ragdollRootHeading = m_heading;
}

// Chooses in order of urgency: death, jump, landing, then standing still or moving. The name
// arrives holding the stance word and is extended; an emptied name tells OnAnimationCycleEnd to
// start nothing.
void CAvatarBody::SelectLowerAnimation(char* name) {
  m_turning = 0;
  if (m_pendingEvent == EVENT_DEATH) {
    name[0] = '\0';
    StartDeath();
    return;
  }
  if (m_pendingEvent == EVENT_JUMP_START && m_stance == STANCE_STAND) {
    // Only a jump from standing still has its own animation. A jump on the move uses up the event
    // and starts no new lower task.
    if (m_moveState == 0) {
      Append(name, "_jump");
    } else {
      name[0] = '\0';
    }
    m_pendingEvent = EVENT_NONE;
    return;
  }
  if (m_pendingEvent == EVENT_LANDING) {
    name[0] = '\0';
    m_pendingEvent = EVENT_NONE;
    return;
  }
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  if (m_moveState == 0) {
    // The weapon-ready pose belongs to movement, so it ends as soon as the lower body selects a
    // standing animation.
    if (m_movingWeaponReady != 0) {
      choreographer.Disable(&m_partitionUpper);
      m_upperActive = 0;
    }
    if (m_pendingTurn != 0 && m_weaponType != kCrewServedWeapon) {
      // Turns of 45, 90 and 180 degrees are named only for standing without iron sights: a pending
      // turn of -90 gives "stand_turn_left_90". Every other case turns by 45, and
      // UpdateAvatarAnimation asks again while the rest is still too large.
      if (m_stance == STANCE_STAND && m_ironSights == 0) {
        char size[16];
        std::snprintf(size, sizeof size, "_%d", m_pendingTurn < 0 ? -m_pendingTurn : m_pendingTurn);
        Append(name, "_turn");
        Append(name, m_pendingTurn < 0 ? "_left" : "_right");
        Append(name, size);
      } else {
        Append(name, m_pendingTurn < 0 ? "_turn_left_45" : "_turn_right_45");
      }
      if (m_ironSights != 0 && m_stance != STANCE_PRONE) Append(name, "_iron_sights");
      // While this is set, UpdateAvatarAnimation turns the heading by the animation's own root
      // rotation. The next lower selection clears it.
      m_turning = 1;
      m_pendingTurn = 0;
    } else if (m_ironSights != 0 && m_targetStance == m_stance) {
      Append(name, "_idle_iron_sights");
    } else if (m_targetStance != m_stance && m_targetStance >= 0 && m_targetStance < 4) {
      Append(name, "2");
      Append(name, kStanceNames[m_targetStance]);
      // The new stance counts from the start of the transition, so the next selection goes on to
      // its idle. Standing to crouch plays "stand2crouch", then "crouch_idle".
      m_stance = m_targetStance;
    } else {
      Append(name, "_idle");
    }
    return;
  }
  // Moving off cuts short an upper action begun while prone and drops the event that was waiting.
  if (m_proneUpperAction != 0) {
    choreographer.Disable(&m_partitionUpper);
    m_upperActive = 0;
    m_pendingEvent = EVENT_NONE;
  }
  m_heading = m_targetHeading;
  SetMatrix();
  if (m_targetStance >= 0 && m_targetStance < 4) m_stance = m_targetStance;
  // The name is written anew because the stance may just have changed without a transition: a
  // standing body told to crouch while moving gets "crouch_mv", not a name starting with "stand".
  std::snprintf(name, 48, "%s_mv", kStanceNames[m_stance]);
}

// The state is the CRC of the assembled name, so a changed spelling finds no control and ends in
// the fallback state. A crew-served weapon ignores the name and has one state for everything.
void CAvatarBody::StartAnimation(const ORVO::Character::Skeleton::Partition& partition, const char* name) {
  const uint32_t animationSet = AnimationSetOf(m_weaponType);
  uint32_t state = ZQ::CRC32::CalcString(name);
  if (m_weaponType == kCrewServedWeapon) state = kCrewServedState;
  if (!ORVO::Anim::Pose::TaskFactory::ControlExists(animationSet, state)) state = kFallbackState;
  GetChoreographer().AddTask(animationSet, state, this, &partition);
}

// The one place where a partition gets its next animation, either because a cycle ended or because
// a caller wants a new choice at once. Callers must therefore set the stance, event or movement
// fields first.
void CAvatarBody::OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition* partition) {
  if (partition == nullptr) return;
  const bool lower = partition == &m_partitionLower;
  char name[48];
  const int stance = m_stance >= 0 && m_stance < 4 ? m_stance : STANCE_STAND;
  std::snprintf(name, sizeof name, "%s", kStanceNames[stance]);
  GetChoreographer().SetPlaybackMultiplier(m_jumping != 0 ? 0.5f : 1.0f);

  if (m_ragdoll != 0) {
    if (!lower) return;
    // m_hidden makes the fade start once, however often the lower cycle ends on a corpse.
    if (m_hidden == 0) {
      FadeOut(kCorpseFadeSeconds);
      if (CRigidRenderNode* node = m_pWeapon != nullptr ? m_pWeapon->GetRenderNode() : nullptr) {
        node->FadeOut(kCorpseFadeSeconds, 0.0f);
      }
      m_hidden = 1;
    }
    SetMatrix();
    return;
  }
  if (!lower) {
    // An idle upper body with no event waiting stays switched off.
    if (m_upperActive == 0 && m_pendingEvent == EVENT_NONE) return;
    SelectUpperAnimation(name);
  } else {
    SelectLowerAnimation(name);
  }
  std::snprintf(m_lastStateName[lower ? 0 : 1], sizeof m_lastStateName[0], "%s", name);
  // The ragdoll flag is tested again because SelectLowerAnimation may have started the death
  // during this very call.
  if ((lower || m_upperActive != 0) && m_ragdoll == 0 && name[0] != '\0') StartAnimation(*partition, name);
}

void CAvatarBody::SelectMoveRange(float angle) {
  const AnimRange& current = s_animRanges[m_animRangeIndex];
  // The current row is kept within its wider limits, but only while moving; coming from idle, a
  // row is always searched for.
  if (m_moveState != 0 && angle >= current.keepMin && angle <= current.keepMax) return;
  const int32_t previousId = current.animationId;
  const int32_t previousState = m_moveState;
  int found = -1;
  for (int index = 0; index < 4; ++index) {
    // The rows meet at their borders and the first match wins: exactly -pi/2 falls to row 1,
    // exactly pi/2 to row 2.
    if (angle >= s_animRanges[index].minAngle && angle <= s_animRanges[index].maxAngle) {
      found = index;
      break;
    }
  }
  // Rows 1 to 3 cover -pi to pi without a gap, so only an unwrapped angle or one that is not a
  // number gets here. The old row then stays in use.
  if (found < 0) {
    SysPrintMsg("WARNING - didn't find a valid animation range for angle: %f\n", static_cast<double>(angle));
  } else {
    m_animRangeIndex = found;
  }
  const AnimRange& range = s_animRanges[m_animRangeIndex];
  m_moveState = range.moveState;
  m_faceMovement = range.faceMovement;
  if (range.animationId != previousId || previousState == 0) OnAnimationCycleEnd(&m_partitionLower);
  // Out of idle the forward/back blend jumps straight to its target; between moving rows
  // UpdateAvatarAnimation slides it there.
  if (previousId == s_animRanges[0].animationId) m_fwdBckBlend = range.blendTarget;
}

// Reads the avatar's velocity, picks idle or a movement row, then settles the heading and places
// the body. The velocity comes first because the heading step depends on m_moveState and
// m_turning.
void CAvatarBody::UpdateAvatarAnimation(float dt) {
  SceneNode* avatar = m_pAvatarContext != nullptr ? m_pAvatarContext->GetAvatarNode() : nullptr;
  m_velocity = avatar != nullptr ? avatar->GetWorldLinearVelocity() : CVector3(0.0f, 0.0f, 0.0f);
  // Falling or climbing alone does not count as moving.
  m_velocity.z = 0.0f;
  const bool alive = m_pAvatarContext != nullptr && m_pAvatarContext->GetHealth() > 0.0f;
  if (alive) {
    float speed = m_velocity.Length();
    if (!std::isnormal(speed) && speed != 0.0f) speed = INFINITY;
    if (speed < s_IdleThreshold) {
      if (m_moveState != 0) {
        // The state is cleared before the new selection, which reads it to choose idle. Row 0
        // makes the next start snap its blend.
        m_moveState = 0;
        m_animRangeIndex = 0;
        m_fwdBckBlend = 0.0f;
        OnAnimationCycleEnd(&m_partitionLower);
      }
      m_idleMoveBlend = MoveToward(m_idleMoveBlend, 0.0f, kBlendRate * dt);
    } else {
      const float moveAngle = std::atan2(m_velocity.y, m_velocity.x);
      m_relativeMoveAngle = WrapAngle(moveAngle + m_heading);
      // Heading and movement angle run in opposite senses, so their sum is the angle between them:
      // heading 0.5 with movement at -0.5 gives 0, row 2, straight ahead.
      SelectMoveRange(WrapAngle(-m_heading - moveAngle));
      m_fwdBckBlend = MoveToward(m_fwdBckBlend, s_animRanges[m_animRangeIndex].blendTarget, kBlendRate * dt);
      m_idleMoveBlend = MoveToward(m_idleMoveBlend, 1.0f, kBlendRate * dt);
    }
  }
  // A player on a mounted gun turns with the gun: the gun's controller drives the
  // blend and the body's heading stays.
  const bool mounted = alive && MountedGunBlend();
  if (alive && !mounted) {
    if (m_turning != 0) {
      m_heading = WrapAngle(m_heading + m_animRootRotationDelta);
    } else if (m_moveState != 0) {
      m_heading = m_targetHeading;
    } else {
      // Standing still, the body lets the aim run up to 22.5 degrees ahead before it takes a
      // turning step.
      const int turn = AngleDiffGtThreshold(m_heading, m_targetHeading);
      if (turn != 0) {
        m_pendingTurn = turn;
        OnAnimationCycleEnd(&m_partitionLower);
      }
    }
  }
  SetMatrix();
  // Runs once on the first update of a body that is not a ragdoll; later selections come from
  // cycle ends and events.
  if (m_animsStarted == 0 && m_ragdoll == 0) {
    m_animsStarted = 1;
    OnAnimationCycleEnd(&m_partitionLower);
    OnAnimationCycleEnd(&m_partitionUpper);
    CWeapon* weapon = m_pWeapon;
    if (weapon == nullptr && m_pAvatarContext != nullptr) weapon = m_pAvatarContext->GetCurrentWeapon();
    SetAvatarWeapon(weapon);
  }
}

// Returns true only for a player with the mounted-gun flag set, after passing the controller's
// values on: its Z, negated, becomes blend X and its X becomes blend Y.
bool CAvatarBody::MountedGunBlend() {
  const IAvatarContext* player = m_pAvatarContext;
  if (player == nullptr || !player->IsPlayer() || !player->IsEnabled(IAvatarContext::kMountedGunFlag)) return false;
  ORVO::Anim::Pose::CharacterState& state = GetChoreographer().GetCharacterState();
  state.SetMMGBlendParamX(-player->GetMMGControllerZ());
  state.SetMMGBlendParamY(player->GetMMGControllerX());
  return true;
}
