#include "objects/CAvatarBody.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/PoseMesh.h"
#include "anim/TaskFactory.h"
#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/LODManager.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "scene/CBullet.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/StaticObjectFactory.h"
#include "player/IAvatarContext.h"
#include "player/Player.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Collision ids of a living body and of a corpse.
constexpr uint32_t kLivingCollisionId = 18;
constexpr uint32_t kCorpseCollisionId = 19;
constexpr float kCorpseFadeSeconds = 5.0f;
constexpr const char* kHelmetPart = "helmetShape";
constexpr const char* kInsigniaParts[12] = {
    "MP01_ShoulderInsigniaSniperShape",       "MP01_ShoulderInsigniaMedicShape",
    "MP01_ShoulderInsigniaEngineerShape",     "MP01_ShoulderInsigniaSoldierShape",
    "MP01_ShoulderInsigniaHeavyWeaponsShape", "MP01_ShoulderInsigniaRiflemanShape",
    "MP03_HelmetInsigniaEngineerShape",       "MP03_HelmetInsigniaSoldierShape",
    "MP03_HelmetInsigniaSniperShape",         "MP03_HelmetInsigniaHeavyWeaponsShape",
    "MP03_HelmetInsigniaMedicShape",          "MP03_HelmetInsigniaRiflemanShape",
};
// The shoulder and helmet insignia of classes 0 to 3.
constexpr const char* kClassInsignias[4][2] = {
    {"MP01_ShoulderInsigniaSoldierShape", "MP03_HelmetInsigniaSoldierShape"},
    {"MP01_ShoulderInsigniaSniperShape", "MP03_HelmetInsigniaSniperShape"},
    {"MP01_ShoulderInsigniaHeavyWeaponsShape", "MP03_HelmetInsigniaHeavyWeaponsShape"},
    {"MP01_ShoulderInsigniaRiflemanShape", "MP03_HelmetInsigniaRiflemanShape"},
};
constexpr const char* kStanceNames[4] = {"prone", "crouch", "stand", "dead"};
constexpr const char* kLowerBodyJoints[12] = {"character_root", "JO_pelvis", "JO_hip_L",  "JO_hip_R",
                                              "JO_knee_L",      "JO_knee_R", "JO_ankle_L", "JO_ankle_R",
                                              "JO_ball_L",      "JO_ball_R", "JO_toe_L",  "JO_toe_R"};

float WrapAngle(float angle) {
  while (angle > kPi) angle -= 2.0f * kPi;
  while (angle < -kPi) angle += 2.0f * kPi;
  return angle;
}

