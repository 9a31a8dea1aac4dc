#pragma once
// The HUD sprites the widgets build their pieces from, looked up by id in the display's
// sprite map. Art the layout files lack is reported once per lookup, naming the widget
// that wanted it; the piece then has no sprite and draws nothing. Main thread.

#include <cstdint>

#include "ui/hud/SpriteObject.h"

class HudManager;

namespace hud {

// The HUD sprite of the id; an empty element, and a message naming `user`, when the
// art files have none.
SpriteElement WidgetSprite(uint32_t id, const char* user);
// A widget's piece: a visible sprite object of the id showing the HUD sprite `sprite`
// (reported as `user`'s when missing), of the size, registered in the manager and
// linked under the parent with the link value.
SpriteObject* AddChildSprite(HudManager& manager, int parent, uint32_t id, uint32_t sprite, int width, int height,
                             uint32_t link, const char* user);
// The pixel size of an element (texture size times its span); -1 without a sprite.
int ElementPixelWidth(const SpriteElement& element);
int ElementPixelHeight(const SpriteElement& element);

}  // namespace hud
