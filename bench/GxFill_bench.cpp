// The software GPU's fill rate: the fill scene (bench/support/FillScene.h: four
// full-screen quads of 640 x 448, each its vertex colour times three bilinear 256 x 256
// RGBA8 textures in three TEV stages, blended by source alpha, no depth test) written
// through the GX calls, decoded by the command processor, drawn by GpuPipeline and
// copied to an external frame buffer with clear, a frame an iteration.
//
// GxFill_Frame runs everything pinned to one core; GxFill_FrameThreads draws with the
// pixel workers (--gpu-threads' default). Llvmpipe_Fill/1 and /0 draw the same scene
// through Mesa's llvmpipe (bench/peers/LlvmpipeFill.cpp, run as a child program) with
// one thread and with its default count. Every figure is ns_per_pixel, a frame's time
// over the 4 x 640 x 448 pixels it shades; the llvmpipe rows give Kestrel's beside
// theirs and Kestrel's over llvmpipe's as `ratio`, measured in the same run, so the
// ratio holds on a loaded host where the times alone do not. The one-thread rows also
// give cpu_ns_per_pixel, the CPU time of every thread of the program over the pixels,
// and the llvmpipe row `cpu_ratio`: the work each does, which a loaded host changes
// least.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/FillScene.h"
#include "bench/support/GpuBench.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"

using namespace kestrel::gx;
namespace scene = kestrel::bench::fill_scene;

namespace {

constexpr uint32_t kFifoBytes = 256 * 1024;
constexpr uint32_t kTextureBytes = 4u * scene::kTextureSide * scene::kTextureSide;

// Scratch console memory: FIFO, the three textures, XFB.
uint8_t* Fifo() { return kestrel::bench::ArenaScratch(0); }
uint8_t* TextureImage(int t) { return kestrel::bench::ArenaScratch((1u << 20) + kTextureBytes * t); }
uint8_t* ExternalFrameBuffer() { return kestrel::bench::ArenaScratch(4u << 20); }

// The scene's textures in RGBA8's 4x4 tiles (the 16 A R pairs, then the 16 G B pairs).
void PlaceTextures() {
  for (int t = 0; t < scene::kTextures; ++t) {
    uint8_t* out = TextureImage(t);
    for (int ty = 0; ty < scene::kTextureSide; ty += 4) {
      for (int tx = 0; tx < scene::kTextureSide; tx += 4) {
        for (int i = 0; i < 16; ++i) {
          uint8_t rgba[4];
          scene::Texel(t, tx + i % 4, ty + i / 4, rgba);
          out[2 * i] = rgba[3];
          out[2 * i + 1] = rgba[0];
          out[32 + 2 * i] = rgba[1];
          out[32 + 2 * i + 1] = rgba[2];
        }
        out += 64;
      }
    }
  }
}

void SetUpSceneState() {
  GXSetViewport(0, 0, scene::kWidth, scene::kHeight, 0, 1);
  GXSetScissor(0, 0, scene::kWidth, scene::kHeight);
  // Screen positions 0 to 1 (y down) onto clip space, at depth -0.5.
  const Mtx44 projection = {{2, 0, 0, -1}, {0, -2, 0, 1}, {0, 0, 1, -0.5f}, {0, 0, 0, 1}};
  GXSetProjection(projection, GX_ORTHOGRAPHIC);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);

  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);

  PlaceTextures();
  static GXTexObj textures[scene::kTextures];
  GXSetNumTexGens(scene::kTextures);
  GXSetNumTevStages(scene::kTextures);
  for (int t = 0; t < scene::kTextures; ++t) {
    const auto attribute = static_cast<GXAttr>(GX_VA_TEX0 + t);
    const auto coordinate = static_cast<GXTexCoordID>(GX_TEXCOORD0 + t);
    const auto map = static_cast<GXTexMapID>(GX_TEXMAP0 + t);
    const auto stage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + t);
    GXSetVtxDesc(attribute, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, attribute, GX_TEX_ST, GX_F32, 0);
    GXSetTexCoordGen(coordinate, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + t), GX_IDENTITY);
    GXInitTexObj(&textures[t], TextureImage(t), scene::kTextureSide, scene::kTextureSide, GX_TF_RGBA8, GX_REPEAT,
                 GX_REPEAT, false);
    GXLoadTexObj(&textures[t], map);
    // Stage 0: texel x vertex colour; then the previous stage's result x texel.
    GXSetTevOrder(stage, coordinate, map, t == 0 ? GX_COLOR0A0 : GX_COLOR_NULL);
    GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, t == 0 ? GX_CC_RASC : GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, t == 0 ? GX_CA_RASA : GX_CA_APREV, GX_CA_ZERO);
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  }

  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(false, GX_ALWAYS, false);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, scene::kWidth, scene::kHeight);
  GXSetDispCopyDst(scene::kWidth, scene::kHeight);
}

