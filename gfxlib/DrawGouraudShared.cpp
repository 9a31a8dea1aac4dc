#include "gfxlib/DrawGouraudShared.h"

#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/TevStage.h"
#include "platform/gx/GX.h"

namespace ZQGL {

DrawGouraudShared::Vertex DrawGouraudShared::m_vbuffer[kMaxVertices];

DrawGouraudShared::DrawGouraudShared()
    : m_modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

namespace {

// Position and colour 0 sent directly, in vertex format 1.
void DescribeVertices() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
}

}  // namespace

void DrawGouraudShared::End() {
  const auto count = static_cast<uint16_t>(m_pWrite - m_vbuffer);
  if (count == 0) return;
  ZQGLInternal::ForgetModelRenderState();
  DescribeVertices();
  ZQGLInternal::LoadImmediateModelMatrix(m_modelMatrix);
  ZQGLInternal::ResetImmediateLighting();
  m_state.Use();
  ZQGLInternal::UseVertexColourStage();
  TevStage::SetHardware();
  GXBegin(static_cast<GXPrimitive>(m_primitiveType), GX_VTXFMT1, count);
  for (const Vertex* v = m_vbuffer; v != m_pWrite; ++v) {
    GXWriteF32(v->x);
    GXWriteF32(v->y);
    GXWriteF32(v->z);
    GXWriteU32(v->colour);
  }
  GXEnd();
  m_pWrite = m_vbuffer;
}

}  // namespace ZQGL
