#pragma once
// A batch of textured, coloured vertices drawn without a model: sprites, decals,
// subtitles. Like DrawGouraudShared, every batch appends into one vertex buffer shared
// by the class and End streams the vertices into the command FIFO. The texture stays
// the caller's.
//
// Threads: the render thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/GeoPrimState.h"

namespace ZQGL {

class TAR;

class DrawTexturedShared {
 public:
  static constexpr int kMaxVertices = 200;
  struct Vertex {
    float x, y, z;
    float u, v;
    uint32_t colour;  // red in the top byte, alpha in the bottom one
  };
  static_assert(sizeof(Vertex) == 24);

  // Identity model matrix, no texture, default render state, nothing appended.
  DrawTexturedShared();
  // Vertices appended since the last End are not drawn.
  ~DrawTexturedShared() = default;
  DrawTexturedShared(const DrawTexturedShared&) = delete;
  DrawTexturedShared& operator=(const DrawTexturedShared&) = delete;

  // The GPU primitive code (GX_QUADS ... GX_POINTS) End draws.
  void SetPrimitiveType(uint8_t type) { m_primitiveType = type; }
  // Appends a vertex; a vertex past the shared buffer's 200 is dropped.
  void AddVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    if (m_pWrite == m_vbuffer + kMaxVertices) return;
    *m_pWrite++ = Vertex{x, y, z, u, v, colour};
  }

  void SetState(const GeoPrimState& state) { m_state = state; }
  GeoPrimState& GetState() { return m_state; }
  void SetModelMatrix(const MATRIX4& matrix) { m_modelMatrix = matrix; }
  // Null: End draws the vertex colours alone.
  void SetTexture(TAR* texture) { m_pTexture = texture; }

  // Draws the appended vertices in one primitive, texture x vertex colour, and
  // empties the batch; nothing is sent when nothing was appended.
  void End();

 private:
  uint8_t m_primitiveType = 0x80;  // quads
  MATRIX4 m_modelMatrix;
  TAR* m_pTexture = nullptr;
  GeoPrimState m_state;
  Vertex* m_pWrite = m_vbuffer;

  static Vertex m_vbuffer[kMaxVertices];
};

}  // namespace ZQGL
