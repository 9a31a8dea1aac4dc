#pragma once
// The render node of a skeleton-animated character: soldiers, avatar bodies, the
// player's arms and weapon, animated smart objects. It holds one skinned mesh per
// level of detail (0 to 4), draws the one its owner or the level-of-detail controller
// selects, falls back to the character's far billboard when the billboard level has
// no mesh, splits every draw into an opaque and a translucent pass, and can draw
// itself again as the caster of the character's projected shadow. Skinned nodes live
// in the skinned pool (RenderNodeFactory) and are drawn once per view by the scene's
// pool walk. Main thread only.

#include <cstdint>

#include "render/PoseMesh.h"
#include "core/CMatrix.h"
#include "scene/GameObjectFactory.h"
#include "render/CCharacterShadow.h"
#include "render/CLightVolumeManager.h"
#include "render/CObjectFadeManager.h"
#include "render/IRenderNode.h"

class ISkinnedRenderNodeHost;

class CSkinnedRenderNode : public IRenderNode, public IGameObject {
 public:
  enum SKIN_LOD : int32_t { SKIN_LOD_0 = 0, SKIN_LOD_1 = 1, SKIN_LOD_2 = 2, SKIN_LOD_BILLBOARD = 3, SKIN_LOD_4 = 4 };
  static constexpr int kNumLODs = 5;
  // 1 casts a character shadow; any other value casts none.
  enum ShadowMode : int32_t { SHADOW_NONE = 0, SHADOW_CHARACTER = 1 };

  // Draw flag bits.
  static constexpr uint32_t kDrawOpaque = 0x1;
  static constexpr uint32_t kDrawShadow = 0x4;
  static constexpr uint32_t kDrawLevel2 = 0x10;
  static constexpr uint32_t kDrawAlternate = 0x20;

  static constexpr float kDefaultFadeNear = 10000.0f;
  static constexpr float kDefaultFadeFar = 10100.0f;
  // Below this product of the host's fades nothing is drawn.
  static constexpr float kMinimumHostFade = 0.01f;

  using MeshPointer = ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh>;

  CSkinnedRenderNode() = default;
  // Leaves the scene and drops its meshes.
  ~CSkinnedRenderNode() override;

  // Binds the host and adds the node to the scene, with the shadow mode.
  void Init(ISkinnedRenderNodeHost* host, ShadowMode mode);
  // Mode 1 makes the embedded shadow cast from the host; any other mode switches the
  // shadow off.
  void SetShadowMode(ShadowMode mode);
  // Binds the mesh of a level and selects that level.
  void BindMeshLOD(MeshPointer mesh, SKIN_LOD level);
  // The current mesh follows at the next draw.
  void SelectMeshLOD(SKIN_LOD level) { m_selectedLOD = level; }
  SKIN_LOD GetSelectedLOD() const { return m_selectedLOD; }
  MeshPointer& GetLODMesh(SKIN_LOD level) { return m_lodMeshes[level]; }
  const MeshPointer& GetCurrentMesh() const { return m_currentMesh; }
  bool HasLevelsOfDetail() const { return m_hasLODs != 0; }
  ISkinnedRenderNodeHost* GetHost() const { return m_host; }

  CSkinnedRenderNode* AsSkinnedRenderNode() override { return this; }
  const CSkinnedRenderNode* AsSkinnedRenderNode() const override { return this; }
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }
  void UpdateLightVolumeRn(float dt) override { m_lightVolumes.Update(dt); }
  void EnterLightVolumeRn(unsigned short id) override { m_lightVolumes.AddVolume(id); }
  void ExitLightVolumeRn(unsigned short id) override { m_lightVolumes.RemoveVolume(id); }
  const float* GetLightVolumeRn(const CVector3& position) override { return m_lightVolumes.GetVolume(position, false); }
  void FadeIn(float duration, float startFraction) override { m_fader.StartFadeIn(duration, startFraction); }
  void FadeOut(float duration, float startFraction) override { m_fader.StartFadeOut(duration, startFraction); }
  void UpdateFader(float dt) override { m_fader.Update(dt); }
  void SetDistanceFadeValues(float nearDistance, float farDistance) override;

  // The shadow caster's draw: the level-2 mesh (the level-4 mesh at level 4) queued
  // once into bin 0 with the shadow flag, without a view test; the shadow's
  // projector takes the context's shadow texture of the index.
  void DrawAsShadow(CDrawContext& drawContext, int shadowIndex);
  // The draw-command callback: arguments (node, mesh, draw flags, opacity).
  static void DrawMesh(CDrawContext* drawContext, uint32_t* arguments);
  // The depth (view-space z) of a point under the matrix; true when a sphere of the
  // radius around it straddles the near plane or a side plane of the graphics
  // library's current projection.
  static bool ClipSphere(const CMatrix& matrix, const CVector3& point, float nearDistance, float radius,
                         float& depth);

  void SetBaseOpacity(float opacity) { m_baseOpacity = opacity; }
  void SetAlwaysVisible(uint32_t value) { m_alwaysVisible = value; }
  CObjectFadeManager& GetFader() { return m_fader; }
  CCharacterShadow& GetCharacterShadow() { return m_shadow; }
  uint32_t GetDrawFlags() const { return m_drawFlags; }

 private:
  bool _IsVisible(CDrawContext& drawContext) const;
  void _DrawInternal(CDrawContext& drawContext);
  void ChooseCurrentMesh();
  void QueueMesh(CDrawContext& drawContext, ERenderBins bin, uint32_t flags, float opacity, float sortKey);
  float ZoomedDistanceSquared(const CDrawContext& drawContext) const;

  CObjectFadeManager m_fader;
  float m_baseOpacity = 1.0f;
  float m_fadeNear = kDefaultFadeNear;
  float m_fadeFar = kDefaultFadeFar;
  float m_fadeFactor = 1.0f / (kDefaultFadeFar * kDefaultFadeFar - kDefaultFadeNear * kDefaultFadeNear);
  uint32_t m_drawFlags = 0;
  ISkinnedRenderNodeHost* m_host = nullptr;
  CCharacterShadow m_shadow;
  uint32_t m_alwaysVisible = 0;
  CLightVolumeManager m_lightVolumes;
  uint8_t m_hasLODs = 0;
  SKIN_LOD m_selectedLOD = SKIN_LOD_0;
  MeshPointer m_currentMesh;
  MeshPointer m_lodMeshes[kNumLODs];
};