float MoveToward(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

// The direction offset of a move state: backward faces away, strafes sideways.
float MoveStateOffset(int32_t state) {
  switch (state) {
    case 2: return kPi;
    case 3: return -kPi / 2.0f;
    case 4: return kPi / 2.0f;
    default: return 0.0f;
  }
}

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
const float CAvatarBody::MIN_TAN[4] = {0.0f, -0.176f, -0.7f, 0.0f};
const float CAvatarBody::MAX_TAN[4] = {0.268f, 0.577f, 0.839f, 0.0f};
ORVO::Character::Skeleton::Partition CAvatarBody::m_partitionLower;
ORVO::Character::Skeleton::Partition CAvatarBody::m_partitionUpper;

// ---------------------------------------------------------------- carried objects

bool CAvatarBody::CAvatarRenderNode::Hold(IRenderNode* node) {
  if (node == nullptr) return false;
  for (IRenderNode*& place : m_nodes) {
    if (place == nullptr) {
      place = node;
      return true;
    }
  }
  return false;
}

void CAvatarBody::CAvatarRenderNode::Release(const IRenderNode* node) {
  for (IRenderNode*& place : m_nodes) {
    if (place == node) place = nullptr;
  }
}

bool CAvatarBody::CAvatarRenderNode::Holds(const IRenderNode* node) const {
  for (const IRenderNode* place : m_nodes) {
    if (node != nullptr && place == node) return true;
  }
  return false;
}

bool CAvatarBody::CAvatarRenderNode::IsRenderNodeVisible(CDrawContext& drawContext) const {
  const uint8_t viewer = ViewPlayerIndex(drawContext);
  return !(m_hideInOwnersView != 0 && viewer != kNoPlayer && viewer == m_ownerPlayerIndex);
}

void CAvatarBody::CAvatarRenderNode::Draw(CDrawContext& drawContext) {
  if (m_drawEnabled == 0 || !IsRenderNodeVisible(drawContext)) return;
  for (IRenderNode* node : m_nodes) {
    if (node != nullptr && node->IsRenderNodeVisible(drawContext)) node->Draw(drawContext);
  }
}

bool CAvatarBody::AttachObject(CStaticObject* object, const char* attachPoint, int objectAttachPoint) {
  if (!CCharacterObject::AttachObject(object, attachPoint, objectAttachPoint)) return false;
  CRigidRenderNode* node = object->GetRenderNode();
  // With all eight places taken the object stays in the scene's own draw.
  if (node != nullptr && m_avatarRenderNode.Hold(node)) CScene::g_scene.Remove(*node);
  return true;
}

CStaticObject* CAvatarBody::DetachCarried(const char* attachPoint) {
  CStaticObject* object = CCharacterObject::DetachCarried(attachPoint);
  if (object != nullptr) m_avatarRenderNode.Release(object->GetRenderNode());
  return object;
}

void CAvatarBody::SetAvatarWeapon(CWeapon* weapon) {
  DetachObject(kWeaponJoint);
  DetachObject(kCrewServedJoint);
  const bool shownBefore = m_pWeapon != nullptr;
  m_pWeapon = weapon;
  if (weapon != nullptr) {
    weapon->BeginUpdate(1.0f);
    m_weaponType = weapon->GetProperties().weaponClass;
    const bool crewServed = m_weaponType == kCrewServedWeapon;
    AttachObject(weapon, crewServed ? kCrewServedJoint : kWeaponJoint, static_cast<int>(CWeapon::kHandGrip));
    m_aiming.SetActive(!crewServed);
    if (!shownBefore) {
      weapon->StaticObjectSetDrawEnabled(false);
      if (CRigidRenderNode* node = weapon->GetRenderNode()) {
        node->m_drawEnabled = 0;
        node->FadeIn(1.0f, 0.5f);
      }
    }
  }
  OnAnimationCycleEnd(&m_partitionLower);
  OnAnimationCycleEnd(&m_partitionUpper);
}

void CAvatarBody::AttachFlag(unsigned int staticObjectType) {
  if (!AttachObject(static_cast<int>(staticObjectType), kFlagJoint, 0)) return;
  const int index = GetAttachPoint(kFlagJoint);
  if (index < 0) return;
  CharacterAttachSlot& slot = m_attachSlots[index];
  // The flag hangs on the back, pole tilted over the shoulder.
  CMatrix offset{true};
  offset.Translate(CVector3(0.1f, -0.12f, 0.1f));
  offset.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), -3.14f);
  offset.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), 0.22f);
  offset.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), 0.4f);
  slot.offset = offset;
  slot.flags |= CharacterAttachSlot::kOffsetValid;
  CMatrix local;
  local.Multiply(slot.offset, *slot.attachPoint);
  slot.object->SetTMLocalToParent(local);
}

CAvatarBody::CAvatarBody()
    : m_pRagdollController(std::make_unique<ORVO::Anim::Control::RagdollController>(GetChoreographer())) {
  AllocateBodyNode();
}

CAvatarBody::~CAvatarBody() {
  if (m_pLODController == nullptr) return;
  if (LODManager* manager = LODManager::GetInstance()) manager->Unregister(m_pLODController);
  delete m_pLODController;
  m_pLODController = nullptr;
}

void CAvatarBody::InitLOD() {
  LODManager* manager = LODManager::GetInstance();
  if (m_pLODController != nullptr || manager == nullptr) return;
  bool levels = false;
  for (int level = 1; level < kNumMeshLODs; ++level) levels = levels || GetLODMesh(level) != nullptr;
  if (!levels) return;
  m_pLODController = new AvatarLODController(*this);
  if (m_pLODController != nullptr && !manager->Register(m_pLODController)) {
    delete m_pLODController;
    m_pLODController = nullptr;
  }
}

