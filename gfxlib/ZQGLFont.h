#pragma once
// The console font driver: each glyph is a textured quad drawn through the GPU, 128
// glyphs to a quad list. A font's GPU texture and palette objects live in an 80-byte
// block ("FONT::GCHW_FONT_STATES") from the graphics library's allocator, reached
// through the font header's state slot.
//
// Threads: main thread, inside a frame.

#include <cstdint>

#include "gfxlib/Font.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"

namespace ZQGL {

class ZQGLFont {
 public:
  // The driver and its extensions, for FONT_installdriver and
  // FONT_installdriverextensions.
  static const FONTDRIVER kDriver;
  static const FONTDRIVEREXT kExtensions;

  static void draw(FONT* font, const FONTCHAR* record, float x, float y);
  static void startdraw(FONT* font);
  static void enddraw(FONT* font);
  static void createfont(FONT* font);
  static void destroyfont(FONT* font);
  static void drawarray(FONT* font, const FONTDRAWENTRY* entries, int count);
};

// The per-font block.
struct ZQGLFontState {
  GXTexObj texture;
  GXTlutObj palette;
  kestrel::ConsolePtr<const uint8_t> image;  // the glyph shape
  kestrel::ConsolePtr<const uint8_t> paletteImage;  // its palette block, or null
  uint8_t reserved[28];
};
static_assert(sizeof(ZQGLFontState) == 80);

}  // namespace ZQGL
