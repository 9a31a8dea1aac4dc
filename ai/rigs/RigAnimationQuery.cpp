// The rig manager's animation query: where a character stands at the start of an
// alias's animation (an entry) or at its end (an exit), found by playing the animation
// on the manager's skeleton, standing at the origin with zero heading, and reading
// the anchor joint, which marks the rig's place in the animation. It runs in the level
// start's fix-up on the level load's worker, while no character animates, so the
// current-choreographer stack, the task pools and the shared output pose are its own.

#include <cmath>

#include "ai/rigs/RigManagerPrivate.h"
#include "anim/Choreographer.h"
#include "anim/TaskFactory.h"
#include "core/CMatrix.h"
#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "core/GameTicks.h"

namespace AI::RuntimeRig {

namespace {

// The choreographer's client of the query: the manager's skeleton at the origin with
// zero heading; what the animation's tasks set is ignored.
class RigManagerChoreographerClient : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  explicit RigManagerChoreographerClient(ORVO::Character::Skeleton& skeleton) : m_skeleton(skeleton) {}
  ORVO::Character::Skeleton* GetSkeleton() override { return &m_skeleton; }
  void GetPosition(CVector3& position) const override { position = CVector3(0.0f, 0.0f, 0.0f); }
  float GetOrientation() const override { return 0.0f; }
  void SetPosition(const CVector3&) override {}
  void SetOrientation(float) override {}
  void GetTMLocalToWorld(CMatrix& matrix) const override { matrix = CMatrix(true); }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

 private:
  ORVO::Character::Skeleton& m_skeleton;
};

// The animation is stepped at the game's nominal simulation rate, 60 ticks a second.
constexpr float kFrameStep = 1.0f / kNominalTicksPerSecond;

}  // namespace

bool RigManagerPrivate::QueryAnimationInfo(const RigDefinition& definition, AliasDefinition& alias, bool atEnd) {
  using ORVO::Anim::Pose::Choreographer;
  using ORVO::Anim::Pose::TaskFactory;
  if (m_skeletonData == nullptr) return false;
  const uint32_t package = definition.animPackages[static_cast<int>(AnimPackageType::kEntryExit)];
  if (!TaskFactory::AnimationExists(package, alias.animationId)) return false;
  RigManagerChoreographerClient client(m_skeleton);
  Choreographer choreographer(&client);
  choreographer.SetSkeleton(&m_skeleton);
  // Without an anchor joint the animation says nothing of where the rig is.
  if (!choreographer.HasAnchorJoint()) return false;
  choreographer.AddNullTask(nullptr, false);
  ORVO::Anim::Pose::TaskPointer task;
  {
    ORVO::Anim::Pose::ChoreographerScope scope(&choreographer);
    if (scope.Entered()) task = TaskFactory::CreateTask(package, alias.animationId);
  }
  if (!task) return false;
  choreographer.AddTask(task);

  const float duration = atEnd ? task->GetAnimDuration() : 0.0f;
  const long frames = std::lround(kNominalTicksPerSecond * duration);
  CVector3 rootTranslation;
  float rootHeading = 0.0f;
  if (frames <= 0) {
    choreographer.EvalPose(0.0f, rootTranslation, rootHeading);
  } else {
    for (long frame = 0; frame < frames; ++frame) {
      choreographer.EvalPose(kFrameStep, rootTranslation, rootHeading);
      if (!task->Busy()) break;
    }
  }

  CMatrix anchor;
  choreographer.GetAnchorBoneTransform(anchor);
  CMatrix inverse;
  inverse.FastInverse(anchor);
  alias.position = inverse.GetPos();
  alias.rotation.SetFromMatrix(inverse);
  // An animation that names no core pose leaves the pose the record gives.
  const uint32_t pose = atEnd ? task->GetFinalCorePose() : task->GetInitialCorePose();
  if (pose != 0) alias.poseId = pose;
  return true;
}

}  // namespace AI::RuntimeRig
