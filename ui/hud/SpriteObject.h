#pragma once
// A HUD object that shows one of up to four rectangles cut out of HUD sprites: the base
// of every sprite-drawing widget. The quad is the object's size at its position plus
// the view origin, turned by its rotation about its centre and by its world rotation
// about its pivot, in the object's colour. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

class CSprite;

namespace hud {

// A rectangle of a sprite's texture (coordinates 0..1), stored top, left, bottom,
// right. The sprite is not owned (the heads-up display's sprite map owns sprites); an
// element without one draws nothing.
struct SpriteElement {
  SpriteElement() = default;
  SpriteElement(CSprite* sprite, float left, float top, float right, float bottom)
      : sprite(sprite), top(top), left(left), bottom(bottom), right(right) {}

  CSprite* sprite = nullptr;
  float top = 0.0f;
  float left = 0.0f;
  float bottom = 1.0f;
  float right = 1.0f;
};

}  // namespace hud

class SpriteObject : public HudObject {
 public:
  static constexpr int kElementCount = 4;

  // The argument is the object's CRC id; visible.
  explicit SpriteObject(int crc);

  void Update(float dt, IAvatarContext* avatar) override;
  // The current element when visible, then the children (the base draw).
  void Draw() override;
  // Set the safe-area flags of the current element's sprite (shared by every element
  // cut from it); the object's own flags stay.
  void AdjustForVertSafeArea(bool adjust) override;
  void AdjustForHorizSafeArea(bool adjust) override;
  void AdjustForSafeArea(bool adjust) override;
  SpriteObject* AsSpriteObject() override { return this; }

  // Stores the element at the index (0 to 3; others are ignored), then clears the
  // sprite's safe-area flags.
  void AddSprite(hud::SpriteElement element, unsigned int index);
  // The quad of the element; widgets draw otherwise.
  virtual void DrawSprite(hud::SpriteElement element);

  hud::SpriteElement m_sprites[kElementCount];
  int32_t m_currentSprite = 0;
  CVector3 m_pivot{0.0f, 0.0f, 0.0f};  // world rotation turns about this offset from the centre

 protected:
  // The current element, or an empty one when the index is outside the array.
  hud::SpriteElement CurrentElement() const;
};
