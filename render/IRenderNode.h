#pragma once
// The drawable face of something in the scene. Scene objects do not draw themselves:
// each owns render nodes, and the scene's draw asks every render node in the scene to
// queue draw commands into the view's render bins. Every render node carries the state
// below; the kinds answer their own cast with themselves. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "render/CDrawContext.h"

class CCharacterShadow;
class CContainerRenderNode;
class CDecalManager;
class CGlare;
class CMeshParticleSystemRN;
class CPostFilterManager;
class CProceduralParticleSystemRN;
class CProjectileBullet;
class CRigidRenderNode;
class CSkinnedRenderNode;
class CSpriteRenderNode;
class CStripSet;
class CWorldRenderNode;

class IRenderNode {
 public:
  static constexpr uint8_t kNoPlayer = 255;
  static constexpr ERenderBins kDefaultPrimaryBin = static_cast<ERenderBins>(5);
  static constexpr ERenderBins kDefaultTranslucentBin = static_cast<ERenderBins>(15);

  IRenderNode() = default;
  IRenderNode(const IRenderNode&) = delete;
  IRenderNode& operator=(const IRenderNode&) = delete;

  virtual CContainerRenderNode* AsContainerRenderNode() { return nullptr; }
  virtual const CContainerRenderNode* AsContainerRenderNode() const { return nullptr; }
  virtual CRigidRenderNode* AsRigidRenderNode() { return nullptr; }
  virtual const CRigidRenderNode* AsRigidRenderNode() const { return nullptr; }
  virtual CSkinnedRenderNode* AsSkinnedRenderNode() { return nullptr; }
  virtual const CSkinnedRenderNode* AsSkinnedRenderNode() const { return nullptr; }
  virtual CSpriteRenderNode* AsSpriteRenderNode() { return nullptr; }
  virtual const CSpriteRenderNode* AsSpriteRenderNode() const { return nullptr; }
  virtual CWorldRenderNode* AsWorldRenderNode() { return nullptr; }
  virtual const CWorldRenderNode* AsWorldRenderNode() const { return nullptr; }
  virtual CDecalManager* AsDecalManager() { return nullptr; }
  virtual const CDecalManager* AsDecalManager() const { return nullptr; }
  virtual CGlare* AsGlare() { return nullptr; }
  virtual const CGlare* AsGlare() const { return nullptr; }
  virtual CMeshParticleSystemRN* AsMeshParticleSystemRN() { return nullptr; }
  virtual const CMeshParticleSystemRN* AsMeshParticleSystemRN() const { return nullptr; }
  virtual CProceduralParticleSystemRN* AsProceduralParticleSystemRN() { return nullptr; }
  virtual const CProceduralParticleSystemRN* AsProceduralParticleSystemRN() const { return nullptr; }
  virtual CPostFilterManager* AsPostFilterManager() { return nullptr; }
  virtual const CPostFilterManager* AsPostFilterManager() const { return nullptr; }
  virtual CStripSet* AsStripSet() { return nullptr; }
  virtual const CStripSet* AsStripSet() const { return nullptr; }
  virtual CProjectileBullet* AsProjectileBullet() { return nullptr; }
  virtual const CProjectileBullet* AsProjectileBullet() const { return nullptr; }
  virtual CCharacterShadow* AsCharacterShadow() { return nullptr; }
  virtual const CCharacterShadow* AsCharacterShadow() const { return nullptr; }

  virtual ~IRenderNode() = default;
  // Queues the node's draw commands into the context's bins.
  virtual void Draw(CDrawContext&) {}
  virtual bool IsRenderNodeVisible(CDrawContext& drawContext) const = 0;
  // Light volumes the node is in (dt in frames; volume ids of the level's volumes).
  virtual void UpdateLightVolumeRn(float) {}
  virtual void EnterLightVolumeRn(unsigned short) {}
  virtual void ExitLightVolumeRn(unsigned short) {}
  // The lighting coefficients for a position; null: no lighting block.
  virtual const float* GetLightVolumeRn(const CVector3&) { return nullptr; }
  // Timed fades (duration, start fraction; time step in frames).
  virtual void FadeIn(float, float) {}
  virtual void FadeOut(float, float) {}
  virtual void UpdateFader(float) {}
  virtual void SetDistanceFadeValues(float, float) {}

  // The player index of the view's camera; kNoPlayer without a camera.
  static uint8_t ViewPlayerIndex(const CDrawContext& drawContext);
  // A float carried in a draw command's argument word, and back.
  static uint32_t FloatArgument(float value);
  static float ArgumentFloat(uint32_t word);

  // With the filter off every view sees the node; with it on, mode 1 shows it only in
  // the view of the player whose index is the player id, mode 0 in every other view.
  bool IsVisibleByPlayer(unsigned char playerIndex) const {
    if (m_playerFilterOn == 0) return true;
    return m_playerFilterMode == 1 ? playerIndex == m_playerId : playerIndex != m_playerId;
  }

  // Links of the scene's render-node list; pooled nodes leave them null.
  IRenderNode* m_next = nullptr;
  IRenderNode* m_previous = nullptr;
  uint8_t m_alternateShading = 0;
  CMatrix m_transform{true};  // world transform; its position row is the node's position
  uint8_t m_playerFilterOn = 0;
  uint8_t m_playerFilterMode = 0;
  uint8_t m_playerId = kNoPlayer;
  ERenderBins m_primaryBin = kDefaultPrimaryBin;
  ERenderBins m_translucentBin = kDefaultTranslucentBin;
  uint8_t m_drawEnabled = 1;
  // Set while the scene holds the node; pooled nodes are drawn only while it is set.
  uint8_t m_inScene = 0;
};

// The base of render nodes that live in the scene's render-node list (particle
// systems, shadows, decals, strips, post filters): in the scene from construction to
// destruction.
class CPseudoRenderNode : public IRenderNode {
 public:
  CPseudoRenderNode();
  ~CPseudoRenderNode() override;
};
