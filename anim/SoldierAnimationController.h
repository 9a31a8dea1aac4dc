#pragma once
// The animation driver of one AI soldier. It owns the soldier's choreographer and
// skeleton and is the choreographer's client, forwarding the client's questions to
// the soldier. It starts animation tasks and ragdolls for the agent and passes their
// end on to the agent's observer; it restricts the animated joints to the joint set
// of the soldier's level of detail; and every frame it runs head tracking, lip sync
// and aiming, evaluates the pose and turns the root motion into the soldier's next
// position and heading, unless a locomotion solver places the soldier, a ragdoll runs,
// or an anchor pulls the soldier onto a rig. Main thread only.
//
// The joint sets are shared by every soldier: the first Init of a level builds them
// on that soldier's skeleton (soldiers share one skeleton layout); Shutdown at level
// end forgets them.

#include <cstdint>

#include "anim/AimingControl.h"
#include "anim/AnchorController.h"
#include "anim/Choreographer.h"
#include "anim/IReflexObserver.h"
#include "anim/LocomotionPersistantInfo.h"
#include "anim/Skeleton.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "render/CSkinnedRenderNode.h"

namespace ORVO::Character {
class SkeletonData;
}
namespace ORVO::Anim::Control {
class HeadTrackController;
class LipSyncController;
class RagdollController;
}  // namespace ORVO::Anim::Control

