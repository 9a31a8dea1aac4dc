#pragma once
// Test tasks with known poses for the blend and transition tests: every joint gets one
// translation (x = base + speed x the time the task has run) and one rotation; the
// task counts the time it was given and the evaluations with and without a pose.

#include "anim/Task.h"
#include "anim/data/PoseBuffer.h"

namespace anim_test {

class KnownPoseTask : public ORVO::Anim::Pose::Task {
 public:
  KnownPoseTask(float base, float speed = 0.0f) : base(base), speed(speed) {}
  static ORVO::Resource::Pointer<KnownPoseTask> Make(float base, float speed = 0.0f) {
    return ORVO::Resource::Pointer<KnownPoseTask>(new KnownPoseTask(base, speed));
  }
  ORVO::Anim::Pose::TaskPointer Clone() override { return Make(base, speed); }
  bool Busy() override { return busy; }
  void EvalPose(float dt, float* pose) override {
    elapsed += dt;
    if (pose == nullptr) {
      ++timeOnly;
      return;
    }
    ++posed;
    for (int joint = 0; joint < ORVO::Character::kMaxPoseJoints; ++joint) {
      float* record = ORVO::Character::PoseJoint(pose, joint);
      for (int c = 0; c < 4; ++c) record[ORVO::Character::kPoseScale + c] = 1.0f;
      for (int c = 0; c < 4; ++c) record[ORVO::Character::kPoseRotation + c] = rotation[c];
      record[ORVO::Character::kPoseTranslation] = base + speed * elapsed;
      record[ORVO::Character::kPoseTranslation + 1] = 0.0f;
      record[ORVO::Character::kPoseTranslation + 2] = 0.0f;
      record[ORVO::Character::kPoseTranslation + 3] = 1.0f;
    }
  }
  void Dump(unsigned int) override {}
  bool IsNull() override { return false; }

  float base;
  float speed;
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float elapsed = 0.0f;
  int posed = 0;
  int timeOnly = 0;
  bool busy = true;
};

// The x translation of a joint of a pose.
inline float X(const float* pose, int joint = 0) {
  return ORVO::Character::PoseJoint(pose, joint)[ORVO::Character::kPoseTranslation];
}

}  // namespace anim_test
