// The draw path every computation block ends with: the primitive's own display list,
// or (for a default program) chunks through the shared sequential-index list with
// the rest as an immediate index stream.

#include <algorithm>

#include "core/BigEndian.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/Packets.h"
#include "platform/os/OSCache.h"

namespace ZQGLInternal {

namespace {

constexpr uint8_t kStripType = GX_TRIANGLESTRIP;
// A primitive command counts its vertices in 16 bits.
constexpr uint32_t kMaxStreamVertices = 65535;

}  // namespace

// A. The primitive's own display list. A program without a display-list entry
// leaves the address 0: nothing is drawn.
void DrawOwnDisplayList(const PCodeData& run) {
  if (run.displayList == 0) return;
  if (!kestrel::gx::GpuMayRead(run.displayList, run.displayListSize)) {
    ZQGL::PrintMessage(0, "ZQGL: render method %s: display list at 0x%08x (%u bytes) is outside console memory; "
                          "not drawn\n", run.methodName, run.displayList, run.displayListSize);
    return;
  }
  if (run.inlineCallAllowed) {
    // The call command straight into the FIFO, as GXCallDisplayList writes it.
    GXWriteU8(kestrel::gx::kOpCallDisplayList);
    GXWriteU32(run.displayList);
    GXWriteU32(run.displayListSize);
  } else {
    GXCallDisplayList(kestrel::ToHost<const void>(run.displayList), run.displayListSize);
  }
}

namespace {

// D. c vertices as one primitive command whose every attribute takes the vertex's
// own number as its index (`width` bytes), zero bytes up to a whole 32.
void SendIndexStream(uint8_t type, uint32_t count, int attributes, int width) {
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 0);
  GXWriteU8(type);
  GXWriteU16(static_cast<uint16_t>(count));
  uint8_t bytes[256];
  uint32_t filled = 0;
  for (uint32_t v = 0; v < count; ++v) {
    for (int a = 0; a < attributes; ++a) {
      if (width == 1) {
        bytes[filled++] = static_cast<uint8_t>(v);
      } else {
        kestrel::StoreBE16(bytes + filled, static_cast<uint16_t>(v));
        filled += 2;
      }
      if (filled + 2 > sizeof bytes) {
        GXWriteBytes(bytes, filled);
        filled = 0;
      }
    }
  }
  GXWriteBytes(bytes, filled);
  const uint64_t sent = 3 + uint64_t{count} * static_cast<uint32_t>(attributes) * static_cast<uint32_t>(width);
  for (uint64_t pad = (32 - sent % 32) % 32; pad > 0; --pad) GXWriteU8(0);
}

// How many vertices one stream of this type may take so that no primitive is cut,
// and by how many vertices the next stream starts further on.
void StreamSplit(uint8_t type, uint32_t& perStream, uint32_t& advance) {
  uint32_t unit = 1, overlap = 0;
  switch (type) {
    case GX_TRIANGLES: unit = 3; break;
    case GX_QUADS: unit = 4; break;
    case GX_LINES: unit = 2; break;
    case GX_TRIANGLESTRIP: overlap = 2; break;
    case GX_LINESTRIP: overlap = 1; break;
    default: break;
  }
  perStream = kMaxStreamVertices - kMaxStreamVertices % unit;
  advance = perStream - overlap;
}

// C (and the rest of B): `count` vertices from the current array bases; more than a
// command can count go as several streams, the arrays moved between them.
void SendIndexStreams(uint8_t type, uint32_t count, int attributes, int width) {
  uint32_t perStream = 0, advance = 0;
  StreamSplit(type, perStream, advance);
  while (count > perStream) {
    SendIndexStream(type, perStream, attributes, width);
    ZQGL::RenderMethod::IncrementArrays(advance);
    count -= advance;
  }
  SendIndexStream(type, count, attributes, width);
}

// Vertices per chunk of the shared list: whole twelves that fit the buffer with the
// list's 3-byte header, within the 8-bit indices, and whose call stays inside it.
uint32_t ChunkVertices(uint32_t listSize, uint32_t attributes) {
  if (listSize < 3) return 0;
  uint32_t n = std::min(12 * ((listSize - 3) / attributes / 12), 252u);
  while (n > 0 && 32 * ((n * attributes + 34) / 32) > listSize) n -= 12;
  return n;
}

void BuildSharedList(uint8_t* list, uint32_t listSize, uint8_t type, uint32_t n, uint32_t attributes) {
  uint32_t at = 0;
  list[at++] = type;
  kestrel::StoreBE16(list + at, static_cast<uint16_t>(n));
  at += 2;
  for (uint32_t v = 0; v < n; ++v)
    for (uint32_t a = 0; a < attributes; ++a) list[at++] = static_cast<uint8_t>(v);
  while (at < listSize) list[at++] = 0;
  DCStoreRange(list, listSize);
}

// B. Chunks of n vertices through the shared list (strips share two vertices from
// one chunk to the next), the rest as an immediate stream with 8-bit indices.
void DrawThroughSharedList(const StaticData& statics, uint8_t type, uint32_t remaining) {
  const auto attributes = static_cast<uint32_t>(statics.attributeCount);
  const uint32_t n = ChunkVertices(gDisplayListSize, attributes);
  if (n == 0) {
    // A lent buffer too small for one chunk: everything by 16-bit indices.
    ZQGL::GeoPrimStateExtension::SetCurrentVertex(statics.attributeMask, GX_INDEX16);
    return SendIndexStreams(type, remaining, statics.attributeCount, 2);
  }
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(statics.attributeMask, GX_INDEX8);
  if (kestrel::LoadBE32(gpDisplayList) == 0xFFFFFFFFu) BuildSharedList(gpDisplayList, gDisplayListSize, type, n, attributes);
  const uint32_t callSize = 32 * ((n * attributes + 34) / 32);
  const uint32_t step = type == kStripType ? n - 2 : n;
  for (bool first = true; remaining >= n; first = false) {
    if (first) {
      GXCallDisplayList(gpDisplayList, callSize);
    } else {
      GXWriteU8(kestrel::gx::kOpCallDisplayList);
      GXWriteU32(kestrel::ToConsole(gpDisplayList));
      GXWriteU32(callSize);
    }
    ZQGL::RenderMethod::IncrementArrays(step);
    remaining -= step;
  }
  SendIndexStreams(type, remaining, statics.attributeCount, 1);
}

}  // namespace

void DrawPrimitive(PCodeData& run, StaticData& statics, uint32_t vertexLimit) {
  if (run.refused) return;
  if (!run.defaultProgram) return DrawOwnDisplayList(run);
  if (statics.state == nullptr || statics.attributeCount <= 0 || run.fieldCount < 1) return;
  ZQGL::PrimitiveType primitiveType = ZQGL::PT_TRIANGLELIST;
  statics.state->GetPrimitiveType(primitiveType);
  const auto type = static_cast<uint8_t>(primitiveType);
  // The check at load covers file models; a primitive filled at run time is held to
  // the same bound here.
  const uint32_t vertices = std::min(DefaultDrawVertexCount(run.fields), vertexLimit);
  if (vertices > MostFieldElements(run.fields, run.fieldCount)) {
    ZQGL::PrintMessage(0, "ZQGL: render method %s: vertex count %u exceeds the vertices its fields hold; "
                          "not drawn\n", run.methodName, vertices);
    return;
  }
  if (gpDisplayList == nullptr) return SendIndexStreams(type, vertices, statics.attributeCount, 2);
  DrawThroughSharedList(statics, type, vertices);
}

}  // namespace ZQGLInternal