void CAvatarBody::Init() {
  CCharacterObject::Init();
  if (!m_partitionLower.IsInitialized() && GetSkeleton() != nullptr) {
    m_partitionLower.Initialize(*GetSkeleton(), 1, true);
    m_partitionLower.SetAll();
    m_partitionUpper.Initialize(*GetSkeleton(), 2, true);
    for (const char* joint : kLowerBodyJoints) m_partitionUpper.AddJoint(joint);
    m_partitionUpper.SetAsInverseOf(m_partitionUpper);
  }
  m_movingWeaponReady = 0;
  m_upperInterruptible = 0;
  m_proneUpperAction = 0;
  m_aiming.Init(GetChoreographer());
  ResetRigIsRequested();
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = 0;
}

uint32_t CAvatarBody::AnimationSetOf(uint32_t weaponType) {
  switch (weaponType) {
    case 0xED497BEA: return 0x4EAB4129;
    case 0x902BB5DE: return kIronSightsSet;
    case 0x8F243751: return 0xB580790C;
    case kCrewServedWeapon: return 0x7C5493C6;
    case 0x985ED31C: return 0x6AEC1DBC;
    case 0x03EAA50A: return 0x5DD01248;
    case 0:
    case 0x51CE3554: return 0xB580790C;
    default: return 0;
  }
}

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
  if (horizontal > 0.00001f) {
    const int stance = m_stance >= 0 && m_stance < 4 ? m_stance : STANCE_STAND;
    float tangent = d.z / horizontal;
    if (tangent > MAX_TAN[stance]) tangent = MAX_TAN[stance];
    if (tangent < MIN_TAN[stance]) tangent = MIN_TAN[stance];
    d.z = tangent * horizontal;
    d.SetLength(kAimDistance);
  }
  m_aimTarget = m_position + d;
}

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

void CAvatarBody::SelectUpperAnimation(char* name) {
  m_upperActive = 1;
  m_movingWeaponReady = 0;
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

void CAvatarBody::StartDeath() {
  GetChoreographer().Disable(&m_partitionUpper);
  m_upperActive = 0;
  m_aiming.SetActive(false);
  m_ragdoll = 1;
  // The corpse is seen by its owner too.
  if (IRenderNode* node = GetDrawNode()) node->m_playerFilterOn = 0;
  m_avatarRenderNode.m_hideInOwnersView = 0;
  SetCollisionId(kCorpseCollisionId);
  m_pendingEvent = EVENT_NONE;
  DetachObject(kCrewServedJoint);
  DetachObject(kWeaponJoint);
  m_pWeapon = nullptr;
  m_weaponType = 0;
  CVector3 thoracic = m_position;
  CMatrix joint;
  if (GetAttachPointMatrix(ZQ::CRC32::CalcString("JO_thoracic"), joint)) {
    thoracic = SceneNode::GetTMLocalToWorld().TransformPoint(joint.GetPos());
  }
  m_ragdollImpulse = DeathRagdollImpulse(m_damageEvent, m_stance, thoracic);
  m_pRagdollController->SetRagdoll(m_ragdollImpulse.source, this, m_ragdollImpulse.radial, m_ragdollImpulse.strength,
                                   m_ragdollImpulse.bodyId, m_ragdollImpulse.secondStrength, &m_partitionLower);
  m_ragdollRootPosition = m_position;
  m_ragdollRootHeading = m_heading;
}

void CAvatarBody::SelectLowerAnimation(char* name) {
  m_turning = 0;
  if (m_pendingEvent == EVENT_DEATH) {
    name[0] = '\0';
    StartDeath();
    return;
  }
  if (m_pendingEvent == EVENT_JUMP_START && m_stance == STANCE_STAND) {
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
    if (m_movingWeaponReady != 0) {
      choreographer.Disable(&m_partitionUpper);
      m_upperActive = 0;
    }
    if (m_pendingTurn != 0 && m_weaponType != kCrewServedWeapon) {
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
      m_turning = 1;
      m_pendingTurn = 0;
    } else if (m_ironSights != 0 && m_targetStance == m_stance) {
      Append(name, "_idle_iron_sights");
    } else if (m_targetStance != m_stance && m_targetStance >= 0 && m_targetStance < 4) {
      Append(name, "2");
      Append(name, kStanceNames[m_targetStance]);
      m_stance = m_targetStance;
    } else {
      Append(name, "_idle");
    }
    return;
  }
  if (m_proneUpperAction != 0) {
    choreographer.Disable(&m_partitionUpper);
    m_upperActive = 0;
    m_pendingEvent = EVENT_NONE;
  }
  m_heading = m_targetHeading;
  SetMatrix();
  if (m_targetStance >= 0 && m_targetStance < 4) m_stance = m_targetStance;
  std::snprintf(name, 48, "%s_mv", kStanceNames[m_stance]);
}

void CAvatarBody::StartAnimation(const ORVO::Character::Skeleton::Partition& partition, const char* name) {
  const uint32_t animationSet = AnimationSetOf(m_weaponType);
  uint32_t state = ZQ::CRC32::CalcString(name);
  if (m_weaponType == kCrewServedWeapon) state = kCrewServedState;
  if (!ORVO::Anim::Pose::TaskFactory::ControlExists(animationSet, state)) state = kFallbackState;
  GetChoreographer().AddTask(animationSet, state, this, &partition);
}

void CAvatarBody::OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition* partition) {
  if (partition == nullptr) return;
  const bool lower = partition == &m_partitionLower;
  char name[48];
  const int stance = m_stance >= 0 && m_stance < 4 ? m_stance : STANCE_STAND;
  std::snprintf(name, sizeof name, "%s", kStanceNames[stance]);
  GetChoreographer().SetPlaybackMultiplier(m_jumping != 0 ? 0.5f : 1.0f);

  if (m_ragdoll != 0) {
    if (!lower) return;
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
    if (m_upperActive == 0 && m_pendingEvent == EVENT_NONE) return;
    SelectUpperAnimation(name);
  } else {
    SelectLowerAnimation(name);
  }
  std::snprintf(m_lastStateName[lower ? 0 : 1], sizeof m_lastStateName[0], "%s", name);
  if ((lower || m_upperActive != 0) && m_ragdoll == 0 && name[0] != '\0') StartAnimation(*partition, name);
}

