#pragma once
// What the player's first-person objects (arms, legs and weapon models) share: the
// definition's skeleton and skinned mesh bound to the object's skinned node, that node
// filed into the first-person render bins (drawn after the world with the weapon's own
// projection) and shown only in the owner player's view, and the class-wide spine
// partitions bound by joint names. Main thread.

#include <cstdint>

#include "anim/Skeleton.h"
#include "render/PoseMesh.h"

class CAnimObject;
class SceneNode;
namespace ORVO::Character {
class SkeletonData;
}

namespace FirstPersonObject {

// The skeleton (when there is one) and the skinned mesh (when there is one) on the
// object, at scale 1.
void BindSkeletonAndMesh(CAnimObject& object, const ORVO::Character::SkeletonData* skeleton,
                         const ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh>& mesh);
// Both render-bin numbers of the object's draw node, and, when the owner is a player,
// the node shown only in that player's view.
void SetRenderBins(CAnimObject& object, int primaryBin, int translucentBin, const SceneNode* owner);
// The partition over the object's skeleton at the index, holding the named joints
// (names the skeleton lacks add nothing).
void BindPartition(ORVO::Character::Skeleton::Partition& partition, const CAnimObject& object, int index,
                   const char* const* joints, int jointCount);
// Prints "Missing state: PATH !" when a request names no state.
void ReportMissingState(const char* path);

}  // namespace FirstPersonObject
