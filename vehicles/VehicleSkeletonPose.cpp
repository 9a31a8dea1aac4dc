/*
 * Edits a private copy of a skeleton's pose and hands it back whole. The constructor fills the
 * copy, SetLocal or SetModelMatrix changes joints in it, and nothing reaches the skeleton until
 * Store. Matrices in the skeleton's space are computed on demand by climbing through the parents,
 * and each change of a joint drops those that depended on it.
 */
#include "vehicles/VehicleSkeletonPose.h"

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"

VehicleSkeletonPose::VehicleSkeletonPose(ORVO::Character::Skeleton& skeleton) : m_skeleton(skeleton) {
  m_skeleton.GetStillPose(m_pose.data);
}

// A joint that wasn't found (-1) and the root (0) both fail here. The other methods index by joint
// without checking, so a joint has to pass this first.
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
  ForgetModelMatricesFrom(joint);
}

void VehicleSkeletonPose::ForgetModelMatricesFrom(int joint) {
  // Parents come before their children, so one pass down the joints reaches every
  // joint below this one; a kept matrix always has its parent's kept too.
  const ORVO::Character::SkeletonData& data = *m_skeleton.GetData();
  m_modelMatrixKept[joint] = false;
  // If joint 3 is posed, joint 4 with parent 3 is dropped, then joint 5 with parent 4, while a
  // kept joint 6 with parent 2 stays kept.
  for (int below = joint + 1; below < data.GetNumJoints(); ++below) {
    const int parent = data.GetParent(below);
    if (parent >= 0 && !m_modelMatrixKept[parent]) m_modelMatrixKept[below] = false;
  }
}

const CMatrix& VehicleSkeletonPose::ModelMatrix(int joint) const {
  if (m_modelMatrixKept[joint]) return m_modelMatrices[joint];
  const int parent = m_skeleton.GetData()->GetParent(joint);
  // The recursion below fills only slots of joints above this one, so this reference stays good.
  CMatrix& model = m_modelMatrices[joint];
  if (joint == 0) {
    // The root's record holds only the skeleton's scale, applied on storing.
    model = CMatrix(true);
  } else if (parent < 0) {
    model = GetLocal(joint);
  } else {
    // The skeleton's own product, in its order: the local matrix times the parent's.
    ORVO::Character::Math::MatrixMultiply(model, ModelMatrix(parent), GetLocal(joint));
  }
  m_modelMatrixKept[joint] = true;
  return model;
}

CMatrix VehicleSkeletonPose::GetModelMatrix(int joint) const { return ModelMatrix(joint); }

bool VehicleSkeletonPose::SetModelMatrix(int joint, const CMatrix& model) {
  const int parent = m_skeleton.GetData()->GetParent(joint);
  CMatrix local = model;
  if (parent >= 0) {
    CMatrix toParent(true);
    if (!toParent.Inverse(ModelMatrix(parent))) return false;
    // Undoes model = local * parent, so ModelMatrix gives the requested matrix back, apart from
    // rounding.
    local.Multiply(model, toParent);
  }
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
