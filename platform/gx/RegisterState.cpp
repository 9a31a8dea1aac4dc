#include "platform/gx/RegisterState.h"

#include <cstring>

namespace kestrel::gx {

bool IsXFRangeValid(uint32_t address, uint32_t count) {
  struct Range { uint32_t first, end; };
  static constexpr Range kRanges[] = {
      {kXFMatrixMemory, kXFMatrixMemory + 0x100}, {kXFNormalMemory, kXFNormalMemory + 0x60},
      {kXFPostMatrixMemory, kXFPostMatrixMemory + 0x100},
      {kXFLightMemory, kXFLightMemory + 0x80}, {kXFRegisters, kXFSize}};
  if (count == 0) return false;
  for (const Range& r : kRanges) {
    if (address >= r.first && address < r.end) return count <= r.end - address;
  }
  return false;
}

namespace {

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void LoadIdentityRows(uint32_t* words, uint32_t rows, uint32_t stride) {
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < stride; ++c) words[r * stride + c] = FloatBits(r == c ? 1.0f : 0.0f);
  }
}

}  // namespace

void RegisterState::Reset() {
  const uint64_t loads = vertexSideLoads, pixelLoads = pixelSideLoads;
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  vertexSideLoads = loads + 1;
  pixelSideLoads = pixelLoads + 1;
  // Every 3-row slot of matrix memory and normal memory starts as the identity, so
  // that slot 60 (GX_IDENTITY) and the post-transform identity (125) hold it.
  for (uint32_t row = 0; row + 3 <= 64; row += 3) LoadIdentityRows(&xf[row * 4], 3, 4);
  LoadIdentityRows(&xf[60 * 4], 3, 4);
  for (uint32_t m = 0; m + 3 <= 32; m += 3) LoadIdentityRows(&xf[kXFNormalMemory + m * 3], 3, 3);
  for (uint32_t row = 0; row + 3 <= 64; row += 3) {
    LoadIdentityRows(&xf[kXFPostMatrixMemory + row * 4], 3, 4);
  }
  // Rows 61-63 (id 125) whole: they overlap the slot at 60, whose rows 61 and 62 hold
  // other ones than id 125's.
  LoadIdentityRows(&xf[kXFPostMatrixMemory + 61 * 4], 3, 4);
  xf[kXFNumChans] = 0;
  xf[kXFAmbColor0] = xf[kXFAmbColor0 + 1] = 0x000000FF;
  xf[kXFMatColor0] = xf[kXFMatColor0 + 1] = 0xFFFFFFFF;
  xf[kXFNumTexGens] = 0;
  // Generator i: type 2x4 (1) from texture coordinate i (source 4 + i), identity
  // matrix 60 and post matrix 125, as the transform unit powers on.
  for (uint32_t i = 0; i < 8; ++i) {
    xf[kXFTexGen0 + i] = tex_gen::kType.Place(1) | tex_gen::kSource.Place(4 + i) | tex_gen::kMatrix.Place(60) |
                         tex_gen::kPostMatrix.Place(125);
  }
  cp[kCPMatIndexA] = 0;  // PNMTX0; texture matrices follow identity below
  cp[kCPMatIndexA] |= (60u << 6) | (60u << 12) | (60u << 18) | (60u << 24);
  cp[kCPMatIndexB] = 60u | (60u << 6) | (60u << 12) | (60u << 18);
  bp[kBPCullMode] = 2;
  bp[kBPNumTevStages] = 1;
  bp[kBPScissorSize] = halves::kLow.Place(640) | halves::kHigh.Place(528);
  for (uint32_t s = 0; s < 16; ++s) {
    const uint32_t base = kBPTevStage0 + 8 * s;
    bp[base + kTevColorEnv] = kDefaultTevColorEnv;
    bp[base + kTevAlphaEnv] = kDefaultTevAlphaEnv;
    bp[base + kTevOrder] = s == 0 ? kDefaultTevOrder0 : kDefaultTevOrder;
    bp[base + kTevKonstSel] = kDefaultTevKonstSel;
  }
  for (uint32_t t = 0; t < 4; ++t) bp[kBPSwapTable0 + t] = kDefaultSwapTables[t];
  bp[kBPZMode] = kDefaultZMode;
  bp[kBPBlendMode] = kDefaultBlendMode;
  bp[kBPAlphaCompare] = kDefaultAlphaCompare;
  bp[kBPColorUpdate] = 1;
  bp[kBPAlphaUpdate] = 1;
  for (uint32_t k = 0; k < 10; ++k) bp[kBPFogRangeTable0 + k] = 0x100;
  for (uint32_t m = 0; m < 8; ++m) bp[kBPTexMap0 + 8 * m + kTexMapTlut] = kTexMapNoTlut;
  for (uint32_t k = 0; k < 4; ++k) {  // no matrix until one is loaded
    bp[kBPIndMatrix0 + 8 * k + 6] = 0;
  }
  // Copy filter taps 0, 0, 0, 64, 0, 0, 0: each line as it is, what GXSetCopyFilter
  // writes without vertical filtering.
  bp[kBPCopyFilterTaps0] = 64u << 24;
  bp[kBPCopyFilterTaps1] = 0;
  bp[kBPCopyClearDepth] = 0xFFFFFF;
  bp[kBPCopyClearColor] = 0x000000FF;
}

AttributeMode RegisterState::Mode(uint32_t attribute) const {
  if (attribute >= kAttrCount) return kAttrNone;
  const uint32_t word = attribute < 16 ? cp[kCPVcdLo] : cp[kCPVcdHi];
  return static_cast<AttributeMode>((word >> (2 * (attribute % 16))) & 3);
}

uint32_t RegisterState::DirectAttributeSize(uint32_t format, uint32_t attribute) const {
  if (attribute < kAttrPosition) return 1;  // matrix indices are one byte
  if (format > 7 || attribute >= kAttrCount) return 0;
  const uint32_t vat = cp[CPVatRegister(format, attribute)];
  const uint32_t count = vat & 0xF;
  const uint32_t type = (vat >> 4) & 0xF;
  if (attribute == kAttrColor0 || attribute == kAttrColor1) {
    static constexpr uint32_t kColorSize[] = {2, 3, 4, 2, 3, 4};  // 565 888 888x 4444 6666 8888
    return type < 6 ? kColorSize[type] : 0;
  }
  static constexpr uint32_t kComponentSize[] = {1, 1, 2, 2, 4};  // U8 S8 U16 S16 F32
  if (type > 4) return 0;
  uint32_t components = 0;
  if (attribute == kAttrPosition) components = count == 0 ? 2 : 3;
  else if (attribute == kAttrNormal) components = count == 0 ? 3 : 9;
  else components = count == 0 ? 1 : 2;
  return components * kComponentSize[type];
}

uint32_t RegisterState::VertexSize(uint32_t format) const {
  uint32_t size = 0;
  for (uint32_t a = 0; a < kAttrCount; ++a) {
    switch (Mode(a)) {
      case kAttrNone: break;
      case kAttrDirect: size += DirectAttributeSize(format, a); break;
      case kAttrIndex8: size += 1; break;
      case kAttrIndex16: size += 2; break;
    }
  }
  return size;
}

float RegisterState::XFFloat(uint32_t address) const {
  float f = 0.0f;
  if (address < kXFSize) std::memcpy(&f, &xf[address], 4);
  return f;
}

}  // namespace kestrel::gx
