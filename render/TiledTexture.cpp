/*
 * Builds 32-bit textures texel by texel in the tiled order itself, so StoreTiledTexel32 writes
 * straight into an image from CreateTiledImage32.
 */
#include "render/TiledTexture.h"

#include "core/BigEndian.h"
#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/Shape.h"

namespace {

constexpr int kShapeFlagsOffset = 12;   // the image block's flag word
constexpr int kGreenBlueOffset = 32;    // from a texel's alpha-red pair to its green-blue pair

}  // namespace

void* CreateTiledImage32(int width, int height) {
  const uint32_t flags = static_cast<uint32_t>(MEM2_getclassid()) | MEMFLAG_HIGH_END;
  void* shape = SHAPE_create(width, height, 32, 0, 0, flags, 0, 0);
  if (shape == nullptr) return nullptr;
  auto* word = static_cast<uint8_t*>(shape) + kShapeFlagsOffset;
  // The flag word is big-endian, and the flags SHAPE_create set must survive the change.
  kestrel::StoreBE32(word, kestrel::LoadBE32(word) | SHAPE_FLAG_TILED);
  return shape;
}

void StoreTiledTexel32(void* shape, int x, int y, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
  // The address is that of the alpha byte; past the tile's 16 two-byte pairs, green lies at +32
  // and blue at +33.
  uint8_t* alphaRed = SHAPE_getpixeladr(shape, x, y, 0);
  if (alphaRed == nullptr) return;
  alphaRed[0] = alpha;
  alphaRed[1] = red;
  alphaRed[kGreenBlueOffset] = green;
  alphaRed[kGreenBlueOffset + 1] = blue;
}