void CAvatarBody::SelectMoveRange(float angle) {
  const AnimRange& current = s_animRanges[m_animRangeIndex];
  if (m_moveState != 0 && angle >= current.keepMin && angle <= current.keepMax) return;
  const int32_t previousId = current.animationId;
  const int32_t previousState = m_moveState;
  int found = -1;
  for (int index = 0; index < 4; ++index) {
    if (angle >= s_animRanges[index].minAngle && angle <= s_animRanges[index].maxAngle) {
      found = index;
      break;
    }
  }
  if (found < 0) {
    SysPrintMsg("WARNING - didn't find a valid animation range for angle: %f\n", static_cast<double>(angle));
  } else {
    m_animRangeIndex = found;
  }
  const AnimRange& range = s_animRanges[m_animRangeIndex];
  m_moveState = range.moveState;
  m_faceMovement = range.faceMovement;
  if (range.animationId != previousId || previousState == 0) OnAnimationCycleEnd(&m_partitionLower);
  if (previousId == s_animRanges[0].animationId) m_fwdBckBlend = range.blendTarget;
}

void CAvatarBody::UpdateAvatarAnimation(float dt) {
  SceneNode* avatar = m_pAvatarContext != nullptr ? m_pAvatarContext->GetAvatarNode() : nullptr;
  m_velocity = avatar != nullptr ? avatar->GetWorldLinearVelocity() : CVector3(0.0f, 0.0f, 0.0f);
  m_velocity.z = 0.0f;
  const bool alive = m_pAvatarContext != nullptr && m_pAvatarContext->GetHealth() > 0.0f;
  if (alive) {
    float speed = m_velocity.Length();
    if (!std::isnormal(speed) && speed != 0.0f) speed = INFINITY;
    if (speed < s_IdleThreshold) {
      if (m_moveState != 0) {
        m_moveState = 0;
        m_animRangeIndex = 0;
        m_fwdBckBlend = 0.0f;
        OnAnimationCycleEnd(&m_partitionLower);
      }
      m_idleMoveBlend = MoveToward(m_idleMoveBlend, 0.0f, kBlendRate * dt);
    } else {
      const float moveAngle = std::atan2(m_velocity.y, m_velocity.x);
      m_relativeMoveAngle = WrapAngle(moveAngle + m_heading);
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
      const int turn = AngleDiffGtThreshold(m_heading, m_targetHeading);
      if (turn != 0) {
        m_pendingTurn = turn;
        OnAnimationCycleEnd(&m_partitionLower);
      }
    }
  }
  SetMatrix();
  if (m_animsStarted == 0 && m_ragdoll == 0) {
    m_animsStarted = 1;
    OnAnimationCycleEnd(&m_partitionLower);
    OnAnimationCycleEnd(&m_partitionUpper);
    CWeapon* weapon = m_pWeapon;
    if (weapon == nullptr && m_pAvatarContext != nullptr) weapon = m_pAvatarContext->GetCurrentWeapon();
    SetAvatarWeapon(weapon);
  }
}

