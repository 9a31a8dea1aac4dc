#pragma once
// The dynamic crosshair: four arm sprites round a centre dot. The arms sit at a distance
// from the centre that follows the player's weapon accuracy, from the inner radius (0)
// to the outer (1). The crosshair is drawn in its own colour at its mode's alpha, or
// opaque red while the aim rests on a living enemy. The heads-up display enables,
// disables and feeds it every frame. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

class SceneNode;
class SpriteObject;

namespace hud {

// The arms' ids (and sprites), in arm order: below, above, left, right of the centre.
inline constexpr uint32_t CrosshairCRC[4] = {0x0202936F, 0xFF11D2B2, 0x9989A5E1, 0x204DA0D2};

class DynamicCrosshair : public HudObject {
 public:
  static constexpr uint32_t kCentreId = 0x88DBE32B;  // the centre dot's id and sprite
  static constexpr int kCentreSize = 9;
  static constexpr int kArmCount = 4;
  // The crosshair's alpha as a part of 255: the friendly mode (1) and any other.
  static constexpr float kFriendlyAlpha = 0.175f;
  static constexpr float kNormalAlpha = 0.5f;
  // The aim measure below which the aimed-at target counts.
  static constexpr float kHostileAimMeasure = 0.16f;

  explicit DynamicCrosshair(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override;
  // The four arms, then the centre dot, while visible.
  void Draw() override;

  // (inner, outer) radius in design units.
  void SetRadii(float inner, float outer) {
    m_innerRadius = inner;
    m_outerRadius = outer;
  }
  // Makes the arms and the centre dot under the crosshair in the active display's main
  // layer; once the size and radii are set.
  void Init();
  // Shows (Enable) or hides (Disable) the arms; the centre dot shows unless `full`.
  void Enable(bool full);
  void Disable(bool full);
  // 1: the aim rests on a friend (the faint alpha); any other: the normal alpha.
  void SetDisplayMode(int mode);
  // (accuracy 0 to 1, a distance kept with it).
  void SetAccuracy(float accuracy, float distance) {
    m_accuracy = accuracy;
    m_accuracyDistance = distance;
  }
  // The arms' distance from the centre for the current accuracy, within the radii.
  float ArmRadius() const;
  // True when the aimed-at node is an enemy of the avatar that is alive.
  static bool IsHostileTarget(SceneNode& target, const IAvatarContext& avatar);

  float m_accuracy = 0.0f;
  float m_accuracyDistance = 10.0f;
  float m_innerRadius = 0.0f;
  float m_outerRadius = 0.0f;
  float m_alpha = kNormalAlpha;
  SpriteObject* m_centre = nullptr;
  SpriteObject* m_arms[kArmCount] = {};

 private:
  void UpdateOffsets();
  void ShowParts(bool arms, bool full);
};

}  // namespace hud
