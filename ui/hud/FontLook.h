#pragma once
// What a HUD text borrows of a shared font while it draws: colour, scale, justification
// and the two screen-mapping flags, kept before the draw and put back after it, so
// texts sharing a font do not change one another. Main thread.

#include <cstdint>

#include "effects/CFont.h"
#include "render/CColor.h"

namespace hud {

struct FontLook {
  CColor colour;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  uint32_t justification = 0;
  bool verticalSnap = false;
  bool horizontalSnap = false;

  static FontLook Of(const CFont& font) {
    FontLook look;
    look.colour = font.GetColor();
    font.GetScale(look.scaleX, look.scaleY);
    look.justification = font.GetJustification();
    look.verticalSnap = font.GetVerticalSnap();
    look.horizontalSnap = font.GetHorizontalSnap();
    return look;
  }

  void RestoreTo(CFont& font) const {
    font.SetColor(colour);
    font.SetScale(scaleX, scaleY);
    font.SetJustification(justification);
    font.SetVerticalSnap(verticalSnap);
    font.SetHorizontalSnap(horizontalSnap);
  }
};

}  // namespace hud
