/*
 * Derives the rasteriser settings from the register state and runs loaded vertices through the
 * transform unit, keeping no state of its own.
 */
#include "platform/gx/Geometry.h"

#include "platform/gx/EmbeddedFrameBuffer.h"

namespace kestrel::gx {

RasterSettings RasterSettingsFromRegisters(const RegisterState& state, bool derivatives) {
  // XF viewport: scale (w/2, -h/2, (far - near) x max depth), offset (left + w/2,
  // top + h/2, far x max depth).
  const float sx = state.XFFloat(kXFViewport), sy = state.XFFloat(kXFViewport + 1);
  const float sz = state.XFFloat(kXFViewport + 2), ox = state.XFFloat(kXFViewport + 3);
  const float oy = state.XFFloat(kXFViewport + 4), oz = state.XFFloat(kXFViewport + 5);
  RasterSettings s;
  // Solves the register form for the rectangle. A 640x480 viewport at the origin has sx 320, sy
  // -240, ox 320 and oy 240, which gives back width 640, height 480, left 0 and top 0.
  s.viewport.width = 2.0f * sx;
  s.viewport.height = -2.0f * sy;
  s.viewport.left = ox - sx;
  s.viewport.top = oy + sy;
  s.viewport.farZ = oz / static_cast<float>(kMaxDepth);
  // sz holds the depth range, not the near plane, so farZ must be known first.
  s.viewport.nearZ = s.viewport.farZ - sz / static_cast<float>(kMaxDepth);
  const uint32_t origin = state.bp[kBPScissorOrigin], size = state.bp[kBPScissorSize];
  s.scissor = Scissor{halves::kLow.Get(origin), halves::kHigh.Get(origin), halves::kLow.Get(size),
                      halves::kHigh.Get(size)};
  s.cull = static_cast<CullMode>(state.bp[kBPCullMode] & 3);
  s.colors = state.xf[kXFNumChans];
  s.texCoords = state.xf[kXFNumTexGens];
  s.derivatives = derivatives;
  return s;
}

void TransformVertices(const TransformUnit& transform, const HostVertex* vertices, uint32_t count,
                       std::vector<ClipVertex>& clip) {
  // The buffer never shrinks, so entries past count may be left from an earlier primitive.
  if (clip.size() < count) clip.resize(count);
  transform.TransformVertices(vertices, count, clip.data());
}

}  // namespace kestrel::gx
