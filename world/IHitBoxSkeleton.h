#pragma once
// The skeleton a character's hit boxes follow (world/CollisionDefinition.h), as the hit
// boxes ask it: the character's runtime skeleton implements it (anim/Skeleton.h). Main
// thread only.

class CMatrix;

namespace Physics::Character {

class IHitBoxSkeleton {
 public:
  // The index of the joint of the name; -1 when the skeleton has none.
  virtual int FindHitBoxJoint(const char* name) const = 0;
  // The joints' global matrices in the character's own space (null when it has none)
  // and their count.
  virtual const CMatrix* GetHitBoxJointMatrices() const = 0;
  virtual int GetHitBoxJointCount() const = 0;

 protected:
  ~IHitBoxSkeleton() = default;
};

}  // namespace Physics::Character
