#pragma once
// The skinned look of a smart object: a run-time skeleton bound to its state's
// skeleton data, a skinned render node drawing one mesh over it (bound as the node's
// level 0; the instance itself picks the level of detail), and, for an animated
// state, a choreographer that poses the skeleton from the state's animation. The
// instance (vehicles/SmartObjectInstance.h) owns one while its state shows a skinned
// mesh and keeps it across states, so an animation blends from the pose before. It
// answers the node and the choreographer for the instance: the node draws with the
// instance's matrix and lighting flags; the animation's root motion is not applied
// (the instance moves by its own body or recorded motion). Main thread only.

#include <cstdint>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "core/CMatrix.h"
#include "core/ResourcePointer.h"
#include "render/ISkinnedRenderNodeHost.h"

class CSkinnedRenderNode;
class CStaticMesh;

namespace SmartObject {

class Instance;

class SkinnedMesh final : public ORVO::Anim::Pose::ChoreographerClient, public ISkinnedRenderNodeHost {
 public:
  explicit SkinnedMesh(Instance& owner) : m_owner(owner) {}
  // Returns the render node and drops the mesh and the choreographer.
  ~SkinnedMesh() override;
  SkinnedMesh(const SkinnedMesh&) = delete;
  SkinnedMesh& operator=(const SkinnedMesh&) = delete;

  // Binds the skeleton to the data when it has none, allocates the render node
  // when there is none (fading out from fadeDistance to 1.25 fadeDistance + 10) and
  // binds the mesh's model as its level 0. False, with the mesh kept but not drawn,
  // when the skinned pool is empty.
  bool Show(const ORVO::Character::SkeletonData* skeleton, CStaticMesh& mesh, float fadeDistance);
  // The mesh shown; null before Show.
  const CStaticMesh* GetMesh() const { return m_mesh; }
  CSkinnedRenderNode* GetRenderNode() const { return m_renderNode; }
  // Made once, poses this skeleton and hands its opcodes to the handler; null when
  // there was no memory.
  ORVO::Anim::Pose::Choreographer* MakeChoreographer(ORVO::Character::Opcode::Handler& handler);
  ORVO::Anim::Pose::Choreographer* GetChoreographer() const { return m_choreographer.Get(); }
  ORVO::Character::Skeleton& GetSkeletonData() { return m_skeleton; }
  // The choreographer's pose for the time (seconds), stored into the skeleton.
  void Animate(float seconds);
  // Seconds of animation evaluated since the choreographer was made.
  float GetAnimationTime() const { return m_animationTime; }

  // ChoreographerClient.
  ORVO::Character::Skeleton* GetSkeleton() override { return &m_skeleton; }
  void GetPosition(CVector3& position) const override;
  float GetOrientation() const override { return 0.0f; }
  void SetPosition(const CVector3&) override {}
  void SetOrientation(float) override {}
  void GetTMLocalToWorld(CMatrix& matrix) const override { matrix = GetHostWorldMatrix(); }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  // ISkinnedRenderNodeHost.
  CVector3 GetWorldPosition() const override;
  CMatrix GetHostWorldMatrix() const override;
  float FadeValue() const override { return 1.0f; }
  bool IsPlayerWeaponOrArms() const override { return false; }
  SceneNode* AsAnimObject() override { return nullptr; }
  void PrepareSkinning() override { m_skeleton.PrepForSkinning(); }
  const CMatrix* GetSkeletonMatrix(int joint) override { return m_skeleton.GetMatrix(joint); }
  int FindSkeletonJoint(uint32_t id) override { return m_skeleton.FindJoint(id); }
  bool IsDynamicLightingEnabled() const override;
  bool IsIrradianceLightingEnabled() const override;
  const float* GetLightVolume(const CVector3& position) override;

 private:
  Instance& m_owner;
  ORVO::Character::Skeleton m_skeleton;
  CSkinnedRenderNode* m_renderNode = nullptr;
  const CStaticMesh* m_mesh = nullptr;  // the definition's, not owned
  ORVO::Resource::Pointer<ORVO::Anim::Pose::Choreographer> m_choreographer;
  float m_animationTime = 0.0f;
};

}  // namespace SmartObject
