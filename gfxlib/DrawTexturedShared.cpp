#include "gfxlib/DrawTexturedShared.h"

#include "gfxlib/ImmediateDraw.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

namespace ZQGL {

DrawTexturedShared::Vertex DrawTexturedShared::m_vbuffer[kMaxVertices];

DrawTexturedShared::DrawTexturedShared()
    : m_modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

void DrawTexturedShared::End() {
  const auto count = static_cast<uint16_t>(m_pWrite - m_vbuffer);
  if (count == 0) return;
  ZQGLInternal::SetUpImmediateBatch(m_modelMatrix, m_state, true, m_pTexture);
  DCFlushRange(m_vbuffer, sizeof m_vbuffer);
  GXBegin(static_cast<GXPrimitive>(m_primitiveType), GX_VTXFMT1, count);
  for (const Vertex* v = m_vbuffer; v != m_pWrite; ++v) {
    GXWriteF32(v->x);
    GXWriteF32(v->y);
    GXWriteF32(v->z);
    GXWriteU32(v->colour);
    GXWriteF32(v->u);
    GXWriteF32(v->v);
  }
  GXEnd();
  m_pWrite = m_vbuffer;
}

}  // namespace ZQGL
