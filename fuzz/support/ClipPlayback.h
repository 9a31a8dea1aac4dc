#pragma once
// What the animation fuzz targets do with a level's skeletons and clips, as the
// soldiers do every frame: the skeleton in its still pose with a partition of a few
// named joints restricting it, then each clip of the level's resident bank played by a
// choreographer for a few frames (decoding every channel, storing the pose into the
// skeleton, root motion) and the skinning matrices written.

#include <cstdint>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/GameTicks.h"

namespace fuzzsupport {

class FuzzCharacter : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return &skeleton; }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return heading; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float value) override { heading = value; }
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix.BuildRotZ(heading);
    matrix.SetPos(position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  ORVO::Character::Skeleton skeleton;
  CVector3 position{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
};

// The skeleton's own work: still pose, a restricting partition, attach points and
// skinning.
inline void PoseSkeleton(ORVO::Character::Skeleton& skeleton) {
  ORVO::Character::Skeleton::Partition upper;
  upper.Initialize(skeleton, 1, true);
  for (const char* joint : {"JO_pelvis", "JO_thoracic", "JO_head", "JO_elbow_R"}) upper.AddJoint(joint);
  skeleton.SetActivePartition(&upper);
  skeleton.SetStillPose();
  (void)skeleton.GetMatrix(skeleton.GetNumJoints() - 1);
  (void)skeleton.FindAttachPoint("rt_hand");
  skeleton.PrepForSkinning();
  skeleton.SetActivePartition(nullptr);
  skeleton.SetStillPose();
  skeleton.PrepForSkinning();
}

// Up to `clips` clips of the resident bank played on the character's skeleton.
inline void PlayResidentClips(FuzzCharacter& character, int clips) {
  const ORVO::Character::AnimationBank* bank = ORVO::Character::g_pBank;
  if (bank == nullptr || character.skeleton.GetData() == nullptr) return;
  ORVO::Anim::Pose::Choreographer choreographer(&character);
  choreographer.SetSkeleton(&character.skeleton);
  choreographer.AddNullTask(nullptr, false);
  const int held = static_cast<uint16_t>(bank->n);
  const int count = held < clips ? held : clips;
  for (int i = 0; i < count; ++i) {
    ORVO::Anim::Pose::TaskPointer task;
    {
      ORVO::Anim::Pose::ChoreographerScope scope(&choreographer);
      if (scope.Entered()) task = ORVO::Anim::Pose::TaskFactory::CreateClipTask(bank->Entries()[i].id, 2);
    }
    if (!task) continue;
    choreographer.AddTask(task);
    CVector3 root;
    float heading = 0.0f;
    for (const float dt : {0.0f, kSecondsPerTick, 0.5f, 2.0f}) {
      choreographer.EvalPose(dt, root, heading);
      character.skeleton.PrepForSkinning();
    }
  }
}

}  // namespace fuzzsupport
