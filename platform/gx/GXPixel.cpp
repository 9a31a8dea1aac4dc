// GX calls for the pixel engine (depth, blending, alpha compare, fog) and the copies
// out of the embedded frame buffer.

#include <cmath>
#include <cstring>

#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"
#include "platform/gx/PixelEngine.h"
#include "platform/gx/ZTexture.h"
#include "platform/os/OSReport.h"

using namespace kestrel::gx;

void GXSetZMode(GXBool enable, GXCompare function, GXBool update) {
  // All three fields are arguments, so the register is written whole and needs no CPU copy; the
  // blend, alpha compare and pixel format calls work the same way.
  WriteBP(kBPZMode, z_mode::kEnable.Place(enable ? 1 : 0) | z_mode::kFunction.Place(function) |
                        z_mode::kUpdate.Place(update ? 1 : 0));
}

void GXSetZCompLoc(GXBool beforeTexturing) { WriteBP(kBPZCompLoc, beforeTexturing ? 1 : 0); }

void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias) {
  // A refused pair leaves the previous operation, format and bias all in force, since neither
  // register is written.
  if (!IsZTextureSetting(op, format)) {
    OSReport("GX: depth texture operation %u with format 0x%x refused\n", static_cast<unsigned>(op),
             static_cast<unsigned>(format));
    return;
  }
  WriteBP(kBPZTexture, z_texture::kOp.Place(op) | z_texture::kFormat.Place(format));
  // The bias is masked, not clamped: a value above kMaxDepth loses its high bits.
  WriteBP(kBPZTextureBias, bias & kMaxDepth);
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination,
                    GXLogicOp logic) {
  WriteBP(kBPBlendMode, blend_mode::kMode.Place(mode) | blend_mode::kSource.Place(source) |
                            blend_mode::kDestination.Place(destination) | blend_mode::kLogic.Place(logic));
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1,
                       uint8_t ref1) {
  using namespace alpha_compare;
  WriteBP(kBPAlphaCompare,
          kComp0.Place(comp0) | kRef0.Place(ref0) | kOp.Place(op) | kComp1.Place(comp1) | kRef1.Place(ref1));
}

void GXSetColorUpdate(GXBool enable) { WriteBP(kBPColorUpdate, enable ? 1 : 0); }
void GXSetAlphaUpdate(GXBool enable) { WriteBP(kBPAlphaUpdate, enable ? 1 : 0); }
void GXSetDither(GXBool enable) { WriteBP(kBPDither, enable ? 1 : 0); }

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 depthFormat) {
  WriteBP(kBPPixelFormat, pixel_format::kPixel.Place(pixelFormat) | pixel_format::kDepth.Place(depthFormat));
}

void GXSetFog(GXFogType type, float start, float end, float nearZ, float farZ, GXColor color) {
  WriteBP(kBPFogType, type);
  WriteBP(kBPFogColor, PackColor(color));
  // The four distances go out as raw float bits, one register each, without conversion to the
  // depth buffer's range.
  WriteBP(kBPFogStart, FloatBits(start));
  WriteBP(kBPFogEnd, FloatBits(end));
  WriteBP(kBPFogNear, FloatBits(nearZ));
  WriteBP(kBPFogFar, FloatBits(farZ));
}

// The table the pixel engine's range adjustment reads, from the viewport width and
// the projection's horizontal scale (p0 of a perspective projection).
void GXInitFogAdjTable(GXFogAdjTable* table, uint16_t width, const Mtx44 projection) {
  // Only the horizontal scale of the projection is used, so the table has to be rebuilt when that
  // scale or the viewport width changes. It stays in the caller's memory until GXSetFogRangeAdj
  // sends it.
  const FogRangeTable t = MakeFogRangeTable(width, projection[0][0]);
  for (uint32_t k = 0; k < kFogRangeEntries; ++k) table->r[k] = t.factor[k];
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table) {
  // Enabling with a null table keeps the entries sent earlier, and disabling leaves them in place
  // too. The entries go out before the register that switches the adjustment on.
  if (enable && table != nullptr) {
    for (uint16_t k = 0; k < 10; ++k) WriteBP(static_cast<uint16_t>(kBPFogRangeTable0 + k), table->r[k]);
  }
  WriteBP(kBPFogRange, fog_range::kEnable.Place(enable ? 1 : 0) | fog_range::kCenter.Place(center));
}

void GXSetCopyClear(GXColor color, uint32_t depth) {
  WriteBP(kBPCopyClearColor, PackColor(color));
  // Depth is 24 bits wide; higher bits are dropped.
  WriteBP(kBPCopyClearDepth, depth & 0xFFFFFF);
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  WriteBP(kBPDispCopySource, halves::kLow.Place(left) | halves::kHigh.Place(top));
  WriteBP(kBPDispCopySize, halves::kLow.Place(width) | halves::kHigh.Place(height));
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
  WriteBP(kBPDispCopyStride, halves::kLow.Place(width) | halves::kHigh.Place(height));
}