bool CAvatarBody::MountedGunBlend() {
  const Player* player = m_pAvatarContext != nullptr ? m_pAvatarContext->AsPlayer() : nullptr;
  if (player == nullptr || !player->IsEnabled(IAvatarContext::kMountedGunFlag)) return false;
  ORVO::Anim::Pose::CharacterState& state = GetChoreographer().GetCharacterState();
  state.SetMMGBlendParamX(-player->GetMMGControllerZ());
  state.SetMMGBlendParamY(player->GetMMGControllerX());
  return true;
}

void CAvatarBody::SetMatrix() {
  if (m_prevFaceMovement == 0 || m_prevMoveState == 0) {
    const float heading = m_ragdoll != 0 ? m_ragdollRootHeading : m_heading;
    SetOrientation(heading);
    SetPosition(m_ragdoll != 0 ? m_ragdollRootPosition : m_position);
    m_aiming.SetTargetPosition(m_aimTarget);
    return;
  }
  CVector3 forward = m_prevVelocity;
  forward.SetLength(1.0f);
  const float offset = MoveStateOffset(m_prevMoveState);
  const float c = std::cos(offset);
  const float s = std::sin(offset);
  forward = CVector3(forward.x * c - forward.y * s, forward.x * s + forward.y * c, 0.0f);
  const CVector3 right(forward.y, -forward.x, 0.0f);
  CMatrix matrix{true};
  matrix.SetRight(right);
  matrix.SetFront(forward);
  matrix.SetUp(right.Cross(forward));
  matrix.SetPos(m_position);
  SceneNode::SetTMLocalToWorld(matrix);
  m_aiming.SetTargetPosition(m_aimTarget);
}

void CAvatarBody::UpdateAnimation(float dt) {
  m_animRootDelta = CVector3(0.0f, 0.0f, 0.0f);
  m_animRootRotationDelta = 0.0f;
  if (m_hidden != 0) {
    if (GetFadeManager().Done()) {
      if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = 0;
    }
    return;
  }
  GetChoreographer().EvalPose(dt * kSecondsPerTick, m_animRootDelta, m_animRootRotationDelta);
  if (m_anchorRequested != 0 && m_anchorActive != 0) {
    // The root motion proposes where the body goes; the anchor pulls that onto the rig.
    CMatrix turn;
    turn.BuildRot(CVector3(0.0f, 0.0f, 1.0f), m_targetHeading);
    const CVector3 delta = turn.TransformVector(m_animRootDelta);
    m_anchor.DetermineConstrainedPositionAndOrientation(dt * kSecondsPerTick, GetChoreographer(), m_position + delta,
                                                        m_targetHeading + m_animRootRotationDelta, m_position,
                                                        m_targetHeading);
    m_heading = m_targetHeading;
  }
  if (m_ragdoll != 0 && GetChoreographer().IsRagdoll()) {
    m_ragdollRootPosition = m_animRootDelta;
    m_ragdollRootHeading = m_animRootRotationDelta;
  }
}

void CAvatarBody::BeginUpdate(float dt) {
  CCharacterObject::BeginUpdate(dt);
  m_prevFaceMovement = m_faceMovement;
  m_prevMoveState = m_moveState;
  m_prevVelocity = m_velocity;
  if (m_hidden == 0) UpdateAvatarAnimation(dt);
  m_aiming.Update(SceneNode::GetTMLocalToWorld());
}

