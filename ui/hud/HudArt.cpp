/*
 * Looks up HUD art by id and turns it into child pieces of a widget, and measures how many texture
 * pixels an element covers. A failed lookup is not fatal: WidgetSprite prints a message and hands
 * back the empty element, and AddChildSprite still builds, registers and links a piece from it.
 */
#include "ui/hud/HudArt.h"

#include "core/Print.h"
#include "effects/CSprite.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudManager.h"

namespace hud {

SpriteElement WidgetSprite(uint32_t id, const char* user) {
  const SpriteElement element = CHeadsUpDisplay::GetSprite(static_cast<int>(id));
  if (element.sprite == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HUD: the %s's sprite 0x%08x is not in the art files; it draws nothing\n",
                 user != nullptr ? user : "widget", static_cast<unsigned>(id));
  }
  return element;
}

SpriteObject* AddChildSprite(HudManager& manager, int parent, uint32_t id, uint32_t sprite, int width, int height,
                             uint32_t link, const char* user) {
  SpriteObject* piece = new SpriteObject(static_cast<int>(id));
  piece->AddSprite(WidgetSprite(sprite, user), 0);
  piece->SetSize(width, height);
  manager.Add(piece, HudManager::kModeNormal);
  // Link takes ids rather than pointers, so the piece is added to the manager first.
  manager.Link(parent, piece->m_crc, link, 0);
  return piece;
}

int ElementPixelWidth(const SpriteElement& element) {
  if (element.sprite == nullptr) return -1;
  // A 256 pixel texture with left 0.25 and right 0.75 gives 128; a fraction of a pixel is cut off.
  return static_cast<int>(static_cast<float>(element.sprite->GetWidth()) * (element.right - element.left));
}

int ElementPixelHeight(const SpriteElement& element) {
  if (element.sprite == nullptr) return -1;
  return static_cast<int>(static_cast<float>(element.sprite->GetHeight()) * (element.bottom - element.top));
}

}  // namespace hud
