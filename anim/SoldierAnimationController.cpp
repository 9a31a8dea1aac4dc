/*
 * Runs a soldier's animation and works out where each frame leaves him. StartTask resets the
 * movement and anchor flags and queues the task; Update then takes his place from the locomotion
 * solver, from a ragdoll, or from the clip's root motion, which an anchor may correct. The new
 * position and heading go out through Update's arguments. Init has to bind the skeleton before a
 * pose can be evaluated. The joint sets for distant soldiers are static: the first Init builds
 * them for all soldiers and Shutdown clears them.
 */
#include "anim/SoldierAnimationController.h"

#include <new>
#include <string_view>

#include "anim/HeadTrackController.h"
#include "anim/LocomotionBank.h"
#include "anim/LipSyncController.h"
#include "anim/RagdollController.h"
#include "anim/data/SkeletonData.h"
#include "core/CMatrix.h"

namespace {

// The joints of the nearest skeleton set, in the order they are added; the next set
// leaves out the forearm and upper-arm twists and the balls of the feet.
constexpr const char* kLOD2Joints[] = {
    "character_root", "JO_pelvis",     "JO_lumbar1",   "JO_lumbar2",    "JO_thoracic",          "JO_neck",
    "JO_head",        "JO_clavicleScapula_L", "JO_shoulder_L", "JO_elbow_L", "JO_wrist_L",      "JO_object_L",
    "JO_loarm_L",     "JO_uparm_L",    "JO_clavicleScapula_R", "JO_shoulder_R", "JO_elbow_R",   "JO_wrist_R",
    "JO_object_R",    "JO_loarm_R",    "JO_uparm_R",   "JO_hip_L",      "JO_knee_L",            "JO_ankle_L",
    "JO_ball_L",      "JO_hip_R",      "JO_knee_R",    "JO_ankle_R",    "JO_ball_R",            "JO_anchor",
    "JO_csw",         "JO_helmet",     "JO_aim",       "JO_eyeLid_L",   "JO_eyeLid_R",          "JO_bonehead"};
static_assert(sizeof(kLOD2Joints) / sizeof(kLOD2Joints[0]) == 36);
// These have to be spelled as in kLOD2Joints, or the joint stays in the farther set. Six of the 36
// names drop out, which leaves 30.
constexpr const char* kLOD3Omitted[] = {"JO_loarm_L", "JO_uparm_L", "JO_loarm_R", "JO_uparm_R", "JO_ball_L", "JO_ball_R"};
constexpr const char* kBillboardJoints[] = {"character_root", "JO_anchor"};
// The partition index the choreographer knows the joint sets by.
constexpr int kJointSetIndex = 1;

bool Omitted(const char* joint) {
  for (const char* omitted : kLOD3Omitted) {
    if (std::string_view(joint) == omitted) return true;
  }
  return false;
}

}  // namespace

using ORVO::Anim::Control::HeadTrackController;
using ORVO::Anim::Control::LipSyncController;
using ORVO::Anim::Control::RagdollController;

SoldierAnimationController::Partition SoldierAnimationController::m_PartitionLOD2;
SoldierAnimationController::Partition SoldierAnimationController::m_PartitionLOD3;
SoldierAnimationController::Partition SoldierAnimationController::m_PartitionLODBillboard;

// Clearing makes IsInitialized false, so the next Init builds the sets anew on its own skeleton's
// data instead of keeping pointers to the old.
void SoldierAnimationController::Shutdown() {
  m_PartitionLOD2.Clear();
  m_PartitionLOD3.Clear();
  m_PartitionLODBillboard.Clear();
}

SoldierAnimationController::SoldierAnimationController(ORVO::Anim::Pose::ChoreographerClient* client)
    : m_client(client) {
  m_aiming.Init(m_choreographer);
  // Without memory the soldier goes without head tracking or ragdoll.
  m_headTracking = new (std::nothrow) HeadTrackController(m_choreographer);
  m_ragdoll = new (std::nothrow) RagdollController(m_choreographer);
}

