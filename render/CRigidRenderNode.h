#pragma once
// The render node of a static mesh drawn at the node's transform: every prop and
// anything else built from a static mesh. Rigid nodes live in the rigid pool
// (RenderNodeFactory) and are drawn once per view by the scene's pool walk. A draw
// tests the mesh against the view, fades the node with distance (corrected for a
// zoomed camera), combines that with a timed fade and a base opacity, and queues one
// command per model into bins chosen from the mesh's flag word. Main thread only.

#include "core/CVector3.h"
#include "scene/GameObjectFactory.h"
#include "render/CLightVolumeManager.h"
#include "render/CObjectFadeManager.h"
#include "render/IRenderNode.h"

class CStaticMesh;

class CRigidRenderNode : public IRenderNode, public IGameObject {
 public:
  static constexpr float kDefaultFadeNear = 10000.0f;
  static constexpr float kDefaultFadeFar = 10100.0f;
  // Opacity from which model 0 counts as opaque.
  static constexpr float kOpaqueAlpha = 0.99999f;

  CRigidRenderNode() = default;
  // Leaves the scene.
  ~CRigidRenderNode() override;

  // Binds the mesh (not owned) and adds the node to the scene.
  void Init(CStaticMesh* mesh);
  CStaticMesh* GetMesh() const { return m_mesh; }
  // Draws another mesh from now on (null: nothing).
  void SetMesh(CStaticMesh* mesh) { m_mesh = mesh; }

  CRigidRenderNode* AsRigidRenderNode() override { return this; }
  const CRigidRenderNode* AsRigidRenderNode() const override { return this; }
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override;
  void UpdateLightVolumeRn(float dt) override { m_lightVolumes.Update(dt); }
  void EnterLightVolumeRn(unsigned short id) override { m_lightVolumes.AddVolume(id); }
  void ExitLightVolumeRn(unsigned short id) override { m_lightVolumes.RemoveVolume(id); }
  const float* GetLightVolumeRn(const CVector3& position) override { return m_lightVolumes.GetVolume(position, false); }
  void FadeIn(float duration, float startFraction) override { m_fader.StartFadeIn(duration, startFraction); }
  void FadeOut(float duration, float startFraction) override { m_fader.StartFadeOut(duration, startFraction); }
  void UpdateFader(float dt) override { m_fader.Update(dt); }
  void SetDistanceFadeValues(float nearDistance, float farDistance) override;

  // The draw-command callback: arguments (node, model, model index, opacity).
  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);
  static void InitClass();

  float GetFadeFactor() const { return m_fadeFactor; }
  void SetBaseOpacity(float opacity) { m_baseOpacity = opacity; }
  CObjectFadeManager& GetFader() { return m_fader; }
  const CObjectFadeManager& GetFader() const { return m_fader; }
  const CLightVolumeManager& GetLightVolumes() const { return m_lightVolumes; }
  // Added to the transform in every view but the owning player's.
  void SetOtherViewOffset(const CVector3& offset) { m_otherViewOffset = offset; }

 private:
  // Squared distance from the view's camera, times the zoom factor.
  float ZoomedDistanceSquared(const CDrawContext& drawContext) const;
  ERenderBins ChooseBin(const CDrawContext& drawContext, uint32_t flags, ERenderBins plainBin) const;
  void QueueModel(CDrawContext& drawContext, int modelIndex, float opacity, ERenderBins bin, float sortKey);

  CStaticMesh* m_mesh = nullptr;
  CObjectFadeManager m_fader;
  float m_baseOpacity = 1.0f;
  float m_fadeNear = kDefaultFadeNear;
  float m_fadeFar = kDefaultFadeFar;
  float m_fadeFactor = 1.0f / (kDefaultFadeFar * kDefaultFadeFar - kDefaultFadeNear * kDefaultFadeNear);
  CLightVolumeManager m_lightVolumes;
  CVector3 m_otherViewOffset;
};
