/*
 * Solves for the root that puts the anchor joint on the target: it places the anchor with the
 * animated root, swaps in the constrained components, then undoes the joint's offset to get back
 * to a root. RequestAnchor sets the target, policy and blend flag that later solves read, and a
 * constraining solve writes the target back.
 */
#include "anim/AnchorController.h"

#include "anim/Choreographer.h"

namespace {

const CVector3 kUp(0.0f, 0.0f, 1.0f);

float HeadingOf(const CMatrix& matrix) {
  float x, y, z;
  matrix.ToEulerXYZ(x, y, z);
  return z;
}

CMatrix TurnAt(float heading, const CVector3& position) {
  CMatrix matrix;
  matrix.BuildRot(kUp, heading);
  matrix.SetPos(position);
  return matrix;
}

}  // namespace

void AnchorController::RequestAnchor(const CVector3& position, float heading, ConstraintPolicy policy, bool blend) {
  m_target = TurnAt(heading, position);
  m_policy = policy;
  m_blend = blend;
}

void AnchorController::DetermineConstrainedPositionAndOrientation(float seconds,
                                                                  ORVO::Anim::Pose::Choreographer& choreographer,
                                                                  const CVector3& animatedPosition,
                                                                  float animatedHeading, CVector3& position,
                                                                  float& heading) {
  const bool constrainPosition = m_policy == CONSTRAIN_POSITION || m_policy == CONSTRAIN_POSITION_AND_ORIENTATION;
  const bool constrainHeading = m_policy == CONSTRAIN_ORIENTATION || m_policy == CONSTRAIN_POSITION_AND_ORIENTATION;
  if (!constrainPosition && !constrainHeading) {
    position = animatedPosition;
    heading = animatedHeading;
    return;
  }
  const CMatrix root = TurnAt(animatedHeading, animatedPosition);
  CMatrix anchor;  // the anchor joint relative to the root
  choreographer.GetAnchorBoneTransform(anchor);
  CMatrix animatedAnchor;
  animatedAnchor.Multiply(anchor, root);
  // TurnAt keeps only a heading, so pitch and roll of the animated anchor are dropped here.
  const CMatrix constrained = TurnAt(HeadingOf(constrainHeading ? m_target : animatedAnchor),
                                     constrainPosition ? m_target.GetPos() : animatedAnchor.GetPos());
  m_target = constrained;  // the free component follows the animation
  CMatrix inverseAnchor;
  // An anchor matrix that cannot be inverted is treated as lying on the root itself.
  if (!inverseAnchor.Inverse(anchor)) inverseAnchor = CMatrix{true};
  CMatrix constrainedRoot;
  // Since anchor times root gives the placed anchor, the root is the inverse anchor times the
  // wanted one, in that order.
  constrainedRoot.Multiply(inverseAnchor, constrained);
  const CVector3 target = constrainedRoot.GetPos();
  heading = HeadingOf(constrainedRoot);
  if (!m_blend) {
    position = target;
    return;
  }
  CVector3 correction = target - animatedPosition;
  const float limit = kBlendSpeed * seconds;
  if (correction.Length() < limit) {
    position = target;
    return;
  }
  correction.SetLength(limit);
  // Only x and y take the limited step, at most 0.2 units for 0.05 s; height and heading are the
  // target's at once.
  position = CVector3(animatedPosition.x + correction.x, animatedPosition.y + correction.y, target.z);
}