class SoldierAnimationController : public ORVO::Reflex::IReflexObserver,
                                   public ORVO::Anim::Pose::ChoreographerClient {
 public:
  using Partition = ORVO::Character::Skeleton::Partition;

  // The scale the soldier object gives every soldier skeleton.
  static float GetSoldierSkeletonScale() { return 1.092f; }

  // The joint sets of levels of detail 1, 2 and 3-4.
  static Partition m_PartitionLOD2;
  static Partition m_PartitionLOD3;
  static Partition m_PartitionLODBillboard;
  // Level end: the joint sets are built again by the next level's first Init.
  static void Shutdown();

  // The client is the soldier (not owned).
  explicit SoldierAnimationController(ORVO::Anim::Pose::ChoreographerClient* client);
  ~SoldierAnimationController() override;

  // Binds the skeleton to the data and gives it to the choreographer; builds the
  // joint sets when they are not built; creates the lip-sync controller.
  void Init(const ORVO::Character::SkeletonData& data);

  // The joints evaluated at the mesh level: all at 0, the sets at 1, 2 and 3-4; any
  // other level changes no joints. Every level is recorded.
  void SetLodLevel(CSkinnedRenderNode::SKIN_LOD level);
  CSkinnedRenderNode::SKIN_LOD GetLodLevel() const { return m_lodLevel; }

  // The soldiers' own animation graph: the state file "soldier" (its id, the CRC-32 of
  // the name).
  static constexpr uint32_t kSoldierGraph = 0xB04F2D02;
  // The generic hit reaction, a substate of the fixed-fire state: the flinch a walk
  // plays and a standing soldier's hit reaction.
  static constexpr uint32_t kHitReactionState = NameCrc("FixedFire");
  static constexpr uint32_t kHitReactionSubstate = NameCrc("HIT_REACT");
  // The soldier's standing idle in that graph.
  static constexpr uint32_t kStandingIdle = NameCrc("NONCOVER-STAND-IDLE");
  // The aims of a soldier clear of cover in that graph, standing and crouched: the
  // weapon's aim in its first two use contexts; a short move plays the standing one to
  // change a core pose, and the combat tactic the crouched one as its pause.
  static constexpr uint32_t kStandingAim = 0x09A4FC58;
  static constexpr uint32_t kCrouchingAim = 0x74A74C0A;

  // Starts a task on the whole skeleton. Its end goes to the observer (or nowhere for
  // null). The blend is cut to 0 away from level 0 and after locomotion drove the
  // soldier; a pending anchor is cancelled.
  void AddTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer, float blendTime);
  // Hands the soldier back to his standing idle through AddTask, with no observer: the
  // idle starts again at each end, as the one he is made with does.
  void StandIdle(float blendTime);
  // The blend time the last task was asked for with.
  float GetLastBlendTime() const { return m_lastBlendTime; }
  // Starts the ragdoll through the ragdoll controller: the soldier's position and
  // heading then come from it until the end of its task reaches OnPlaybackCycleEnd
  // (the ragdoll reports to this controller's pose observer). The observer hears that
  // end.
  void SetRagdoll(const CVector3& impulse, ORVO::Reflex::IReflexObserver* observer, bool radial, float strength,
                  unsigned int bodyId, float secondStrength, const Partition* partition);
  // The end of the current task: passed on to the held observer (none: nothing).
  void OnPlaybackCycleEnd() override;
  void Destroy() override {}
  // The same end for pose tasks that report to a pose observer (the ragdoll's).
  ORVO::Anim::Pose::Observer& GetPlaybackEndObserver() { return m_playbackEnd; }

  // One frame of dt seconds: the soldier's next position and heading. The pose's root
  // motion counts at the skeleton's scale, as the soldier is drawn. The in-rig flag is
  // not read.
  void Update(float seconds, CVector3& position, float& heading, bool inRig);
  // Root motion: the root translation turned by the soldier's heading and added to
  // its position; the root rotation added to its heading (not wrapped).
  void DetermineNewPositionAndOrientationBasedOnAnimationRootDeltas(const CVector3& rootTranslation,
                                                                    float rootRotation, CVector3& position,
                                                                    float& heading) const;

  // Where a locomotion solver puts the soldier: the height is the soldier's own at
  // the time of the call.
  void SetNpcPositionOrientation(const CVector3& position, float heading);
  const CVector3& GetNpcPosition() const { return m_npcPosition; }
  float GetNpcHeading() const { return m_npcHeading; }
  // The checkpoint's restore of the requested position and heading, as stored.
  void RestoreNpcPositionOrientation(const CVector3& position, float heading) {
    m_npcPosition = position;
    m_npcHeading = heading;
  }

  // Locomotion: a solver places the soldier directly; the short-range solver keeps
  // the root motion while it drives.
  void SetLocomotionDrivesPosition(bool drives) { m_locomotionDrivesPosition = drives; }
  bool GetLocomotionDrivesPosition() const { return m_locomotionDrivesPosition; }
  bool WasDrivenByLocomotion() const { return m_wasDrivenByLocomotion; }
  void SetRootMotionDuringLocomotion(bool keep) { m_rootMotionDuringLocomotion = keep; }
  // The heading, core pose and aim direction the last solver left.
  LocomotionPersistantInfo& GetLocomotionPersistantInfo() { return m_locomotionInfo; }

  // Anchors: a request takes effect only once activated, until the next task or reset.
  void RequestAnchor(const CVector3& position, float heading, AnchorController::ConstraintPolicy policy, bool blend);
  void ActivateAnchor() { m_anchorActive = true; }
  void ResetRigIsRequested() {
    m_rigIsRequested = false;
    m_anchorActive = false;
  }
  bool IsRigRequested() const { return m_rigIsRequested; }
  bool IsAnchorActive() const { return m_anchorActive; }

  void EnableHeadTracking();
  void DisableHeadTracking();
  void SetLookAtPosition(const CVector3& position);
  // The voice's jaw opening (0 closed, 1 open); none before Init.
  void SetJawValue(float jaw);

  bool IsRagdollActive() const { return m_ragdollActive; }
  ORVO::Reflex::IReflexObserver* GetReflexObserver() const { return m_reflexObserver.Get(); }
  ORVO::Anim::Pose::Choreographer& GetChoreographer() { return m_choreographer; }
  const ORVO::Anim::Pose::Choreographer& GetChoreographer() const { return m_choreographer; }
  const ORVO::Character::Skeleton& GetPoseSkeleton() const { return m_skeleton; }
  AimingControl& GetAimingControl() { return m_aiming; }
  AnchorController& GetAnchorController() { return m_anchor; }
  ORVO::Anim::Control::HeadTrackController* GetHeadTrackController() const { return m_headTracking; }
  ORVO::Anim::Control::LipSyncController* GetLipSyncController() const { return m_lipSync; }

  // The choreographer's client: the skeleton is this controller's, the rest the
  // soldier's.
  ORVO::Character::Skeleton* GetSkeleton() override { return &m_skeleton; }
  void GetPosition(CVector3& position) const override;
  float GetOrientation() const override;
  void SetPosition(const CVector3& position) override;
  void SetOrientation(float heading) override;
  void GetTMLocalToWorld(CMatrix& matrix) const override;
  float GetValue(const char* name) const override;
  int EvaluateScript(const char* state, unsigned int index, const char* text) override;
  float EvaluateExpr(LuaScript& script, const char* text) override;
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override;

 private:
  class PlaybackEnd : public ORVO::Anim::Pose::Observer {
   public:
    explicit PlaybackEnd(SoldierAnimationController& owner) : m_owner(owner) {}
    void OnAnimationCycleEnd(const Partition*) override { m_owner.OnPlaybackCycleEnd(); }

   private:
    SoldierAnimationController& m_owner;
  };

  static void BuildJointSets(const ORVO::Character::Skeleton& skeleton);
  // AddTask's steps; a task that restarts is made again from its ids at each end.
  void StartTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer, float blendTime,
                 bool restart);

  ORVO::Anim::Pose::Choreographer m_choreographer{this};
  ORVO::Anim::Pose::ChoreographerClient* m_client;
  ORVO::Anim::Control::HeadTrackController* m_headTracking = nullptr;  // owned
  ORVO::Anim::Control::LipSyncController* m_lipSync = nullptr;         // owned
  ORVO::Anim::Control::RagdollController* m_ragdoll = nullptr;        // owned
  AimingControl m_aiming;
  AnchorController m_anchor;
  bool m_locomotionDrivesPosition = false;
  bool m_wasDrivenByLocomotion = false;
  bool m_rootMotionDuringLocomotion = false;
  LocomotionPersistantInfo m_locomotionInfo;
  bool m_ragdollActive = false;
  bool m_rigIsRequested = false;
  bool m_anchorActive = false;
  CVector3 m_npcPosition{0.0f, 0.0f, 0.0f};
  float m_npcHeading = 0.0f;  // radians
  ORVO::Character::Skeleton m_skeleton;
  // The agent's observer of the current task; empties itself when that is destroyed.
  WeakPtr<ORVO::Reflex::IReflexObserver, 8> m_reflexObserver;
  PlaybackEnd m_playbackEnd{*this};
  CSkinnedRenderNode::SKIN_LOD m_lodLevel = CSkinnedRenderNode::SKIN_LOD_4;
  float m_lastBlendTime = 0.0f;
};
