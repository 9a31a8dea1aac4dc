#pragma once
// Colour-shaded vertices drawn from the drawer's own buffers through the
// "SingleDrawGouraud" render method: Begin a primitive type, add vertices, End. Up to
// 192 vertices go to the GPU per draw; longer strips continue seamlessly.
//
// Threads: the render thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/Colour.h"
#include "gfxlib/SingleDraw.h"

namespace ZQGL {

class DrawGouraud {
 public:
  DrawGouraud();
  // Frees the buffers, the render state and the array.
  ~DrawGouraud() = default;
  DrawGouraud(const DrawGouraud&) = delete;
  DrawGouraud& operator=(const DrawGouraud&) = delete;

  // Allocates the vertex buffers and binds the primitive; only the first call does
  // anything. Begin calls it. False (with a message) when drawing is impossible.
  bool Init() { return mDraw.Init(); }
  // Starts a primitive (GX_QUADS ... GX_POINTS); the vertices of a primitive of
  // another type still pending are drawn first.
  void Begin(int32_t type) { mDraw.Begin(type); }
  void AddVertex(const COORD3& position, Colour colour) { mDraw.AddVertex(position, colour, nullptr); }
  void End() { mDraw.End(); }
  void InternalFlush() { mDraw.InternalFlush(); }
  GeoPrimState& GetState() { return mDraw.GetState(); }

 private:
  ZQGLInternal::SingleDraw mDraw;
};

}  // namespace ZQGL