void CAvatarBody::Respawn() {
  SetCollisionId(kLivingCollisionId);
  m_ironSights = 0;
  m_moveState = m_prevMoveState = 0;
  m_faceMovement = m_prevFaceMovement = 0;
  m_pendingEvent = m_lastUpperEvent = EVENT_NONE;
  m_upperActive = m_movingWeaponReady = m_upperInterruptible = 0;
  m_proneUpperAction = 0;
  m_pendingTurn = 0;
  m_turning = 0;
  m_pWeapon = nullptr;
  m_weaponType = 0;
  m_stance = m_targetStance = STANCE_STAND;
  m_helmetLost = 0;
  m_ragdoll = 0;
  if (IRenderNode* node = GetDrawNode()) {
    if (m_ownerPlayerIndex != -1) {
      node->m_playerFilterOn = 1;
      node->m_playerFilterMode = 0;
      node->m_playerId = static_cast<uint8_t>(m_ownerPlayerIndex);
    }
    node->m_drawEnabled = 0;  // until the first placement
    // Setting the body up took its node out of the scene; the first respawn brings it in.
    if (m_renderNodeAdded == 0) {
      CScene::g_scene.Add(*node);
      m_renderNodeAdded = 1;
    }
  }
  m_avatarRenderNode.m_hideInOwnersView = 1;
  m_hidden = 0;
  GetFadeManager().StartFadeIn(1.0f, 0.5f);
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  choreographer.Enable(&m_partitionLower);
  choreographer.Enable(&m_partitionUpper);
  m_upperActive = 1;
  OnAnimationCycleEnd(&m_partitionLower);
  OnAnimationCycleEnd(&m_partitionUpper);
  choreographer.StopRagdoll();
  m_aiming.SetActive(true);
  ResetRigIsRequested();
  m_fwdBckBlend = 0.0f;
  m_ragdollRootPosition = CVector3(0.0f, 0.0f, 0.0f);
  m_ragdollRootHeading = 0.0f;
}

// ---------------------------------------------------------------- hits and helmets

CAvatarBody::HitArea CAvatarBody::GetHitArea(int32_t hitLocation, const kestrel::game::PlayerTuning& tuning) {
  switch (hitLocation) {
    case DamageEvent::kHeadFromBehind:
    case DamageEvent::kHead:
      return {tuning.avatarHeadMultiplier, 0};
    case DamageEvent::kWristL:
    case DamageEvent::kElbowL:
    case DamageEvent::kShoulderL:
      return {tuning.avatarArmMultiplier, 1};
    case DamageEvent::kWristR:
    case DamageEvent::kElbowR:
    case DamageEvent::kShoulderR:
      return {tuning.avatarArmMultiplier, 2};
    case DamageEvent::kAnkleL:
    case DamageEvent::kKneeL:
    case DamageEvent::kHipL:
      return {tuning.avatarLegMultiplier, 3};
    case DamageEvent::kAnkleR:
    case DamageEvent::kKneeR:
    case DamageEvent::kHipR:
      return {tuning.avatarLegMultiplier, 4};
    case DamageEvent::kAbdomenFromSide:
    case DamageEvent::kAbdomen:
      return {tuning.avatarLegMultiplier, 5};
    default:
      return {tuning.avatarOtherMultiplier, 6};
  }
}

