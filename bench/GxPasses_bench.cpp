// Full-screen passes as the screen filters draw them: a 640 x 448 quad in frame-buffer
// pixels under an orthographic projection (flat 1/w, one colour channel from the
// vertices, no depth test), written through the GX calls, decoded by the command
// processor and drawn by GpuPipeline on one thread pinned to one core, eight quads a
// frame and no copy, so that the frame is the passes' pixels alone:
//   GxPasses_Frame/0  the vertex colour blended over what is below by its alpha
//                     (source alpha, one minus source alpha);
//   GxPasses_Frame/1  the vertex colour times a bilinear, clamped 320 x 224 RGBA8
//                     texture (the blur's half-size copy, two pixels a texel), blended
//                     the same way: the one-texture modulate-and-blend pass;
//   GxPasses_Frame/2  pass 1 added onto what is below (one, one), as the glow is;
//   GxPasses_Frame/3  pass 1 fogged (exponential fog across the depth range) first.
// The figure is ns_per_pixel, a frame's time over its 8 x 640 x 448 pixels. Run under
// callgrind (valgrind --tool=callgrind), the drawing functions' instruction counts over
// the pixels drawn give instructions a pixel, which a loaded host does not change.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "bench/support/GpuBench.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"

using namespace kestrel::gx;

namespace {

constexpr uint32_t kFifoBytes = 64 * 1024;
constexpr uint16_t kWidth = 640, kHeight = 448;
constexpr uint16_t kTextureWidth = kWidth / 2, kTextureHeight = kHeight / 2;
constexpr int kQuads = 8;
constexpr double kPixelsPerFrame = double{kQuads} * kWidth * kHeight;

uint8_t* Fifo() { return kestrel::bench::ArenaScratch(0); }
uint8_t* TextureImage() { return kestrel::bench::ArenaScratch(1u << 20); }

enum Pass : int { kBlend = 0, kTextureBlend = 1, kTextureAdd = 2, kFoggedTextureBlend = 3 };

// A texture of colour gradients with an alpha that varies, in RGBA8's 4x4 tiles (the 16
// A R pairs, then the 16 G B pairs).
void PlaceTexture() {
  uint8_t* out = TextureImage();
  for (int ty = 0; ty < kTextureHeight; ty += 4) {
    for (int tx = 0; tx < kTextureWidth; tx += 4) {
      for (int i = 0; i < 16; ++i) {
        const int x = tx + i % 4, y = ty + i / 4;
        out[2 * i] = static_cast<uint8_t>(128 + (x ^ y) % 128);
        out[2 * i + 1] = static_cast<uint8_t>(x * 255 / kTextureWidth);
        out[32 + 2 * i] = static_cast<uint8_t>(y * 255 / kTextureHeight);
        out[32 + 2 * i + 1] = static_cast<uint8_t>((x * 3 + y * 7) & 0xFF);
      }
      out += 64;
    }
  }
}

void SetUpPass(Pass pass) {
  GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
  GXSetScissor(0, 0, kWidth, kHeight);
  // Frame-buffer pixels onto clip space, y down, at depth -0.5.
  const Mtx44 projection = {{2.0f / kWidth, 0, 0, -1}, {0, -2.0f / kHeight, 0, 1}, {0, 0, 1, -0.5f}, {0, 0, 0, 1}};
  GXSetProjection(projection, GX_ORTHOGRAPHIC);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  const bool textured = pass != kBlend;
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTevStages(1);
  if (textured) {
    PlaceTexture();
    static GXTexObj texture;
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXInitTexObj(&texture, TextureImage(), kTextureWidth, kTextureHeight, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  } else {
    GXSetNumTexGens(0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  }
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(false, GX_ALWAYS, false);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  if (pass == kTextureAdd) {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
  } else {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  }
  if (pass == kFoggedTextureBlend) {
    // The quad's depth, half the range from 0.1 to 100, is a view distance of about
    // 0.2: a third of the way into fog from 0.1 to 0.4.
    GXSetFog(GX_FOG_PERSP_EXP, 0.1f, 0.4f, 0.1f, 100.0f, GXColor{90, 100, 120, 255});
  } else {
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 100.0f, GXColor{0, 0, 0, 0});
  }
}

void WriteFrame(Pass pass) {
  for (int q = 0; q < kQuads; ++q) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; ++k) {
      const bool right = k == 1 || k == 2, bottom = k == 2 || k == 3;
      GXWriteF32(right ? kWidth : 0.0f);
      GXWriteF32(bottom ? kHeight : 0.0f);
      // Colours that vary across the quad and from quad to quad.
      GXWriteU8(static_cast<uint8_t>(200 - 20 * q + (right ? 40 : 0)));
      GXWriteU8(static_cast<uint8_t>(90 + 15 * q + (bottom ? 60 : 0)));
      GXWriteU8(static_cast<uint8_t>(60 + 25 * k));
      GXWriteU8(static_cast<uint8_t>(100 + 10 * q + 30 * k));
      if (pass != kBlend) {
        GXWriteF32(right ? 1.0f : 0.0f);
        GXWriteF32(bottom ? 1.0f : 0.0f);
      }
    }
  }
}

void GxPasses_Frame(benchmark::State& state) {
  const auto pass = static_cast<Pass>(state.range(0));
  GXInit(Fifo(), kFifoBytes);
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  auto pipeline = std::make_unique<GpuPipeline>(*buffer, 1);
  kestrel::bench::PinToOneCore();
  SetCommandSink(pipeline.get());
  SetUpPass(pass);
  WriteFrame(pass);  // warm
  GXDrawDone();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    WriteFrame(pass);
    GXDrawDone();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns_per_pixel"] = frames > 0 ? seconds * 1e9 / (frames * kPixelsPerFrame) : 0.0;
  state.counters["pixels_per_frame"] = kPixelsPerFrame;
  SetCommandSink(nullptr);
  pipeline.reset();
  kestrel::bench::UnpinAll();
}
BENCHMARK(GxPasses_Frame)->Arg(kBlend)->Arg(kTextureBlend)->Arg(kTextureAdd)->Arg(kFoggedTextureBlend)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
