#pragma once
// A batch of colour-shaded vertices drawn without a model: sprites, fades, HUD quads,
// debug lines. Every batch appends into one vertex buffer shared by the class; End
// programs the GPU itself and streams the vertices into the command FIFO, so the
// buffer is free again when End returns.
//
// Threads: the render thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/GeoPrimState.h"

namespace ZQGL {

class DrawGouraudShared {
 public:
  static constexpr int kMaxVertices = 200;
  struct Vertex {
    float x, y, z;
    uint32_t colour;  // red in the top byte, alpha in the bottom one
  };
  static_assert(sizeof(Vertex) == 16);

  // Identity model matrix, default render state, nothing appended.
  DrawGouraudShared();
  // Vertices appended since the last End are not drawn.
  ~DrawGouraudShared() = default;
  DrawGouraudShared(const DrawGouraudShared&) = delete;
  DrawGouraudShared& operator=(const DrawGouraudShared&) = delete;

  // The GPU primitive code (GX_QUADS ... GX_POINTS) End draws.
  void SetPrimitiveType(uint8_t type) { m_primitiveType = type; }
  // Appends a vertex; a vertex past the shared buffer's 200 is dropped.
  void AddVertex(float x, float y, float z, uint32_t colour) {
    if (m_pWrite == m_vbuffer + kMaxVertices) return;
    *m_pWrite++ = Vertex{x, y, z, colour};
  }

  void SetState(const GeoPrimState& state) { m_state = state; }
  GeoPrimState& GetState() { return m_state; }
  void SetModelMatrix(const MATRIX4& matrix) { m_modelMatrix = matrix; }

  // Draws the appended vertices in one primitive and empties the batch; nothing is
  // sent when nothing was appended.
  void End();

 private:
  uint8_t m_primitiveType = 0x90;  // triangles
  MATRIX4 m_modelMatrix;
  GeoPrimState m_state;
  Vertex* m_pWrite = m_vbuffer;

  static Vertex m_vbuffer[kMaxVertices];
};

}  // namespace ZQGL
