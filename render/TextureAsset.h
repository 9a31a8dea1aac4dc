#pragma once
// Texture assets of level records (decal sets, strip types, projector definitions):
// an embedded file whose big-endian word at byte 20 gives the offset of its shape
// image from the asset's start.

#include <cstdint>

namespace ZQGL {
class TAR;
}

// The shape inside the asset, or null (with a message naming `what`) when the offset
// or the shape's blocks do not lie inside the asset's `size` bytes.
const void* TextureAssetShape(const void* asset, uint32_t size, const char* what);
// A texture object over the asset's shape with clamp mode 0, or null when the asset
// is null or unsound or memory runs out.
ZQGL::TAR* NewTextureFromAsset(const void* asset, uint32_t size, const char* what);
namespace ZQGL {
class GeoPrimState;
}
// The render state decals and strips draw with: alpha transparency and blending,
// depth test less-or-equal without depth writes, alpha test greater than 0.
void SetTranslucentSurfaceState(ZQGL::GeoPrimState& state);
