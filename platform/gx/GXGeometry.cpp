// GX calls for vertices, matrices, the viewport and culling.

#include <cstring>

#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"
#include "platform/os/OSReport.h"

using namespace kestrel::gx;

namespace {

// CPU-side copies of registers that GX calls update a field at a time. Render thread.
struct CpuShadow {
  // Two words of 2-bit attribute types, sixteen attributes to a word. GXSetVtxDesc changes one
  // attribute and resends its whole word from here.
  uint32_t vcd[2] = {0, 0};
  GXCullMode cullMode = GX_CULL_BACK;  // the power-on register
  // Bits 0-5 start at 0 and belong to GXSetCurrentMtx; the four 6-bit fields above them start at
  // matrix row 60.
  uint32_t matIndexA = (60u << 6) | (60u << 12) | (60u << 18) | (60u << 24);
  // The same seven-float layout that GXGetProjectionv hands out and that GXSetProjectionv and
  // GXProject take.
  float projection[7] = {0, 1, 0, 1, 0, -1, 0};  // type, p0-p5
  float viewport[6] = {0, 0, 640, 480, 0, 1};     // left, top, width, height, near, far
};
CpuShadow g_shadow;

}  // namespace

// Sends no packets, so the copies match the registers only if the registers return to the same
// starting values as well. If they differ, the next call that changes one field writes stale
// neighbours along with it.
void ResetCpuShadowState() {
  g_shadow = CpuShadow{};
  ResetTevShadowState();
}

void GXClearVtxDesc() {
  // Clears the copy along with the registers; otherwise the next GXSetVtxDesc would bring back old
  // attributes from the same word.
  g_shadow.vcd[0] = g_shadow.vcd[1] = 0;
  WriteCP(kCPVcdLo, 0);
  WriteCP(kCPVcdHi, 0);
}

void GXSetVtxDesc(GXAttr attribute, GXAttrType type) {
  if (attribute >= GX_VA_MAX_ATTR) return;
  const uint32_t word = attribute / 16;
  // Attribute 17, for example, lands in word 1 at shift 2, so type 3 sets 0xC there and the other
  // fifteen fields stay as they were.
  const uint32_t shift = 2 * (attribute % 16);
  g_shadow.vcd[word] = (g_shadow.vcd[word] & ~(3u << shift)) | ((type & 3u) << shift);
  WriteCP(word == 0 ? kCPVcdLo : kCPVcdHi, g_shadow.vcd[word]);
}

GXAttrType GXGetVtxDesc(GXAttr attribute) {
  if (attribute >= GX_VA_MAX_ATTR) return GX_NONE;
  return static_cast<GXAttrType>((g_shadow.vcd[attribute / 16] >> (2 * (attribute % 16))) & 3u);
}

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type,
                     uint8_t fraction) {
  if (format > GX_VTXFMT7 || attribute < GX_VA_POS || attribute >= GX_VA_MAX_ATTR) return;
  // The three fields are the whole value sent, so each call replaces the register and no CPU copy
  // is needed. Count 1, type 4 and fraction 8 give 0x841.
  WriteCP(CPVatRegister(format, attribute),
          (count & 0xFu) | (type & 0xFu) << 4 | (fraction & 0x1Fu) << 8);
}

void GXSetArray(GXAttr attribute, const void* base, uint8_t stride) {
  if (attribute < GX_VA_POS || attribute >= GX_VA_MAX_ATTR) return;
  // A null base skips this check and goes on to ToConsole. A refused array leaves both its base
  // and its stride register as they were.
  if (base != nullptr && !kestrel::IsConsoleAddressable(base)) {
    OSReport("GX: array at %p refused: not console memory\n", base);
    return;
  }
  const uint8_t n = static_cast<uint8_t>(attribute - GX_VA_POS);
  WriteCP(static_cast<uint8_t>(kCPArrayBase + n), kestrel::ToConsole(base));
  WriteCP(static_cast<uint8_t>(kCPArrayStride + n), stride);
}

void GXInvalidateVtxCache() { GXWriteU8(kOpInvalidateVertexCache); }