SoldierAnimationController::~SoldierAnimationController() {
  // Deleted in the body, while m_choreographer, which the controllers were built on, still exists.
  delete m_headTracking;
  m_headTracking = nullptr;
  delete m_lipSync;
  m_lipSync = nullptr;
  delete m_ragdoll;
  m_ragdoll = nullptr;
  m_reflexObserver.Set(nullptr);
}

void SoldierAnimationController::Init(const ORVO::Character::SkeletonData& data) {
  m_skeleton.Bind(&data);
  m_choreographer.SetSkeleton(&m_skeleton);
  // The three sets are built and cleared together, so testing one is enough. The skeleton has to
  // be bound first, since the sets take its data.
  if (!m_PartitionLOD2.IsInitialized()) BuildJointSets(m_skeleton);
  if (m_lipSync == nullptr) m_lipSync = new (std::nothrow) LipSyncController(m_choreographer);
  // The first soldier of a level analyses the locomotion clips on his skeleton.
  LocomotionBank& bank = LocomotionBank::GetInstance();
  // The bank is shared, so later soldiers skip this. If it is still not loaded afterwards, the
  // next Init tries again.
  if (!bank.IsLoaded()) {
    m_choreographer.StartUse();
    bank.Load(m_skeleton);
    m_choreographer.StopUse();
  }
}

void SoldierAnimationController::BuildJointSets(const ORVO::Character::Skeleton& skeleton) {
  m_PartitionLOD2.Initialize(skeleton, kJointSetIndex, true);
  m_PartitionLOD3.Initialize(skeleton, kJointSetIndex, true);
  m_PartitionLODBillboard.Initialize(skeleton, kJointSetIndex, true);
  for (const char* joint : kLOD2Joints) {
    m_PartitionLOD2.AddJoint(joint);
    if (!Omitted(joint)) m_PartitionLOD3.AddJoint(joint);
  }
  for (const char* joint : kBillboardJoints) m_PartitionLODBillboard.AddJoint(joint);
}

// The set names run one ahead of the levels: SKIN_LOD_1 takes m_PartitionLOD2. Null at SKIN_LOD_0
// lifts the restriction. The skeleton copies the set, so joints it gains for one soldier do not
// reach the others, and setting a level again drops them.
void SoldierAnimationController::SetLodLevel(CSkinnedRenderNode::SKIN_LOD level) {
  switch (level) {
    case CSkinnedRenderNode::SKIN_LOD_0: m_skeleton.SetActivePartition(nullptr); break;
    case CSkinnedRenderNode::SKIN_LOD_1: m_skeleton.SetActivePartition(&m_PartitionLOD2); break;
    case CSkinnedRenderNode::SKIN_LOD_2: m_skeleton.SetActivePartition(&m_PartitionLOD3); break;
    case CSkinnedRenderNode::SKIN_LOD_BILLBOARD:
    case CSkinnedRenderNode::SKIN_LOD_4: m_skeleton.SetActivePartition(&m_PartitionLODBillboard); break;
    default: break;
  }
  m_lodLevel = level;
}

void SoldierAnimationController::AddTask(uint32_t stateId, uint32_t substateId,
                                         ORVO::Reflex::IReflexObserver* observer, float blendTime) {
  StartTask(stateId, substateId, observer, blendTime, false);
}

void SoldierAnimationController::StandIdle(float blendTime) {
  StartTask(kSoldierGraph, kStandingIdle, nullptr, blendTime, true);
}