void WriteFrame() {
  for (int q = 0; q < scene::kQuads; ++q) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; ++k) {
      const scene::Corner c = scene::QuadCorner(q, k);
      GXWriteF32(c.x);
      GXWriteF32(c.y);
      GXWriteU32(static_cast<uint32_t>(c.rgba[0]) << 24 | static_cast<uint32_t>(c.rgba[1]) << 16 |
                 static_cast<uint32_t>(c.rgba[2]) << 8 | c.rgba[3]);
      for (int t = 0; t < scene::kTextures; ++t) {
        GXWriteF32(c.st[t][0]);
        GXWriteF32(c.st[t][1]);
      }
    }
  }
  GXCopyDisp(ExternalFrameBuffer(), true);
}

// Kestrel's ns a shaded pixel in this run (wall and CPU), for the llvmpipe rows' ratios.
struct PixelCost {
  double ns = 0.0;
  double cpuNs = 0.0;
};
PixelCost g_oneThread;
PixelCost g_threads;

// Draws frames for the benchmark's iterations; the ns a shaded pixel.
PixelCost RunFrames(benchmark::State& state, uint32_t threads) {
  GXInit(Fifo(), kFifoBytes);
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  auto pipeline = std::make_unique<GpuPipeline>(*buffer, threads);
  if (threads == 1) kestrel::bench::PinToOneCore();  // the pixel workers exist now: pinned too
  SetCommandSink(pipeline.get());
  SetUpSceneState();
  WriteFrame();  // warm
  GXDrawDone();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = kestrel::bench::ProcessCpuSeconds();
  for (auto _ : state) {
    WriteFrame();
    GXDrawDone();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = kestrel::bench::ProcessCpuSeconds() - cpuStart;
  const double frames = static_cast<double>(state.iterations());
  const double pixels = frames * static_cast<double>(scene::kShadedPixelsPerFrame);
  state.counters["threads"] = pipeline->Threads();
  state.counters["ns_per_pixel"] = seconds * 1e9 / pixels;
  state.counters["cpu_ns_per_pixel"] = cpuSeconds * 1e9 / pixels;
  state.counters["refused"] = static_cast<double>(pipeline->PrimitivesRefused());
  state.SetItemsProcessed(static_cast<int64_t>(pixels));
  SetCommandSink(nullptr);
  pipeline.reset();
  kestrel::bench::UnpinAll();
  return {seconds * 1e9 / pixels, cpuSeconds * 1e9 / pixels};
}

void GxFill_Frame(benchmark::State& state) { g_oneThread = RunFrames(state, 1); }
BENCHMARK(GxFill_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

void GxFill_FrameThreads(benchmark::State& state) {
  g_threads = RunFrames(state, kestrel::host::GpuThreadCount(kestrel::host::HostOptions{}));
  if (g_threads.ns > 0.0) state.counters["speedup"] = g_oneThread.ns / g_threads.ns;
}
BENCHMARK(GxFill_FrameThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void Llvmpipe_Fill(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string why;
    double cpuMs = -1.0;
    const double ms = kestrel::bench::PeerMsPerFrame(KESTREL_LLVMPIPE_FILL " 30", threads, &why, &cpuMs);
    if (ms < 0.0) {
      state.SkipWithError(("llvmpipe " + why).c_str());
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    const double pixels = static_cast<double>(scene::kShadedPixelsPerFrame);
    const double llvmpipeNs = ms * 1e6 / pixels;
    const PixelCost& kestrel = threads == 1 ? g_oneThread : g_threads;
    state.counters["ns_per_pixel"] = llvmpipeNs;
    state.counters["kestrel_ns_per_pixel"] = kestrel.ns;
    // One thread against one thread, and the pixel workers against llvmpipe's default.
    if (kestrel.ns > 0.0) state.counters["ratio"] = kestrel.ns / llvmpipeNs;
    // With one thread each, CPU time is the work done whatever else the host runs: the
    // ratio that holds on a loaded machine.
    if (threads == 1 && cpuMs > 0.0 && kestrel.cpuNs > 0.0) {
      state.counters["cpu_ns_per_pixel"] = cpuMs * 1e6 / pixels;
      state.counters["kestrel_cpu_ns_per_pixel"] = kestrel.cpuNs;
      state.counters["cpu_ratio"] = kestrel.cpuNs / (cpuMs * 1e6 / pixels);
    }
  }
}
BENCHMARK(Llvmpipe_Fill)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
