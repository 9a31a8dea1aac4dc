// A multiplayer avatar's body: what it carries, its life cycle, where it stands each
// frame, its respawn, and the insignia and helmet parts its meshes show. Its
// animation and its hits live beside this file (CAvatarBodyAnimation.cpp,
// CAvatarBodyHits.cpp).

#include "objects/CAvatarBody.h"

#include <cmath>

#include "anim/TaskFactory.h"
#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CWeapon.h"
#include "objects/LODManager.h"
#include "objects/StaticObjectFactory.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/PoseMesh.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"

namespace {

using kestrel::core::kPi;
constexpr const char* kHelmetPart = "helmetShape";
// The pairs in kClassInsignias must be listed here too, because this is the list HideInsignias
// hides. The Medic and Engineer shapes belong to no pair, so PreMeshDraw does not bring them back.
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
// Init adds these joints to the upper partition and then inverts it, so a joint missing here would
// count as upper body.
constexpr const char* kLowerBodyJoints[12] = {"character_root", "JO_pelvis", "JO_hip_L",  "JO_hip_R",
                                              "JO_knee_L",      "JO_knee_R", "JO_ankle_L", "JO_ankle_R",
                                              "JO_ball_L",      "JO_ball_R", "JO_toe_L",  "JO_toe_R"};
// The direction offset of a move state: backward faces away, strafes sideways.
float MoveStateOffset(int32_t state) {
  // SetMatrix turns the velocity by this angle to find the body's front. State 3 turns movement
  // along +X into a front of -Y, which leaves the movement on the body's left.
  switch (state) {
    case 2: return kPi;
    case 3: return -kPi / 2.0f;
    case 4: return kPi / 2.0f;
    default: return 0.0f;
  }
}

}  // namespace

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
  // The loop runs on after a match so that no copy of the pointer stays behind. A null node
  // matches the free places and changes nothing.
  for (IRenderNode*& place : m_nodes) {
    if (place == node) place = nullptr;
  }
}

bool CAvatarBody::CAvatarRenderNode::Holds(const IRenderNode* node) const {
  for (const IRenderNode* place : m_nodes) {
    // Free places are null too, so without this test a null node would count as held.
    if (node != nullptr && place == node) return true;
  }
  return false;
}

bool CAvatarBody::CAvatarRenderNode::IsRenderNodeVisible(CDrawContext& drawContext) const {
  const uint8_t viewer = ViewPlayerIndex(drawContext);
  // An unset owner also equals kNoPlayer, so without the middle test a view that has no player
  // would match an unowned body and hide its objects.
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
  // Hold comes before Remove: the node leaves the scene's list once a place has it, or nothing
  // would draw the object.
  CRigidRenderNode* node = object->GetRenderNode();
  // With all eight places taken the object stays in the scene's own draw.
  if (node != nullptr && m_avatarRenderNode.Hold(node)) CScene::g_scene.Remove(*node);
  return true;
}

CStaticObject* CAvatarBody::DetachCarried(const char* attachPoint) {
  CStaticObject* object = CCharacterObject::DetachCarried(attachPoint);
  // The places are plain pointers, so the node is let go here before the caller can destroy the
  // object.
  if (object != nullptr) m_avatarRenderNode.Release(object->GetRenderNode());
  return object;
}

