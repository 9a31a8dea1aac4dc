/*
 * Ties a skeleton, a render node and an optional choreographer to one owning instance. Show must
 * succeed before there is a node to draw, and MakeChoreographer must succeed before Animate has
 * any effect. Both the node and the choreographer are given this object to call back, and those
 * calls are answered from the owner's position, matrix and lighting.
 */
#include "vehicles/SmartObjectSkinnedMesh.h"

#include "core/AllocInfo.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/PoseMesh.h"
#include "render/RenderNodeFactory.h"
#include "vehicles/SmartObjectInstance.h"

namespace SmartObject {

// The node and the choreographer hold this object as host and client, so both are let go here,
// while the skeleton and the owner reference still exist.
SkinnedMesh::~SkinnedMesh() {
  RenderNodeFactory::DeallocateRenderNode(m_renderNode);
  m_renderNode = nullptr;
  m_choreographer = ORVO::Resource::Pointer<ORVO::Anim::Pose::Choreographer>();
}

bool SkinnedMesh::Show(const ORVO::Character::SkeletonData* skeleton, CStaticMesh& mesh, float fadeDistance) {
  // Only the first data given is bound; a later call with other skeleton data keeps the earlier
  // binding.
  if (m_skeleton.GetData() == nullptr && skeleton != nullptr) m_skeleton.Bind(skeleton);
  m_mesh = &mesh;
  if (m_renderNode == nullptr) {
    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
    m_renderNode = node != nullptr ? node->AsSkinnedRenderNode() : nullptr;
    if (m_renderNode == nullptr) return false;
    m_renderNode->Init(this, CSkinnedRenderNode::SHADOW_NONE);
    // Set only when the node is made, so a later Show with another distance does not change the
    // fade. A fadeDistance of 40 fades out between 40 and 60.
    m_renderNode->SetDistanceFadeValues(fadeDistance, 1.25f * fadeDistance + 10.0f);
  }
  ZQGL::Model* model = mesh.GetModel(0);
  AllocInfo label("SmartObject::SkinnedMesh::Show");
  // A mesh without a model binds a null pointer as level 0, and Show still returns true.
  CSkinnedRenderNode::MeshPointer skinned(model != nullptr ? ORVO::Anim::Pose::Mesh::Create(model) : nullptr);
  m_renderNode->BindMeshLOD(skinned, CSkinnedRenderNode::SKIN_LOD_0);
  m_renderNode->m_transform = GetHostWorldMatrix();
  return true;
}

ORVO::Anim::Pose::Choreographer* SkinnedMesh::MakeChoreographer(ORVO::Character::Opcode::Handler& handler) {
  if (!m_choreographer) {
    m_choreographer = ORVO::Anim::Pose::Choreographer::Alloc(this);
    if (!m_choreographer) return nullptr;
    m_animationTime = 0.0f;
  }
  // Handler and skeleton are set on each call, so an existing choreographer can change handlers
  // while its animation time runs on.
  m_choreographer->SetOpcodeHandler(&handler);
  m_choreographer->SetSkeleton(&m_skeleton);
  return m_choreographer.Get();
}

void SkinnedMesh::Animate(float seconds) {
  if (!m_choreographer) return;
  CVector3 rootTranslation;
  float rootHeading = 0.0f;
  // The root motion is received only because the call demands it, and is then discarded.
  m_choreographer->EvalPose(seconds, rootTranslation, rootHeading);
  m_animationTime += seconds;
}

void SkinnedMesh::GetPosition(CVector3& position) const { position = m_owner.GetPosition(); }

CVector3 SkinnedMesh::GetWorldPosition() const { return m_owner.GetPosition(); }

CMatrix SkinnedMesh::GetHostWorldMatrix() const { return m_owner.GetTMLocalToWorld(); }

bool SkinnedMesh::IsDynamicLightingEnabled() const { return m_owner.IsDynamicLightingEnabled(); }

bool SkinnedMesh::IsIrradianceLightingEnabled() const { return m_owner.IsIrradianceLightingEnabled(); }

const float* SkinnedMesh::GetLightVolume(const CVector3& position) { return m_owner.GetLightVolumeBlock(position); }

}  // namespace SmartObject