void GXBegin(GXPrimitive primitive, GXVtxFmt format, uint16_t count) {
  // The vertex format travels in the low three bits of the opcode byte, so the primitive value
  // must have those bits clear. The caller then has to write the data of exactly `count` vertices
  // before any other command.
  GXWriteU8(static_cast<uint8_t>(primitive | (format & 7)));
  GXWriteU16(count);
}

void GXCallDisplayList(const void* list, uint32_t size) {
  // Tested before the first byte is written, so a refused list leaves no partial command in the
  // stream.
  if (!kestrel::IsConsoleAddressable(list)) {
    OSReport("GX: display list at %p refused: not console memory\n", list);
    return;
  }
  GXWriteU8(kOpCallDisplayList);
  GXWriteU32(kestrel::ToConsole(list));
  GXWriteU32(size);
}

namespace {

// Packs the chosen corner of the matrix row by row without gaps: row 1 starts at word 3 for three
// columns and at word 4 for four. `words` has room for 3x4, the largest size the callers ask for.
void LoadRows(uint16_t address, const Mtx matrix, uint32_t rows, uint32_t columns) {
  uint32_t words[12];
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) words[r * columns + c] = FloatBits(matrix[r][c]);
  }
  WriteXF(address, words, rows * columns);
}

}  // namespace

void GXLoadPosMtxImm(const Mtx matrix, uint32_t id) {
  // An id counts rows of four words. A position matrix takes three rows, so 57 is the last start
  // that stays below row 60, the row the other index fields start out with.
  if (id > 57) return;
  LoadRows(static_cast<uint16_t>(kXFMatrixMemory + 4 * id), matrix, 3, 4);
}

void GXLoadNrmMtxImm(const Mtx matrix, uint32_t id) {
  // Normal rows are three words long, so id 29 covers words 87 to 95. LoadRows is given three
  // columns, which leaves out the translation.
  if (id > 29) return;
  LoadRows(static_cast<uint16_t>(kXFNormalMemory + 3 * id), matrix, 3, 3);
}

void GXLoadTexMtxImm(const Mtx matrix, uint32_t id, GXTexMtxType type) {
  const uint32_t rows = type == GX_MTX2x4 ? 2 : 3;
  if (id >= GX_PTTEXMTX0) {
    if (id > 122) return;
    // Matrices from GX_PTTEXMTX0 on go to their own memory and are loaded with three rows whatever
    // `type` says, so `matrix` must have all three filled in.
    LoadRows(static_cast<uint16_t>(kXFPostMatrixMemory + 4 * (id - GX_PTTEXMTX0)), matrix, 3, 4);
    return;
  }
  // The last row must stay within the 64 rows: id 62 is accepted for a 2x4 matrix and refused for
  // a 3x4 one.
  if (id + rows > 64) return;
  LoadRows(static_cast<uint16_t>(kXFMatrixMemory + 4 * id), matrix, rows, 4);
}

void GXSetCurrentMtx(uint32_t id) {
  // The matrix index is the low six bits; the fields above share the register and must be written
  // back unchanged.
  g_shadow.matIndexA = (g_shadow.matIndexA & ~0x3Fu) | (id & 0x3Fu);
  WriteCP(kCPMatIndexA, g_shadow.matIndexA);
}

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
  float* p = g_shadow.projection;
  p[0] = static_cast<float>(type);
  p[1] = m[0][0];
  p[3] = m[1][1];
  p[5] = m[2][2];
  p[6] = m[2][3];
  // The off-centre terms sit in column 2 for a perspective matrix, where they scale with z, and in
  // column 3 for an orthographic one, where they are plain offsets.
  if (type == GX_PERSPECTIVE) {
    p[2] = m[0][2];
    p[4] = m[1][2];
  } else {
    p[2] = m[0][3];
    p[4] = m[1][3];
  }
  uint32_t words[7];
  // The copy keeps the type first, but the registers take the six parameters first and the type
  // last, hence the shift by one.
  for (int i = 0; i < 6; ++i) words[i] = FloatBits(p[i + 1]);
  words[6] = type;
  WriteXF(kXFProjection, words, 7);
}

