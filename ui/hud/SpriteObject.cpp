/*
 * Draws the currently selected rectangle of a HUD sprite as one coloured quad and passes safe-area
 * settings on to that rectangle's sprite. Drawing and the safe-area calls both get their element
 * from CurrentElement, so an index outside the array or an empty slot makes them do nothing. The
 * quad is built around its own centre in unscaled units, turned, then scaled and moved to its
 * place on screen.
 */
#include <cstdlib>
#include "ui/hud/SpriteObject.h"

#include <cmath>

#include "core/MathFun.h"
#include "core/Matrix4.h"
#include "effects/CSprite.h"
#include "gfxlib/Colour.h"
#include "gfxlib/Transform.h"
#include "render/CScreen.h"

SpriteObject::SpriteObject(int crc) : HudObject(crc, kHudElement) { m_bVisible = true; }

void SpriteObject::Update(float dt, IAvatarContext* avatar) { HudObject::Update(dt, avatar); }

void SpriteObject::Draw() {
  if (m_bVisible) DrawSprite(CurrentElement());
  HudObject::Draw();
}

hud::SpriteElement SpriteObject::CurrentElement() const {
  if (m_currentSprite < 0 || m_currentSprite >= kElementCount) return {};
  return m_sprites[m_currentSprite];
}

void SpriteObject::AdjustForVertSafeArea(bool adjust) {
  if (CSprite* sprite = CurrentElement().sprite) sprite->SetVerticalSnap(adjust);
}

void SpriteObject::AdjustForHorizSafeArea(bool adjust) {
  if (CSprite* sprite = CurrentElement().sprite) sprite->SetHorizontalSnap(adjust);
}

void SpriteObject::AdjustForSafeArea(bool adjust) {
  AdjustForVertSafeArea(adjust);
  AdjustForHorizSafeArea(adjust);
}

void SpriteObject::AddSprite(hud::SpriteElement element, unsigned int index) {
  if (index >= static_cast<unsigned int>(kElementCount)) return;
  m_sprites[index] = element;
  AdjustForSafeArea(false);
}

void SpriteObject::DrawSprite(hud::SpriteElement element) {
  if (element.sprite == nullptr) return;
  float hw = 0.5f * m_width;
  float hh = 0.5f * m_height;
  // Corners about the quad's centre: top left, top right, bottom right, bottom left.
  float cx[4] = {-hw, m_width - hw, m_width - hw, -hw};
  float cy[4] = {-hh, -hh, m_height - hh, m_height - hh};
  // Both turns work on the unscaled corners; the screen scale comes later and stretches the turned
  // shape.
  if (m_rotation != 0.0f) {
    for (int i = 0; i < 4; ++i) MathFunRotateAboutY(&cx[i], &cy[i], m_rotation);
  }
  if (m_worldRotation != 0.0f) {
    float pivot = m_pivot.Length();
    // A length too small to be normal, or NaN, becomes infinity, so that just an exact zero takes
    // the branch without a pivot below.
    if (!std::isnormal(pivot)) pivot = pivot == 0.0f ? 0.0f : INFINITY;
    for (int i = 0; i < 4; ++i) {
      if (pivot > 0.0f) {
        cx[i] -= m_pivot.x;
        cy[i] -= m_pivot.y;
        MathFunRotateAboutY(&cx[i], &cy[i], m_worldRotation);
        cx[i] += m_pivot.x;
        cy[i] += m_pivot.y;
      } else {
        MathFunRotateAboutY(&cx[i], &cy[i], m_worldRotation);
      }
    }
  }
  // Adding the scaled half size puts the top left corner, not the centre, at the position. With
  // width 100 and scale 2, the left edge is -50 * 2 + 100 = 0 and the right edge 50 * 2 + 100 =
  // 200. The position itself is not scaled here.
  hw *= CScreen::m_sWidthScale;
  hh *= CScreen::m_sHeightScale;
  ZQGL::COORD4 corners[4];
  ZQGL::Colour colours[4];
  const ZQGL::Colour colour{m_color.r, m_color.g, m_color.b, m_color.a};
  for (int i = 0; i < 4; ++i) {
    corners[i] = ZQGL::COORD4{cx[i] * CScreen::m_sWidthScale + hw + m_viewLeft + m_position.x,
                              cy[i] * CScreen::m_sHeightScale + hh + m_viewTop + m_position.y, 1.0f, 1.0f};
    colours[i] = colour;
  }
  COORD2 uvs[4] = {{element.left, element.top},
                   {element.right, element.top},
                   {element.right, element.bottom},
                   {element.left, element.bottom}};
  element.sprite->DrawQuad(corners, colours, uvs);
}
