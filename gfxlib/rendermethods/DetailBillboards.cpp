/*
 * Walks a primitive's display list strip by strip and sends two textured quads for each edge
 * straight to the GPU. Positions are taken to view space on the CPU and the quad corners are added
 * there, so the squares face the screen whatever the view. All checks on the primitive come before
 * the first GX call, so a refused one leaves the GPU state alone. Once drawing starts, the vertex
 * set-up and alpha test are replaced, and the end of the draw must mark the cached vertex state
 * stale.
 */
#include "gfxlib/rendermethods/DetailBillboards.h"

#include <algorithm>

#include "core/BigEndian.h"
#include "core/MathRandom.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Transform.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/CommandProcessor.h"

namespace ZQGLInternal {

namespace {

// Compared with the whole command byte, whose low three bits are the vertex format, so a strip in
// a format other than 0 ends the walk, as do padding zeros.
constexpr uint8_t kStripCommand = GX_TRIANGLESTRIP;
constexpr uint32_t kStripHeaderBytes = 3;
constexpr uint32_t kVertexBytes = 4;  // position, normal, colour, texture coordinate
// A primitive command counts its vertices in 16 bits: 8 per edge.
constexpr uint32_t kEdgesPerBatch = 0xFFFF / 8;
// Index-size flags of the attributes the list indexes.
constexpr int kIndexFlags[4] = {10, 11, 14, 16};

struct Point {
  float x, y, z;
};

// A position is three 16-bit values with 6 fraction bits, so 0x0140 is 320 / 64 = 5.0. Points are
// row vectors here: the translation is in row 3 of the matrix.
Point Place(const ZQGL::Transform& m, const uint8_t* coordinates, uint8_t index) {
  const uint8_t* p = coordinates + 6 * index;
  const float x = kestrel::LoadBE16(p) / 64.0f, y = kestrel::LoadBE16(p + 2) / 64.0f,
              z = kestrel::LoadBE16(p + 4) / 64.0f;
  return {x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1),
          x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2)};
}

// The order of the writes must match the attributes that SetBillboardVertices describes: position,
// colour, texture coordinate.
void SendCorner(float x, float y, float z, uint32_t colour, uint16_t s, uint16_t t) {
  GXWriteF32(x);
  GXWriteF32(y);
  GXWriteF32(z);
  GXWriteU32(colour);
  GXWriteU16(s);
  GXWriteU16(t);
}

// Whether every index of the strip's `count` vertices names a position and a colour.
bool IndicesInside(const uint8_t* vertices, uint32_t count, uint32_t positions, uint32_t colours) {
  for (uint32_t v = 0; v < count; ++v) {
    if (vertices[kVertexBytes * v] >= positions || vertices[kVertexBytes * v + 2] >= colours) return false;
  }
  return true;
}

void SetBillboardVertices() {
  // Only alpha 255 passes; the second test is NEVER under OR, so it adds nothing.
  GXSetAlphaCompare(GX_GREATER, 254, GX_AOP_OR, GX_NEVER, 0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U16, 0);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The corners arrive already in view space, so the position matrix must leave them unchanged.
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

}  // namespace

uint32_t BillboardColour(uint32_t first, uint32_t current) {
  // The mask clears the bit shifted in from the byte above. Two bytes of 0xFF give 127 + 127 =
  // 254, so a sum cannot carry; 0xFF with 0x01 gives 127.
  const uint32_t halved = ((first >> 1) & 0x7F7F7F7Fu) + ((current >> 1) & 0x7F7F7F7Fu);
  return halved | 0xFFu;
}

void DrawDetailBillboards(const PCodeData& run, const DetailBillboardFields& f) {
  if (run.refused || run.defaultProgram || run.displayList == 0) return;
  for (int flag : kIndexFlags) {
    if (!run.index8[flag]) return;
  }
  const uint8_t* coordinates = FieldData(run, f.coordinates);
  const uint8_t* colours = FieldData(run, f.colours);
  if (coordinates == nullptr || colours == nullptr) return;
  if (!kestrel::gx::GpuMayRead(run.displayList, run.displayListSize)) return;
  const uint32_t positionCount = std::min<uint32_t>(FieldCount(run, f.coordinates), 256);
  const uint32_t colourCount = std::min<uint32_t>(FieldCount(run, f.colours), 256);

  SetBillboardVertices();
  ZQGL::Transform view, m;
  FieldMatrix(run, f.viewMatrix, view.GetMatrix().m);
  m.BuildIdentity();
  m.AppendTranslate(FieldFloat(run, f.offset, 0), FieldFloat(run, f.offset, 1), FieldFloat(run, f.offset, 2));
  m.PostMult(view);
  const float size = FieldFloat(run, f.params, 2), half = 0.5f * size;
  MathRandomStream random(0);

  const uint8_t* list = kestrel::ToHost<const uint8_t>(run.displayList);
  const uint32_t listSize = run.displayListSize;
  for (uint32_t at = 0; at + kStripHeaderBytes <= listSize && list[at] == kStripCommand;) {
    const uint32_t count = kestrel::LoadBE16(list + at + 1);
    const uint8_t* vertices = list + at + kStripHeaderBytes;
    if (uint64_t{count} * kVertexBytes > listSize - at - kStripHeaderBytes) break;  // runs past the list
    // Advanced before the checks below, so that a skipped strip still leads on to the next one.
    at += kStripHeaderBytes + kVertexBytes * count;
    if (count < 2 || !IndicesInside(vertices, count, positionCount, colourCount)) continue;
    Point previous = Place(m, coordinates, vertices[0]);
    const uint32_t first = kestrel::LoadBE32(colours + 4 * vertices[2]);
    for (uint32_t edge = 1; edge < count; ++edge) {
      // GXBegin must announce exactly the vertices that follow. A strip of 10000 has 9999 edges:
      // the first batch takes 8191 (65528 vertices), and the second, at edge 8192, the other 1808
      // (14464).
      if ((edge - 1) % kEdgesPerBatch == 0)
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(8 * std::min(kEdgesPerBatch, count - edge)));
      const uint8_t* vertex = vertices + kVertexBytes * edge;
      const uint32_t colour = BillboardColour(first, kestrel::LoadBE32(colours + 4 * vertex[2]));
      const Point current = Place(m, coordinates, vertex[0]);
      for (int twice = 0; twice < 2; ++twice) {
        // The sum is 0 to 510, so t stays below 1: 0 is the edge's end, and 255 gives about 0.498,
        // near the middle.
        const auto r = static_cast<uint32_t>((random.Step() & 0xFF) + (random.Step() & 0xFF));
        const float t = static_cast<float>(r) / 512.0f;
        const Point p{current.x * (1 - t) + previous.x * t, current.y * (1 - t) + previous.y * t,
                      current.z * (1 - t) + previous.z * t};
        // The point is the middle of the square's bottom side, so the square stands on the edge.
        SendCorner(p.x - half, p.y, p.z, colour, 0, 1);
        SendCorner(p.x + half, p.y, p.z, colour, 1, 1);
        SendCorner(p.x + half, p.y + size, p.z, colour, 1, 0);
        SendCorner(p.x - half, p.y + size, p.z, colour, 0, 0);
      }
      previous = current;
    }
  }
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_OR, GX_NEVER, 0);
  // The vertex set-up is the billboards' now: the next primitive makes its own.
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(0, -1);
  ZQGL::GeoPrim::gLastIdentifier = nullptr;
}

}  // namespace ZQGLInternal