void GXSetProjectionv(const float* values) {
  // Puts each value back where GXSetProjection reads it, so a projection saved with
  // GXGetProjectionv can be restored. The entries set in row 3 complete the matrix;
  // GXSetProjection does not read them.
  Mtx44 m = {};
  const auto type = static_cast<GXProjectionType>(static_cast<int>(values[0]));
  m[0][0] = values[1];
  m[1][1] = values[3];
  m[2][2] = values[5];
  m[2][3] = values[6];
  if (type == GX_PERSPECTIVE) {
    m[0][2] = values[2];
    m[1][2] = values[4];
    m[3][2] = -1.0f;
  } else {
    m[0][3] = values[2];
    m[1][3] = values[4];
    m[3][3] = 1.0f;
  }
  GXSetProjection(m, type);
}

void GXGetProjectionv(float* values) { std::memcpy(values, g_shadow.projection, sizeof(float) * 7); }

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ,
                         float farZ, uint32_t field) {
  const float given[6] = {left, top, width, height, nearZ, farZ};
  // Saved before the half-line shift, so GXGetViewportv returns the caller's own `top` for either
  // field.
  std::memcpy(g_shadow.viewport, given, sizeof given);
  // Odd fields of an interlaced frame sit half a line lower.
  if (field == 0) top -= 0.5f;
  // The largest 24-bit depth. A 640x480 viewport at the origin with depth 0 to 1 sends 320, -240,
  // 16777215, 320, 240, 16777215; field 0 turns the 240 into 239.5. The height scale is negative
  // because screen y runs downwards.
  const float depth = 16777215.0f;
  const uint32_t words[6] = {FloatBits(width / 2), FloatBits(-height / 2),
                             FloatBits((farZ - nearZ) * depth), FloatBits(left + width / 2),
                             FloatBits(top + height / 2), FloatBits(farZ * depth)};
  WriteXF(kXFViewport, words, 6);
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
  GXSetViewportJitter(left, top, width, height, nearZ, farZ, 1);
}

void GXGetViewportv(float* values) { std::memcpy(values, g_shadow.viewport, sizeof g_shadow.viewport); }

// Does on the CPU what the loaded matrices and viewport do to a vertex. `p` has the layout of
// GXGetProjectionv and `v` that of GXGetViewportv. With the viewport 0, 0, 640, 480, 0, 1, the
// clip-space centre lands on (320, 240); a depth of -1 after the divide gives the near value 0,
// and a depth of 0 gives the far value 1.
void GXProject(float x, float y, float z, const Mtx model, const float* p, const float* v, float* screenX,
               float* screenY, float* screenZ) {
  const float ex = model[0][0] * x + model[0][1] * y + model[0][2] * z + model[0][3];
  const float ey = model[1][0] * x + model[1][1] * y + model[1][2] * z + model[1][3];
  const float ez = model[2][0] * x + model[2][1] * y + model[2][2] * z + model[2][3];
  float cx, cy, cz, inverseW;
  if (p[0] == static_cast<float>(GX_PERSPECTIVE)) {
    cx = ex * p[1] + ez * p[2];
    cy = ey * p[3] + ez * p[4];
    cz = ez * p[5] + p[6];
    // The eye looks along negative z, so points in front of it have a negative ez and get a
    // positive w.
    inverseW = 1.0f / -ez;
  } else {
    cx = ex * p[1] + p[2];
    cy = ey * p[3] + p[4];
    cz = ez * p[5] + p[6];
    inverseW = 1.0f;
  }
  *screenX = cx * inverseW * v[2] / 2 + v[0] + v[2] / 2;
  *screenY = -cy * inverseW * v[3] / 2 + v[1] + v[3] / 2;
  *screenZ = cz * inverseW * (v[5] - v[4]) + v[5];
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  WriteBP(kBPScissorOrigin, halves::kLow.Place(left) | halves::kHigh.Place(top));
  WriteBP(kBPScissorSize, halves::kLow.Place(width) | halves::kHigh.Place(height));
}

void GXSetCullMode(GXCullMode mode) {
  // The copy gets the same two-bit mask as the register, so GXGetCullMode reports what was sent.
  g_shadow.cullMode = static_cast<GXCullMode>(mode & 3);
  WriteBP(kBPCullMode, mode & 3);
}

GXCullMode GXGetCullMode() { return g_shadow.cullMode; }
void GXSetCoPlanar(GXBool enable) { WriteBP(kBPCoPlanar, enable ? 1 : 0); }