void SoldierAnimationController::StartTask(uint32_t stateId, uint32_t substateId,
                                           ORVO::Reflex::IReflexObserver* observer, float blendTime, bool restart) {
  // Saved before the flag is cleared, because the blend time below depends on it. Coming from the
  // solver, a blend of 0.3 becomes 0; a second task started right after finds the flag false and
  // keeps its 0.3 at SKIN_LOD_0.
  m_wasDrivenByLocomotion = m_locomotionDrivesPosition;
  m_locomotionDrivesPosition = false;
  m_rootMotionDuringLocomotion = false;
  // Withdraws an earlier anchor request, so RequestAnchor has to follow the start of the task it
  // belongs to.
  m_rigIsRequested = false;
  m_anchorActive = false;
  m_reflexObserver.Set(observer);
  // Far soldiers and those a solver just placed snap into the new task.
  if (m_lodLevel != CSkinnedRenderNode::SKIN_LOD_0 || m_wasDrivenByLocomotion) blendTime = 0.0f;
  m_lastBlendTime = blendTime;
  m_choreographer.AddTaskInPartition(stateId, substateId, nullptr, this, nullptr, nullptr, restart, blendTime);
}

void SoldierAnimationController::SetRagdoll(const CVector3& impulse, ORVO::Reflex::IReflexObserver* observer,
                                            bool radial, float strength, unsigned int bodyId, float secondStrength,
                                            const Partition* partition) {
  m_ragdollActive = true;
  m_reflexObserver.Set(observer);
  if (m_ragdoll != nullptr) {
    m_ragdoll->SetRagdoll(impulse, &m_playbackEnd, radial, strength, bodyId, secondStrength, partition);
  }
}

void SoldierAnimationController::OnPlaybackCycleEnd() {
  ORVO::Reflex::IReflexObserver* observer = m_reflexObserver.Get();
  if (observer == nullptr) return;
  // Cleared before the call, since the observer may ask for a new ragdoll from inside it and a
  // later clear would wipe that out.
  m_ragdollActive = false;
  observer->OnPlaybackCycleEnd();
}

void SoldierAnimationController::Update(float seconds, CVector3& position, float& heading, bool) {
  // With both conditions met no pose is evaluated here, and head tracking, lip sync and aiming are
  // not updated either.
  if (m_locomotionDrivesPosition && !m_rootMotionDuringLocomotion) {
    // The solver evaluates its own clip and has placed the soldier.
    position = m_npcPosition;
    heading = m_npcHeading;
    return;
  }
  CVector3 where;
  GetPosition(where);
  CMatrix world;
  world.BuildRotZ(GetOrientation());
  world.SetPos(where);
  // These run before EvalPose so that what they set can take part in this frame's pose; world is
  // where he stands before the frame's motion.
  if (m_headTracking != nullptr) m_headTracking->Update(world);
  if (m_lipSync != nullptr) m_lipSync->Update();
  m_aiming.Update(world);
  CVector3 rootTranslation;
  float rootRotation = 0.0f;
  m_choreographer.EvalPose(seconds, rootTranslation, rootRotation);
  if (m_choreographer.GetRagdoll() != nullptr) {
    // The ragdoll, running or settled (it stays the task and keeps the pose), reports
    // the body's world position and heading. This asks the choreographer rather than
    // the ragdoll-active flag: the flag clears when the ragdoll's task ends, and the
    // world position it still reports would then be added as root motion, throwing
    // the body away. A ragdoll asked for but not started (no controller) leaves the
    // soldier to his animation.
    position = rootTranslation;
    heading = rootRotation;
    return;
  }
  // The pose gives the root's motion in the clip's units; the skeleton draws the
  // soldier at its scale, so the root goes as far as his scaled feet.
  rootTranslation = rootTranslation * m_skeleton.GetScale();
  CVector3 animated;
  float animatedHeading = 0.0f;
  // At scale 1.1 a root step of 0.5 has become 0.55. The rotation is an angle and is not scaled.
  DetermineNewPositionAndOrientationBasedOnAnimationRootDeltas(rootTranslation, rootRotation, animated,
                                                               animatedHeading);
  // Both flags are needed. The anchor starts from the animated place and writes the final one;
  // otherwise the animated place is used unchanged.
  if (m_anchorActive && m_rigIsRequested) {
    m_anchor.DetermineConstrainedPositionAndOrientation(seconds, m_choreographer, animated, animatedHeading, position,
                                                        heading);
    return;
  }
  position = animated;
  heading = animatedHeading;
}