void CAvatarBody::SetAvatarWeapon(CWeapon* weapon) {
  DetachObject(kWeaponJoint);
  DetachObject(kCrewServedJoint);
  // This has to be read before m_pWeapon is overwritten, or the fade-in below could not tell a
  // first weapon from a swap.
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
  // Both partitions choose again after m_pWeapon and m_weaponType are set, so the choice can see
  // them. A null weapon leaves m_weaponType and the aiming switch at their last values.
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
  // These steps do not commute, so their order matters. The angles are radians: about half a turn
  // around Z, 12.6 degrees around X and 23 degrees around Y.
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

void CAvatarBody::DetachFlag() {
  if (CStaticObject* flag = DetachCarried(kFlagJoint)) flag->MarkForDestruction(1);
}

CAvatarBody::CAvatarBody() {
  AllocateBodyNode();
}

CAvatarBody::~CAvatarBody() {
  if (m_pLODController == nullptr) return;
  // The manager must forget the controller before it is deleted. With no manager left, the
  // controller is still deleted.
  if (LODManager* manager = LODManager::GetInstance()) manager->Unregister(m_pLODController);
  delete m_pLODController;
  m_pLODController = nullptr;
}

void CAvatarBody::InitLOD() {
  // Only a skin with meshes for the near, medium and far levels changes level.
  const CSkinnedRenderNode* skin = GetBodyRenderNode();
  if (skin == nullptr || !skin->HasLevelsOfDetail()) return;
  LODManager* manager = LODManager::GetInstance();
  if (m_pLODController != nullptr || manager == nullptr) return;
  m_pLODController = new AvatarLODController(*this);
  // A controller the manager refuses is deleted at once, so a non-null pointer means a registered
  // one, which the destructor relies on.
  if (m_pLODController != nullptr && !manager->Register(m_pLODController)) {
    delete m_pLODController;
    m_pLODController = nullptr;
  }
}

void CAvatarBody::Init() {
  CCharacterObject::Init();
  // The test looks at the lower partition alone, so both must be filled in this one block. A body
  // without a skeleton leaves them for a later body to build.
  if (!m_partitionLower.IsInitialized() && GetSkeleton() != nullptr) {
    m_partitionLower.Initialize(*GetSkeleton(), 1, true);
    m_partitionLower.SetAll();
    m_partitionUpper.Initialize(*GetSkeleton(), 2, true);
    for (const char* joint : kLowerBodyJoints) m_partitionUpper.AddJoint(joint);
    // Until now the upper partition holds just the legs and root; inverting it in place leaves the
    // other joints.
    m_partitionUpper.SetAsInverseOf(m_partitionUpper);
  }
  m_movingWeaponReady = 0;
  m_upperInterruptible = 0;
  m_proneUpperAction = 0;
  m_aiming.Init(GetChoreographer());
  ResetRigIsRequested();
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = 0;
}

void CAvatarBody::SetMatrix() {
  // When the body stands, or moves without facing its movement, it takes its own heading, or the
  // ragdoll root's while m_ragdoll is set.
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
  // Rotates the direction of travel by the offset and drops its height, which keeps the body
  // upright. With velocity along +X and state 4, c is about 0 and s is 1, so the front becomes (0,
  // 1, 0) and right becomes (1, 0, 0).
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
  // Cleared first, so a hidden body, which returns early, keeps no root motion from an earlier
  // frame.
  m_animRootDelta = CVector3(0.0f, 0.0f, 0.0f);
  m_animRootRotationDelta = 0.0f;
  if (m_hidden != 0) {
    // A hidden body is no longer posed, but its node stays enabled until the fade is done.
    if (GetFadeManager().Done()) {
      if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = 0;
    }
    return;
  }
  // dt counts ticks, while the choreographer is given seconds. The call fills in the root motion
  // of this step.
  GetChoreographer().EvalPose(dt * kSecondsPerTick, m_animRootDelta, m_animRootRotationDelta);
  if (m_anchorRequested != 0 && m_anchorActive != 0) {
    // The root motion proposes where the body goes; the anchor pulls that onto the rig.
    CMatrix turn;
    turn.BuildRot(CVector3(0.0f, 0.0f, 1.0f), m_targetHeading);
    const CVector3 delta = turn.TransformVector(m_animRootDelta);
    m_anchor.DetermineConstrainedPositionAndOrientation(dt * kSecondsPerTick, GetChoreographer(), m_position + delta,
                                                        m_targetHeading + m_animRootRotationDelta, m_position,
                                                        m_targetHeading);
    // SetMatrix reads m_heading, so it has to follow the heading the anchor settled on.
    m_heading = m_targetHeading;
  }
  if (m_ragdoll != 0 && GetChoreographer().IsRagdoll()) {
    // For a ragdoll these two values are taken as the root's place and heading, not as a change,
    // and SetMatrix uses them instead of m_position and m_heading.
    m_ragdollRootPosition = m_animRootDelta;
    m_ragdollRootHeading = m_animRootRotationDelta;
  }
}

void CAvatarBody::BeginUpdate(float dt) {
  CCharacterObject::BeginUpdate(dt);
  // Saved before UpdateAvatarAnimation runs, so SetMatrix works from the movement as it stood
  // before this frame's animation update.
  m_prevFaceMovement = m_faceMovement;
  m_prevMoveState = m_moveState;
  m_prevVelocity = m_velocity;
  if (m_hidden == 0) UpdateAvatarAnimation(dt);
  m_aiming.Update(SceneNode::GetTMLocalToWorld());
}

void CAvatarBody::Respawn() {
  SetCollisionId(CLSN_ID_HIT_SHAPES);
  m_ironSights = 0;
  m_moveState = m_prevMoveState = 0;
  m_faceMovement = m_prevFaceMovement = 0;
  m_pendingEvent = m_lastUpperEvent = EVENT_NONE;
  m_upperActive = m_movingWeaponReady = m_upperInterruptible = 0;
  m_proneUpperAction = 0;
  m_pendingTurn = 0;
  m_turning = 0;
  // The pointer is dropped without detaching here. The next SetAvatarWeapon clears both joints
  // and, finding no weapon shown, fades the new one in.
  m_pWeapon = nullptr;
  m_weaponType = 0;
  m_stance = m_targetStance = STANCE_STAND;
  m_helmetLost = 0;
  m_ragdoll = 0;
  if (IRenderNode* node = GetDrawNode()) {
    // An index of -1 means no owner; cast to uint8_t it would become player 255, so the filter is
    // left alone.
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
  // Selection comes after the stance, weapon type and events are reset, so it starts from the new
  // life's state and not from the death.
  OnAnimationCycleEnd(&m_partitionLower);
  OnAnimationCycleEnd(&m_partitionUpper);
  choreographer.StopRagdoll();
  m_aiming.SetActive(true);
  ResetRigIsRequested();
  m_fwdBckBlend = 0.0f;
  m_ragdollRootPosition = CVector3(0.0f, 0.0f, 0.0f);
  m_ragdollRootHeading = 0.0f;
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
  // Class 1 with its helmet shows both sniper shapes. Once the helmet is lost just the shoulder
  // shape shows, as the other would be left without the helmet it sits on.
  if (m_helmetLost != 0) mesh.Hide(insignias[1]);
  else mesh.Show(insignias[1]);
}

void CAvatarBody::PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) {
  // Returns the mesh to its resting state, helmet shown and insignias hidden. m_helmetLost and
  // m_mpClass must not change between PreMeshDraw and this call, or a shape can stay wrongly
  // hidden or shown for the next body sharing the mesh.
  if (m_helmetLost != 0) mesh.Show(kHelmetPart);
  if (m_mpClass < 0 || m_mpClass > 3) return;
  mesh.Hide(kClassInsignias[m_mpClass][0]);
  mesh.Hide(kClassInsignias[m_mpClass][1]);
}
