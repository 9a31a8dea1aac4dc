/*
 * Prepares a model of the first-person view in steps its owner calls: skeleton and mesh, then
 * render bins with the owner's view filter, then a joint partition for animation. The functions
 * keep no state of their own and change only the object or partition passed in. The arms and legs
 * bind their mesh while being built and do the rest in Init.
 */
#include "player/body/FirstPersonObject.h"

#include "core/Print.h"
#include "objects/CAnimObject.h"
#include "scene/IAvatarContext.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"

namespace FirstPersonObject {

void BindSkeletonAndMesh(CAnimObject& object, const ORVO::Character::SkeletonData* skeleton,
                         const ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh>& mesh) {
  if (skeleton != nullptr) object.GetSkeleton()->Bind(skeleton);
  object.CAnimObject::Init();
  if (CSkinnedRenderNode* node = object.GetBodyRenderNode(); node != nullptr && mesh) {
    node->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_0);
  }
  // The rigid node has no mesh of a definition: the skinned node draws the object.
  if (CRigidRenderNode* rigid = object.GetRenderNode()) rigid->m_drawEnabled = 0;
  object.SetScale(1.0f);
}

void SetRenderBins(CAnimObject& object, int primaryBin, int translucentBin, const SceneNode* owner) {
  IRenderNode* node = object.GetDrawNode();
  if (node == nullptr) return;
  node->m_primaryBin = static_cast<ERenderBins>(primaryBin);
  node->m_translucentBin = static_cast<ERenderBins>(translucentBin);
  const IAvatarContext* player = PlayerContextOf(owner);
  // Without a player as owner the bins are set, but the view filter fields stay as they were.
  if (player == nullptr) return;
  node->m_playerFilterOn = 1;
  node->m_playerFilterMode = 1;
  node->m_playerId = static_cast<uint8_t>(player->GetPlayerIndex());
}

void BindPartition(ORVO::Character::Skeleton::Partition& partition, const CAnimObject& object, int index,
                   const char* const* joints, int jointCount) {
  // Callers pass a class-wide partition that an earlier object may have filled, so its old joints
  // go first.
  partition.Clear();
  partition.Initialize(object.GetPoseSkeleton(), index, false);
  for (int i = 0; i < jointCount; ++i) partition.AddJoint(joints[i]);
}

void ReportMissingState(const char* path) { PRINT_string(PRINT_CHANNEL_FILE, "Missing state: %s !\r\n", path); }

}  // namespace FirstPersonObject
