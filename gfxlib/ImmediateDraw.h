#pragma once
// The GPU set-up shared by drawing outside the render methods: the immediate batches
// (DrawGouraudShared and DrawTexturedShared) and the screen-space quads (the viewport
// clear, the motion blur, font glyphs). They program the GPU themselves and stream
// their vertices straight into the command FIFO, outside the render methods' state
// tracking.
//
// Threads: the render thread, like every GX call.

#include <cstdint>

#include "core/Matrix4.h"
#include "platform/gx/GX.h"

namespace ZQGL {
class GeoPrimState;
class TAR;
}  // namespace ZQGL

namespace ZQGLInternal {

// Forgets the render state and vertex format the render methods think the GPU holds,
// so the next model draw sends them again.
void ForgetModelRenderState();

// Model-view-projection = model x the global view-projection matrix and model-view =
// model x the global view matrix, into the global matrices; the first is loaded
// (in the GPU's column-vector form) as position matrix 0 and made current.
void LoadImmediateModelMatrix(const MATRIX4& model);

// Opaque white ambient and material colour on channel 0, the default TEV table, no
// texture coordinate generators, one unlit colour channel taking ambient and
// material from the vertex colour, overbright off.
void ResetImmediateLighting();

// One TEV stage, no texture: the rasterised colour and alpha as they are (the caller
// sends the TEV table with TevStage::SetHardware).
void UseVertexColourStage();

// Vertices of position (three floats), colour 0 (RGBA8) and, when `textured`, texture
// coordinate 0 (two floats), all sent directly in `format`.
void DescribeDirectVertices(GXVtxFmt format, bool textured);

// Texture coordinate 0 passed through unchanged as generated coordinate 0, the only one.
void PassTextureCoordinates();

// The start of an immediate batch: the render methods' state forgotten, the vertices
// described in format 1, the batch's model matrix loaded and the lighting reset.
void BeginImmediateBatch(const MATRIX4& model, bool textured);

// The GPU set-up of an immediate batch, up to its primitive: BeginImmediateBatch; when
// `textured`, texture coordinate 0 passed through and `texture` on map 0 (the default
// first stage takes texture x rasterised colour); without a texture the rasterised
// colour alone; the TEV table sent; then the batch's render state. The caller then
// streams its vertices in format 1.
void SetUpImmediateBatch(const MATRIX4& model, const ZQGL::GeoPrimState& state, bool textured, ZQGL::TAR* texture);

// Streams an immediate batch's vertices into the command FIFO as one primitive in
// format 1: each vertex's position and colour, then its texture coordinates when the
// vertex has them. At most 65535 vertices.
template <class Vertex>
void StreamImmediateVertices(uint8_t primitive, const Vertex* begin, const Vertex* end) {
  GXBegin(static_cast<GXPrimitive>(primitive), GX_VTXFMT1, static_cast<uint16_t>(end - begin));
  for (const Vertex* v = begin; v != end; ++v) {
    GXWriteF32(v->x);
    GXWriteF32(v->y);
    GXWriteF32(v->z);
    GXWriteU32(v->colour);
    if constexpr (requires { v->u; }) {
      GXWriteF32(v->u);
      GXWriteF32(v->v);
    }
  }
  GXEnd();
}

// Sends the TEV table (TevStage::SetHardware) with overbright off, so the last stage
// is not doubled; the overbright setting stays as it was for the next send.
void SendTevTableWithoutOverBright();

// Screen-space drawing in `format`: the identity position matrix, the vertices of
// DescribeDirectVertices (set outright, since other drawers change them behind the
// vertex-format record, and then recorded), texture coordinate 0 passed through when
// `textured` (else no generated coordinates), and one colour channel taking ambient
// and material from the vertex colour.
void UseScreenSpaceVertices(GXVtxFmt format, bool textured);

// A quad over the rectangle (x, y, width, height in frame-buffer pixels) at depth z,
// in one RGBA8 colour, with texture coordinates 0 to 1 across it when `textured`:
// vertex format 5, an orthographic projection of the rectangle (depth 0 to -1), no
// culling, no alpha compare, the depth test after texturing. The caller sets TEV,
// blending and the depth mode before, and puts its projection back after.
void DrawScreenQuad(float x, float y, float width, float height, float z, uint32_t colour, bool textured);

}  // namespace ZQGLInternal
