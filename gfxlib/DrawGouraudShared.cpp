#include "gfxlib/DrawGouraudShared.h"

#include "gfxlib/ImmediateDraw.h"
#include "platform/gx/GX.h"

namespace ZQGL {

DrawGouraudShared::Vertex DrawGouraudShared::m_vbuffer[kMaxVertices];

DrawGouraudShared::DrawGouraudShared()
    : m_modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

void DrawGouraudShared::End() {
  const auto count = static_cast<uint16_t>(m_pWrite - m_vbuffer);
  if (count == 0) return;
  ZQGLInternal::SetUpImmediateBatch(m_modelMatrix, m_state, false, nullptr);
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
