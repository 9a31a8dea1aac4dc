#pragma once
// Team markers above characters: a camera-facing icon whose lower part is tinted up to
// a height that tells the character's health, shown in every view (team -1) or only in
// the views of players on the marker's team. Each character owns one (not pooled); it
// is in the scene's render-node list from Init to destruction. Main thread only.

#include <cstdint>

#include "scene/GameObjectFactory.h"
#include "render/IRenderNode.h"

class CSprite;

class CSpriteRenderNode : public IRenderNode, public IGameObject {
 public:
  static constexpr uint32_t kRenderBin = 18;
  // The icon floats this far above the node, half as wide and as high as these.
  static constexpr float kIconHeightOffset = 1.8f;
  static constexpr float kIconHalfWidth = 0.2f;
  static constexpr float kIconHeight = 0.4f;
  // Closer than this the icon fades as the view zooms in.
  static constexpr float kFadeDistance = 20.0f;
  static constexpr float kFadeNear = 5.0f;
  // Alpha of the faint upper part and of the tinted lower part at full fade.
  static constexpr float kUpperAlpha = 25.0f;
  static constexpr float kLowerAlpha = 255.0f;

  CSpriteRenderNode() = default;
  // Leaves the scene.
  ~CSpriteRenderNode() override;

  // Start-up: the render state of the icons' batch.
  static void InitClass();
  // Enters the scene with the icon and the team it is shown to (-1: everybody). The
  // owner's body node is not kept.
  void Init(IRenderNode* owner, CSprite* sprite, int team);
  void SetHealthRelatedDrawInfo(float health, unsigned char red, unsigned char green, unsigned char blue);

  CSpriteRenderNode* AsSpriteRenderNode() override { return this; }
  const CSpriteRenderNode* AsSpriteRenderNode() const override { return this; }
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }
  bool _IsVisible(const CDrawContext& drawContext) const;

  // The draw-command callback: argument 0 is the node.
  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);
  // The icon's fade at the distance from the camera, for the camera's zoom factor.
  static float Fade(float distance, float zoomFactor);

  int GetTeam() const { return m_team; }
  float GetHealth() const { return m_health; }
  CSprite* GetSprite() const { return m_sprite; }
  // The tint's red, green and blue.
  const uint8_t* GetTint() const { return m_tint; }

 private:
  CSprite* m_sprite = nullptr;
  int32_t m_team = 0;
  float m_health = 1.0f;
  uint8_t m_tint[3] = {255, 255, 255};
};