// Turns the root's step from the soldier's own axes into the world by the heading he has before
// the frame's rotation is added. At (10, 5, 0), facing half a turn from zero, a step of (0, 1, 0)
// becomes (0, -1, 0) and leads to (10, 4, 0). The heading is a plain sum and is not wrapped.
void SoldierAnimationController::DetermineNewPositionAndOrientationBasedOnAnimationRootDeltas(
    const CVector3& rootTranslation, float rootRotation, CVector3& position, float& heading) const {
  CVector3 where;
  GetPosition(where);
  const float current = GetOrientation();
  CMatrix turn;
  turn.BuildRotZ(current);
  position = where + turn.TransformVector(rootTranslation);
  heading = current + rootRotation;
}

void SoldierAnimationController::SetNpcPositionOrientation(const CVector3& position, float heading) {
  CVector3 current;
  GetPosition(current);
  // Takes x and y from the caller but keeps the client's height at the time of the call: (3, 4, 9)
  // for a soldier at height 2 is stored as (3, 4, 2). Update hands it out while the solver drives
  // him.
  m_npcPosition = CVector3(position.x, position.y, current.z);
  m_npcHeading = heading;
}

void SoldierAnimationController::RequestAnchor(const CVector3& position, float heading,
                                               AnchorController::ConstraintPolicy policy, bool blend) {
  m_rigIsRequested = true;
  m_anchor.RequestAnchor(position, heading, policy, blend);
}

void SoldierAnimationController::EnableHeadTracking() {
  if (m_headTracking != nullptr) m_headTracking->SetActive(true);
}

void SoldierAnimationController::DisableHeadTracking() {
  if (m_headTracking != nullptr) m_headTracking->SetActive(false);
}

void SoldierAnimationController::SetLookAtPosition(const CVector3& position) {
  if (m_headTracking != nullptr) m_headTracking->SetLookAtPosition(position);
}

void SoldierAnimationController::SetJawValue(float jaw) {
  // Before Init there is no lip-sync controller, and the value is dropped.
  if (m_lipSync != nullptr) m_lipSync->SetJawValue(jaw);
}

// ---- The client: the soldier answers (nothing without one).

void SoldierAnimationController::GetPosition(CVector3& position) const {
  if (m_client != nullptr) {
    m_client->GetPosition(position);
  } else {
    // Without a client he stands at the origin with heading 0, and the setters below change
    // nothing.
    position = CVector3(0.0f, 0.0f, 0.0f);
  }
}

float SoldierAnimationController::GetOrientation() const {
  return m_client != nullptr ? m_client->GetOrientation() : 0.0f;
}

void SoldierAnimationController::SetPosition(const CVector3& position) {
  if (m_client != nullptr) m_client->SetPosition(position);
}

void SoldierAnimationController::SetOrientation(float heading) {
  if (m_client != nullptr) m_client->SetOrientation(heading);
}

void SoldierAnimationController::GetTMLocalToWorld(CMatrix& matrix) const {
  if (m_client != nullptr) {
    m_client->GetTMLocalToWorld(matrix);
  } else {
    matrix = CMatrix{true};
  }
}

float SoldierAnimationController::GetValue(const char* name) const {
  return m_client != nullptr ? m_client->GetValue(name) : 0.0f;
}

int SoldierAnimationController::EvaluateScript(const char* state, unsigned int index, const char* text) {
  return m_client != nullptr ? m_client->EvaluateScript(state, index, text) : 0;
}

ORVO::Anim::Pose::ScriptCharacter* SoldierAnimationController::GetScriptCharacter() {
  // Null without a client, where the number-valued queries answer 0.
  return m_client != nullptr ? m_client->GetScriptCharacter() : nullptr;
}

float SoldierAnimationController::EvaluateExpr(LuaScript& script, const char* text) {
  return m_client != nullptr ? m_client->EvaluateExpr(script, text) : 0.0f;
}
