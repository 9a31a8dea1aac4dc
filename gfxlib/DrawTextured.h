#pragma once
// Textured, coloured vertices drawn from the drawer's own buffers through the
// "SingleDrawTexture" render method: the texture modulated by the vertex colour.
// Begin a primitive type, add vertices, End. Up to 192 vertices go to the GPU per
// draw; longer strips continue seamlessly. Without a texture the vertex colours are
// drawn alone.
//
// Threads: the render thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/Colour.h"
#include "gfxlib/SingleDraw.h"

namespace ZQGL {

class TAR;

class DrawTextured {
 public:
  DrawTextured();
  // Frees the buffers, the render state and the array; the texture stays the caller's.
  ~DrawTextured() = default;
  DrawTextured(const DrawTextured&) = delete;
  DrawTextured& operator=(const DrawTextured&) = delete;

  // As DrawGouraud's.
  bool Init() { return mDraw.Init(); }
  void Begin(int32_t type) { mDraw.Begin(type); }
  void AddVertex(const COORD3& position, Colour colour, const COORD2& uv) { mDraw.AddVertex(position, colour, &uv); }
  void End() { mDraw.End(); }
  void InternalFlush() { mDraw.InternalFlush(); }
  GeoPrimState& GetState() { return mDraw.GetState(); }
  // Draws what is pending with the old texture, then binds the new one (console
  // memory; null for none).
  void SetTexture(TAR* texture) { mDraw.SetTexture(texture); }

 private:
  ZQGLInternal::SingleDraw mDraw;
};

}  // namespace ZQGL
