#pragma once
// Primitive assembly: turns the vertex stream of one draw command (quads, triangles,
// strips, fans, lines, line strips or points) into single triangles, segments and
// points for the clipper and rasteriser. The command processor starts a primitive
// with the draw command's code and feeds the vertices the transform unit gives it.
//
// Windings are kept: every triangle of a strip or fan runs the way its first triangle
// runs, so culling treats the whole strip alike. A primitive's leftover vertices (a
// quad's first three, a lone line end) draw nothing. GX.md in this folder records the
// splits.
//
// Threads: belongs to the GPU's thread; nothing is locked.

#include <cstdint>

#include "platform/gx/Clipper.h"

namespace kestrel::gx {

// Draw command codes (the command byte less its vertex-format bits), as the GPU
// numbers them.
enum class PrimitiveType : uint8_t {
  QUADS = 0x80,
  TRIANGLES = 0x90,
  TRIANGLESTRIP = 0x98,
  TRIANGLEFAN = 0xA0,
  LINES = 0xA8,
  LINESTRIP = 0xB0,
  POINTS = 0xB8,
};

// The vertex-format bits of a draw command byte.
inline constexpr uint8_t kVertexFormatMask = 0x07;

// The primitive a draw command byte starts; false for any other byte.
bool PrimitiveFromCommand(uint8_t command, PrimitiveType& out);

// Vertices each primitive of a list takes (quads 4, triangles 3, lines 2, points 1);
// 0 for strips and fans, whose primitives share vertices. Lists whose draws hold
// whole primitives may be drawn as one draw, with the same primitives in the same order.
inline uint32_t VerticesPerListPrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::QUADS: return 4;
    case PrimitiveType::TRIANGLES: return 3;
    case PrimitiveType::LINES: return 2;
    case PrimitiveType::POINTS: return 1;
    default: return 0;
  }
}

// The corners of each triangle a triangle-type primitive of `count` vertices makes, as
// indices into its vertices, in the order and with the windings PrimitiveAssembler hands
// them on: visit(i, j, k) for each. False, nothing visited, for lines, points and any
// other value. A sink that works something out once per vertex walks a draw this way.
template <typename Visit>
bool ForEachTriangle(PrimitiveType type, uint32_t count, Visit&& visit) {
  switch (type) {
    case PrimitiveType::QUADS:
      for (uint32_t i = 0; i + 3 < count; i += 4) {
        visit(i, i + 1, i + 2);
        visit(i, i + 2, i + 3);
      }
      return true;
    case PrimitiveType::TRIANGLES:
      for (uint32_t i = 0; i + 2 < count; i += 3) visit(i, i + 1, i + 2);
      return true;
    case PrimitiveType::TRIANGLESTRIP:
      for (uint32_t i = 0; i + 2 < count; ++i) {
        if (i % 2 == 0) {
          visit(i, i + 1, i + 2);
        } else {
          visit(i + 1, i, i + 2);
        }
      }
      return true;
    case PrimitiveType::TRIANGLEFAN:
      for (uint32_t i = 1; i + 1 < count; ++i) visit(0u, i, i + 1);
      return true;
    default:
      return false;
  }
}

// Where assembled primitives go (the rasteriser, or a test's recorder).
class PrimitiveSink {
 public:
  virtual void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) = 0;
  virtual void DrawLine(const ClipVertex& a, const ClipVertex& b) = 0;
  virtual void DrawPoint(const ClipVertex& p) = 0;

 protected:
  ~PrimitiveSink() = default;
};

class PrimitiveAssembler {
 public:
  // `sink` must outlive the assembler.
  explicit PrimitiveAssembler(PrimitiveSink& sink) : m_sink(sink) {}

  // Starts a primitive; the vertices up to the next Begin or End belong to it. A value
  // that is not a PrimitiveType is refused (false) and its vertices are ignored.
  bool Begin(PrimitiveType type);
  void AddVertex(const ClipVertex& vertex);
  // Ends the primitive; a partial one is dropped.
  void End();

  // Begin, every vertex, End.
  void Draw(PrimitiveType type, const ClipVertex* vertices, uint32_t count);

 private:
  PrimitiveSink& m_sink;
  PrimitiveType m_type = PrimitiveType::TRIANGLES;
  bool m_active = false;
  uint32_t m_count = 0;  // vertices seen in this primitive
  // Vertices kept for the next primitive: a quad's first three, a triangle's first two,
  // a strip's last two, a fan's centre and last, a line's or line strip's last.
  ClipVertex m_held[3];
};

}  // namespace kestrel::gx
