#pragma once
// What a skinned render node and its character shadow ask of the character they draw.
// The character classes implement it; everything past the first five has the answer
// of a plain animated character, and the skeleton questions the answer of a character
// without a skeleton (drawn as its model stands).

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class CDrawContext;
class CSkinnedRenderNode;
class SceneNode;
namespace ORVO::Anim::Pose {
class Mesh;
}

class ISkinnedRenderNodeHost {
 public:
  virtual ~ISkinnedRenderNodeHost() = default;
  // The character's world position.
  virtual CVector3 GetWorldPosition() const = 0;
  // The character's local-to-world matrix: the matrix its meshes are drawn with.
  virtual CMatrix GetHostWorldMatrix() const = 0;
  // The character's fade (0 to 1).
  virtual float FadeValue() const = 0;
  // Player weapon objects and the player's arms cast no shadow.
  virtual bool IsPlayerWeaponOrArms() const = 0;
  // The scene node of the animated object, or null.
  virtual SceneNode* AsAnimObject() = 0;

  // The skeleton that poses the meshes writes its skinning palette for the next draw.
  virtual void PrepareSkinning() {}
  // A joint's model-space matrix; null for a joint the skeleton does not have.
  virtual const CMatrix* GetSkeletonMatrix(int) { return nullptr; }
  // The index of the skeleton's joint of the name (its CRC-32); -1 when it has none.
  virtual int FindSkeletonJoint(uint32_t) { return -1; }
  // A second fade (a body the camera is inside), multiplied into the opacity.
  virtual float PenetrationFadeValue() const { return 1.0f; }
  virtual bool IsDynamicLightingEnabled() const { return true; }
  virtual bool IsIrradianceLightingEnabled() const { return true; }
  // The irradiance block at a position; null: unlit by volumes.
  virtual const float* GetLightVolume(const CVector3&) { return nullptr; }
  // Around each mesh draw (shapes shown or hidden for this character only).
  virtual void PreMeshDraw(ORVO::Anim::Pose::Mesh&) {}
  virtual void PostMeshDraw(ORVO::Anim::Pose::Mesh&) {}
  // The first-person arms are drawn in every view without a view test.
  virtual bool IsPlayerArms() const { return false; }
  // The joint whose world position centres the node's view test (a soldier's head
  // joint for his head node); -1: the mesh's bounding-sphere centre.
  virtual int GetVisibilityJoint(const CSkinnedRenderNode&) const { return -1; }
  // Characters with a far billboard (soldiers) draw it at the billboard level when
  // that level has no mesh, and hide it and their weapon at the farthest level.
  virtual bool HasNPCBillboard() const { return false; }
  virtual void DrawNPCBillboard(CDrawContext&) {}
  virtual void HideNPCBillboardMesh() {}
  virtual void HideWeapon(bool) {}
};