// Sent as the bits of a float, while the gamma below is sent as the integer given.
void GXSetDispCopyYScale(float scale) { WriteBP(kBPDispCopyYScale, FloatBits(scale)); }
void GXSetDispCopyGamma(uint32_t gamma) { WriteBP(kBPDispCopyGamma, gamma); }

void GXSetCopyFilter(GXBool antiAlias, const uint8_t samplePattern[12][2], GXBool verticalFilter,
                     const uint8_t taps[7]) {
  (void)samplePattern;  // nothing is multisampled
  WriteBP(kBPCopyFilter, antiAlias ? 1 : 0);
  // Without vertical filtering the copy takes each line as it is: taps 0,0,0,64,0,0,0.
  uint8_t t[7] = {0, 0, 0, 64, 0, 0, 0};
  // The caller's seven taps count only when vertical filtering is on and the pointer is not null;
  // otherwise the pass-through taps stay.
  if (verticalFilter && taps != nullptr) std::memcpy(t, taps, 7);
  // The lowest tap takes the lowest byte, four in the first register and three in the second. The
  // pass-through taps give 0x40000000 and 0. The fourth tap is cast first because a byte promotes
  // to a signed int, and a value of 128 or more would be shifted into its sign bit.
  WriteBP(kBPCopyFilterTaps0, t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24);
  WriteBP(kBPCopyFilterTaps1, t[4] | t[5] << 8 | t[6] << 16);
}

namespace {

// Returns 0 for a refused destination, which both copy calls take as the signal to send nothing.
uint32_t CopyDestination(void* destination) {
  if (destination == nullptr || !kestrel::IsConsoleAddressable(destination)) {
    OSReport("GX: copy to %p refused: not console memory\n", destination);
    return 0;
  }
  return kestrel::ToConsole(destination);
}

}  // namespace

void GXCopyDisp(void* destination, GXBool clear) {
  const uint32_t address = CopyDestination(destination);
  // A refused copy also drops the clear that was asked for, so the frame buffer keeps its
  // contents.
  if (address == 0) return;
  // The clear flag goes first so that it is already in place when the destination address is
  // written.
  WriteBP(kBPCopyDisplayClear, clear ? 1 : 0);
  WriteBP(kBPCopyDisplay, address);
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  // Position and size each share one register: left or width in the low half, top or height in the
  // high half, as for the display copy source.
  WriteBP(kBPTexCopySource, halves::kLow.Place(left) | halves::kHigh.Place(top));
  WriteBP(kBPTexCopySize, halves::kLow.Place(width) | halves::kHigh.Place(height));
}

// The copy formats the API names are the ones the frame buffer's copy unit decodes.
static_assert(static_cast<uint32_t>(GX_CTF_R8) == static_cast<uint32_t>(kestrel::gx::CopyFormat::R8));

void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, GXBool boxFilter) {
  // Width, height, format and box filter share one register, so a change to any of them means
  // passing all four again. This sets up the copy; GXCopyTex supplies the address.
  WriteBP(kBPTexCopyDest, tex_copy_dest::kWidth.Place(width) | tex_copy_dest::kHeight.Place(height) |
                              tex_copy_dest::kFormat.Place(format) |
                              tex_copy_dest::kBoxFilter.Place(boxFilter ? 1 : 0));
}

void GXCopyTex(void* destination, GXBool clear) {
  const uint32_t address = CopyDestination(destination);
  if (address == 0) return;
  // Same order as in GXCopyDisp: the flag before the address.
  WriteBP(kBPCopyTextureClear, clear ? 1 : 0);
  WriteBP(kBPCopyTexture, address);
}

// The drawing stages count between a clear and the next draw-sync token
// (PixelMetrics.h). GXPixModeSync only makes sure everything before it has been drawn.
void GXPixModeSync() { GXDrawDone(); }
// The clear is a command in the stream, so it takes effect in order with the draws around it and
// not at the moment of the call.
void GXClearPixMetric() { WriteBP(kBPPixMetricClear, 1); }

void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut,
                     uint32_t* clearIn, uint32_t* copyClocks) {
  // Takes whatever the counters hold now and does not wait. The four loads are separate, so for
  // figures that belong together the caller must first let the drawing finish, for instance
  // through GXPixModeSync. Any pointer may be null.
  const kestrel::gx::PixelMetrics& metrics = kestrel::gx::GpuPixelMetrics();
  if (topIn != nullptr) *topIn = metrics.topIn.load();
  if (topOut != nullptr) *topOut = metrics.topOut.load();
  if (bottomIn != nullptr) *bottomIn = metrics.bottomIn.load();
  if (bottomOut != nullptr) *bottomOut = metrics.bottomOut.load();
  // Copies and clears are not counted.
  for (uint32_t* p : {clearIn, copyClocks}) {
    if (p != nullptr) *p = 0;
  }
}
