#pragma once
// A vehicle's skeleton posed joint by joint: the still pose is taken, each posed
// joint's local matrix (in its parent's frame) is written into its record, and the
// skeleton stores the whole pose, so every joint carries the joints below it. The
// root's record holds only the skeleton's scale: it is never posed. A joint's matrix
// in the skeleton's space is worked out once and kept until it or a joint above it is
// posed again. Main thread only.

#include "anim/data/PoseBuffer.h"
#include "core/CMatrix.h"

namespace ORVO::Character {
class Skeleton;
}

class VehicleSkeletonPose {
 public:
  // Takes the skeleton's still pose.
  explicit VehicleSkeletonPose(ORVO::Character::Skeleton& skeleton);

  // Whether a joint index names a joint that may be posed (any but the root).
  bool IsPosable(int joint) const;
  // A posable joint's local matrix as posed so far.
  CMatrix GetLocal(int joint) const;
  // Sets a posable joint's rotation and position from a local matrix (its axes unit
  // and square).
  void SetLocal(int joint, const CMatrix& local);
  // A posable joint's matrix in the skeleton's space (the vehicle's own, before the
  // skeleton's scale), as posed so far.
  CMatrix GetModelMatrix(int joint) const;
  // Poses a joint to a matrix in the skeleton's space: its local matrix becomes that
  // matrix in its parent's frame as posed so far. False, the joint unchanged, when the
  // parent's matrix has no inverse.
  bool SetModelMatrix(int joint, const CMatrix& model);
  // The pose into the skeleton's matrices; ends the posing (the root's record then
  // carries the skeleton's scale).
  void Store();

  // A coaxial mount's local matrix: its still one turned about its Z by the azimuth,
  // then about its X by the elevation.
  static CMatrix TurnCoaxJoint(const CMatrix& still, float azimuth, float elevation);

 private:
  // A joint's matrix in the skeleton's space as posed so far (the identity for the
  // root), worked out from its parent's when not kept.
  const CMatrix& ModelMatrix(int joint) const;
  // Drops the kept matrices of a joint and of every joint below it.
  void ForgetModelMatricesFrom(int joint);

  ORVO::Character::Skeleton& m_skeleton;
  ORVO::Character::PoseBuffer m_pose;
  mutable CMatrix m_modelMatrices[ORVO::Character::kMaxPoseJoints];
  mutable bool m_modelMatrixKept[ORVO::Character::kMaxPoseJoints] = {};
};
