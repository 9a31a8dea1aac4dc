#include "vehicles/VehicleSkeletonPose.h"

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"

VehicleSkeletonPose::VehicleSkeletonPose(ORVO::Character::Skeleton& skeleton) : m_skeleton(skeleton) {
  m_skeleton.GetStillPose(m_pose.data);
}

bool VehicleSkeletonPose::IsPosable(int joint) const {
  return m_skeleton.GetData() != nullptr && joint > 0 && joint < m_skeleton.GetNumJoints();
}

CMatrix VehicleSkeletonPose::GetLocal(int joint) const {
  CMatrix local(true);
  ORVO::Character::PoseRecordToMatrix(ORVO::Character::PoseJoint(m_pose.data, joint), local);
  return local;
}

void VehicleSkeletonPose::SetLocal(int joint, const CMatrix& local) {
  float* record = ORVO::Character::PoseJoint(m_pose.data, joint);
  ORVO::Character::MatrixToQuaternion(local, record + ORVO::Character::kPoseRotation);
  const CVector3 at = local.GetPos();
  record[ORVO::Character::kPoseTranslation] = at.x;
  record[ORVO::Character::kPoseTranslation + 1] = at.y;
  record[ORVO::Character::kPoseTranslation + 2] = at.z;
}

CMatrix VehicleSkeletonPose::GetParentMatrix(int joint) const {
  const ORVO::Character::SkeletonData& data = *m_skeleton.GetData();
  // Up the chain, each local matrix times the matrices above it; the root's (its
  // scale, which the skeleton's scale multiplies on storing) is left out.
  CMatrix matrix(true);
  for (int above = data.GetParent(joint); above > 0; above = data.GetParent(above)) {
    matrix.Multiply(matrix, GetLocal(above));
  }
  return matrix;
}

CMatrix VehicleSkeletonPose::GetModelMatrix(int joint) const {
  CMatrix model(true);
  model.Multiply(GetLocal(joint), GetParentMatrix(joint));
  return model;
}

bool VehicleSkeletonPose::SetModelMatrix(int joint, const CMatrix& model) {
  CMatrix toParent(true);
  if (!toParent.Inverse(GetParentMatrix(joint))) return false;
  CMatrix local(true);
  local.Multiply(model, toParent);
  SetLocal(joint, local);
  return true;
}

void VehicleSkeletonPose::Store() { m_skeleton.StorePose(m_pose.data); }

CMatrix VehicleSkeletonPose::TurnCoaxJoint(const CMatrix& still, float azimuth, float elevation) {
  CMatrix turned = still;
  turned.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), azimuth);
  turned.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), elevation);
  return turned;
}
