/*
 * Sends a batch's vertices in one draw and empties it. The write pointer is per object but the
 * storage is shared, so End one batch before appending to another.
 */
#include "gfxlib/DrawTexturedShared.h"

#include "gfxlib/ImmediateDraw.h"
#include "platform/os/OSCache.h"

namespace ZQGL {

DrawTexturedShared::Vertex DrawTexturedShared::m_vbuffer[kMaxVertices];

DrawTexturedShared::DrawTexturedShared()
    : m_modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

void DrawTexturedShared::End() {
  if (m_pWrite == m_vbuffer) return;
  ZQGLInternal::SetUpImmediateBatch(m_modelMatrix, m_state, true, m_pTexture);
  DCFlushRange(m_vbuffer, sizeof m_vbuffer);
  ZQGLInternal::StreamImmediateVertices(m_primitiveType, m_vbuffer, m_pWrite);
  m_pWrite = m_vbuffer;
}

}  // namespace ZQGL
