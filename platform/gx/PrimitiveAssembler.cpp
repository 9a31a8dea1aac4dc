/*
 * Emits each triangle, segment or point from inside AddVertex, as soon as the vertex that
 * completes it arrives. The running count alone decides which held slot a vertex takes and when a
 * shape is complete, so Begin resets the count and leaves stale slots to be overwritten. The sink
 * gets references to those slots, which later vertices reuse.
 */
#include "platform/gx/PrimitiveAssembler.h"

namespace kestrel::gx {

bool PrimitiveFromCommand(uint8_t command, PrimitiveType& out) {
  // Drops the vertex-format bits: 0x93 gives 0x90, TRIANGLES. 0x88 is no primitive, and a refused
  // byte leaves `out` untouched.
  const uint8_t code = command & static_cast<uint8_t>(~kVertexFormatMask);
  switch (code) {
    case 0x80: case 0x90: case 0x98: case 0xA0: case 0xA8: case 0xB0: case 0xB8:
      out = static_cast<PrimitiveType>(code);
      return true;
    default:
      return false;
  }
}

bool PrimitiveAssembler::Begin(PrimitiveType type) {
  PrimitiveType checked;
  m_count = 0;
  // PrimitiveFromCommand ignores the low bits, so the second test is what refuses a value such as
  // 0x91, which no case in AddVertex would match.
  m_active = PrimitiveFromCommand(static_cast<uint8_t>(type), checked) &&
             (static_cast<uint8_t>(type) & kVertexFormatMask) == 0;
  m_type = type;
  return m_active;
}

void PrimitiveAssembler::AddVertex(const ClipVertex& v) {
  if (!m_active) return;
  const uint32_t n = m_count++;
  switch (m_type) {
    case PrimitiveType::QUADS:
      // Split along the 0-2 diagonal: (0, 1, 2) and (0, 2, 3).
      if (n % 4 == 3) {
        m_sink.DrawTriangle(m_held[0], m_held[1], m_held[2]);
        m_sink.DrawTriangle(m_held[0], m_held[2], v);
      } else {
        m_held[n % 4] = v;
      }
      break;
    case PrimitiveType::TRIANGLES:
      if (n % 3 == 2) {
        m_sink.DrawTriangle(m_held[0], m_held[1], v);
      } else {
        m_held[n % 3] = v;
      }
      break;
    case PrimitiveType::TRIANGLESTRIP:
      // Triangle i is (i, i + 1, i + 2), with the first two swapped for odd i so that
      // every triangle keeps the first one's winding.
      if (n >= 2) {
        if ((n - 2) % 2 == 0) {
          m_sink.DrawTriangle(m_held[0], m_held[1], v);
        } else {
          // Vertex 3 finds 1 and 2 held and draws (2, 1, 3).
          m_sink.DrawTriangle(m_held[1], m_held[0], v);
        }
        m_held[0] = m_held[1];
        m_held[1] = v;
      } else {
        m_held[n] = v;
      }
      break;
    case PrimitiveType::TRIANGLEFAN:
      // Triangle i is (0, i + 1, i + 2).
      if (n >= 2) m_sink.DrawTriangle(m_held[0], m_held[1], v);
      // Slot 0 keeps the centre; vertex 3 draws (0, 2, 3), then replaces 2.
      m_held[n == 0 ? 0 : 1] = v;
      break;
    case PrimitiveType::LINES:
      if (n % 2 == 1) {
        m_sink.DrawLine(m_held[0], v);
      } else {
        m_held[0] = v;
      }
      break;
    case PrimitiveType::LINESTRIP:
      if (n >= 1) m_sink.DrawLine(m_held[0], v);
      m_held[0] = v;
      break;
    case PrimitiveType::POINTS:
      m_sink.DrawPoint(v);
      break;
  }
}

void PrimitiveAssembler::End() {
  m_active = false;
  m_count = 0;
}

void PrimitiveAssembler::Draw(PrimitiveType type, const ClipVertex* vertices, uint32_t count) {
  if (Begin(type)) {
    for (uint32_t i = 0; i < count; ++i) AddVertex(vertices[i]);
  }
  // Runs after a refused Begin too.
  End();
}

}  // namespace kestrel::gx
