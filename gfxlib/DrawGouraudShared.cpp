/*
 * Draws a batch from the class-wide buffer; each object keeps its own write pointer into it, so
 * finish one batch before filling another.
 */
#include "gfxlib/DrawGouraudShared.h"

#include "gfxlib/ImmediateDraw.h"

namespace ZQGL {

DrawGouraudShared::Vertex DrawGouraudShared::m_vbuffer[kMaxVertices];

DrawGouraudShared::DrawGouraudShared()
    : m_modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

void DrawGouraudShared::End() {
  if (m_pWrite == m_vbuffer) return;
  ZQGLInternal::SetUpImmediateBatch(m_modelMatrix, m_state, false, nullptr);
  ZQGLInternal::StreamImmediateVertices(m_primitiveType, m_vbuffer, m_pWrite);
  // Type, matrix and state carry over to the next batch.
  m_pWrite = m_vbuffer;
}

}  // namespace ZQGL
