/*
 * Finds the shape inside a texture asset, wraps it in a texture object and sets the render state
 * for translucent surfaces. The shape pointer points into the asset, so it is good only as long as
 * the asset's memory is.
 */
#include "render/TextureAsset.h"

#include "core/Print.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ByteSwap.h"

namespace {

constexpr uint32_t kShapeOffsetWord = 20;

}  // namespace

const void* TextureAssetShape(const void* asset, uint32_t size, const char* what) {
  if (asset == nullptr) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(asset);
  // The offset is a big-endian word in bytes 20 to 23, so the asset needs at least 24 bytes.
  if (size < kShapeOffsetWord + 4) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: texture asset of %u bytes has no shape offset\n", what, size);
    return nullptr;
  }
  const uint32_t offset = kestrel::LoadBE32(bytes + kShapeOffsetWord);
  // The range test comes first, so the shape check runs only with an offset inside the asset.
  if (offset >= size || !SHAPE_checkshape(asset, size, offset, what)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: texture asset's shape at %u does not lie in its %u bytes\n", what, offset,
                 size);
    return nullptr;
  }
  return bytes + offset;
}

ZQGL::TAR* NewTextureFromAsset(const void* asset, uint32_t size, const char* what) {
  const void* shape = TextureAssetShape(asset, size, what);
  if (shape == nullptr) return nullptr;
  auto* texture = new ZQGL::TAR(shape);
  if (texture != nullptr) texture->SetClampMode(ZQGL::CM_CLAMP);
  return texture;
}

void SetTranslucentSurfaceState(ZQGL::GeoPrimState& state) {
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  state.SetDepthTestMethod(ZQGL::DTM_LEQUAL);
  state.SetAlphaCompareValue(0);
  state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  // Translucent surfaces are still hidden by nearer depth but leave none of their own, so they do
  // not block what is drawn behind them later.
  state.SetZWritesEnable(false);
}