void CAvatarBody::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  // A body no avatar has taken up is as good as dead.
  if (m_pAvatarContext == nullptr || m_pAvatarContext->GetHealth() <= 0.0f) return;
  SceneNode* shooter = bullet.GetFiredBy();
  SceneNode* avatarNode = m_pAvatarContext->GetAvatarNode();
  if (shooter != nullptr && shooter == avatarNode) {
    bullet.Penetrate(collision);
    return;
  }
  if (bullet.AsProjectile() == nullptr) return;
  const float attenuation = bullet.CalculateAttenuation(this);
  const float damage = bullet.GetDamage();
  DamageEvent event;
  event.InitializeAsBulletDamage(shooter, this, attenuation < damage ? damage - attenuation : 0.0f, bullet, collision);
  CVector3 from, to, hitPoint, hitNormal;
  bullet.GetWorldRay(from, to);
  if (!CheckHitLocation(from, to, &event, hitPoint, hitNormal)) {
    bullet.Penetrate(collision);
    return;
  }
  const int32_t location = event.GetHitLocation();
  const HitArea area = GetHitArea(location, kestrel::game::CurrentPlayerTuning());
  event.SetAmount(event.GetAmount() * area.multiplier);

  if (location == DamageEvent::kHeadFromBehind || location == DamageEvent::kHead) {
    const int chance = location == DamageEvent::kHeadFromBehind ? kHelmetChanceLocation0 : kHelmetChanceLocation1;
    // Drawn on every head hit, helmet or not.
    const bool knocked = MathFunRandomI64(0, 99) < chance;
    if (knocked && m_helmetLost == 0 && EjectHelmet(bullet.GetVelocity())) {
      m_helmetLost = 1;
      const bool byAvatar = shooter != nullptr && shooter->AsAvatarContext() != nullptr;
      PlayImpactSound(kImpactSurfaceHelmet, kImpactProjectileBullet, event.GetHitPosition(), byAvatar, true);
    }
  }

  // The one-shot kill, the statistics and the kill need a multiplayer player as the
  // shooter; any other shooter's hit only does its damage.
  PlayerMP* player = shooter != nullptr ? shooter->AsPlayerMP() : nullptr;
  if (player != nullptr && player->GetRallyModeManager().TakeOneShotKill()) {
    event.SetAmount(m_pAvatarContext->GetHealth());
  }
  const bool enemy = player != nullptr && player->GetTeamEnum() != m_pAvatarContext->GetTeamEnum();
  if (enemy) {
    const float now = CScene::GetGameTime();
    if (shooter != m_pLastStatShooter || now > m_lastStatTime + kHitStatThrottleSeconds) {
      g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), GAMEPLAY_STAT_HITS, area.statArea, event.GetHitCount());
      m_pLastStatShooter = shooter;
      m_lastStatTime = now;
    }
  }

  if (avatarNode != nullptr) {
    if (IEventReceiver* receiver = avatarNode->GetEventReceiver()) receiver->HandleEventOrMessage(event);
  }

  if (m_pAvatarContext->GetHealth() > 0.0f) {
    TriggerEvent(EVENT_HIT);
  } else if (enemy) {
    const int weapon = GameplayStatManager::MatchWeaponCRCToEnum(player->GetCurrentPlayerWeaponNameCrc());
    g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), GAMEPLAY_STAT_KILLS, weapon, 1);
  }
}

bool CAvatarBody::EjectHelmet(const CVector3& velocity) {
  if (m_helmetType == 0 || m_helmetLost != 0) return false;
  CThrownObject* helmet = ThrowObjectFromJoint(static_cast<uint32_t>(m_helmetType), kHelmetJoint);
  if (helmet == nullptr) return false;
  CVector3 unit = velocity;
  unit.SetLength(1.0f);
  CVector3 direction = unit;
  direction.z = MathFunRandomReal(0.1f, 0.8f);
  const CVector3 linear = direction * MathFunRandomReal(5.0f, 15.0f);
  // (0, 0, 1) x unit, normalised.
  CVector3 angular(-unit.y, unit.x, 0.0f);
  angular.SetLength(1.0f);
  angular *= MathFunRandomReal(0.0f, 2.0f);
  helmet->AddHavokImpulse(linear, angular);
  helmet->m_flags |= CThrownObject::kFadeOut;
  return true;
}

// ---------------------------------------------------------------- drawing

void CAvatarBody::HideInsignias(ORVO::Anim::Pose::Mesh& mesh) {
  for (const char* part : kInsigniaParts) mesh.Hide(part);
}

void CAvatarBody::HideInsignias() {
  CSkinnedRenderNode* node = GetBodyRenderNode();
  if (node == nullptr) return;
  for (const auto level : {CSkinnedRenderNode::SKIN_LOD_0, CSkinnedRenderNode::SKIN_LOD_1, CSkinnedRenderNode::SKIN_LOD_2}) {
    if (ORVO::Anim::Pose::Mesh* mesh = node->GetLODMesh(level).Get()) HideInsignias(*mesh);
  }
}

void CAvatarBody::PreMeshDraw(ORVO::Anim::Pose::Mesh& mesh) {
  if (m_helmetLost != 0) mesh.Hide(kHelmetPart);
  if (m_mpClass < 0 || m_mpClass > 3) return;
  const char* const* insignias = kClassInsignias[m_mpClass];
  mesh.Show(insignias[0]);
  if (m_helmetLost != 0) mesh.Hide(insignias[1]);
  else mesh.Show(insignias[1]);
}

void CAvatarBody::PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) {
  if (m_helmetLost != 0) mesh.Show(kHelmetPart);
  if (m_mpClass < 0 || m_mpClass > 3) return;
  mesh.Hide(kClassInsignias[m_mpClass][0]);
  mesh.Hide(kClassInsignias[m_mpClass][1]);
}
