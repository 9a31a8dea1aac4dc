// A whole frame of Kestrel's GPU: 20,000 lit, textured triangles (100 strips of 200
// over a 640 x 448 screen, perspective projection, one point light, a 64 x 64 RGBA8
// texture repeated, two TEV stages, depth test on) written through the GX calls,
// decoded by the command processor and drawn by GpuPipeline, then copied to an
// external frame buffer with clear.
//
// GxScene_Frame runs everything pinned to one core (the GX writer, the command
// processor and the drawing share it); GxScene_FrameThreads draws with the pixel
// workers (--gpu-threads' default: the machine's cores up to 8) on every core.
// Llvmpipe_Frame/1 and /0 draw the same kind of scene through Mesa's llvmpipe with one
// thread and with its default count (bench/peers/LlvmpipeScene.cpp, run as a child
// program; reported as unavailable when Mesa is not installed) and give Kestrel's
// time over llvmpipe's as `ratio`. GxScene_DisplayCopy and GxScene_PngWrite time the
// display copy (pass-through and deflicker filters) and writing a presented frame.
//
// Both give cpu_ms, the CPU time of all threads a frame (spinning waits included):
// against the frame time it shows how much of the threaded frame is work and how much
// is waiting for cores on a loaded host.
// GxScene_Frame also gives GpuPipeline's own split of the frame: settings (register
// state to every stage), vertices (load and transform) and draw (rasterise, texture,
// TEV, pixel engine). GxScene_Rasterise and GxScene_VertexLoadTransform drive those
// stages alone on the same data, so rasterising can be told apart from texture + TEV
// + pixel engine. Bytes processed count 4 bytes per pixel of the 640 x 448 frame.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/GpuBench.h"
#include "core/MathFun.h"
#include "platform/arena/ByteSwap.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/host/HostOptions.h"
#include "platform/vi/FramePresenter.h"

using namespace kestrel::gx;
using kestrel::bench::PeerMsPerFrame;
using kestrel::bench::PinToOneCore;
using kestrel::bench::ProcessCpuSeconds;
using kestrel::bench::UnpinAll;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 448;
constexpr uint32_t kColumns = 100, kRows = 100;  // cells; two triangles each
constexpr uint32_t kFifoBytes = 256 * 1024;
constexpr uint32_t kVertexBytes = 36;  // position, normal (f32 x 3 each), RGBA8, s t (f32)

// Scratch console memory: FIFO, texture, XFB.
uint8_t* Fifo() { return kestrel::bench::ArenaScratch(0); }
uint8_t* TextureImage() { return kestrel::bench::ArenaScratch(1u << 20); }
uint8_t* ExternalFrameBuffer() { return kestrel::bench::ArenaScratch(2u << 20); }

struct SceneVertex {
  float position[3];
  float normal[3];
  uint32_t rgba;
  float st[2];
};

// The plane z = -2 filling a 60-degree vertical field of view; strip r holds the
// top and bottom corners of cell row r, column by column.
std::vector<std::vector<SceneVertex>> SceneStrips() {
  const float halfHeight = 2.0f * std::tan(kestrel::core::DegreesToRadians(30.0f));
  const float halfWidth = halfHeight * kWidth / kHeight;
  std::vector<std::vector<SceneVertex>> strips(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    for (uint32_t c = 0; c <= kColumns; ++c) {
      for (uint32_t k = 0; k < 2; ++k) {
        const float u = static_cast<float>(c) / kColumns, v = static_cast<float>(r + k) / kRows;
        SceneVertex vertex{};
        vertex.position[0] = (2 * u - 1) * halfWidth;
        vertex.position[1] = (1 - 2 * v) * halfHeight;
        vertex.position[2] = -2.0f - 0.5f * u;  // leaning away to the right
        vertex.normal[2] = 1.0f;
        vertex.rgba = (static_cast<uint32_t>(255 * u) << 24) | (static_cast<uint32_t>(255 * v) << 16) |
                      0x80FFu;
        vertex.st[0] = 8 * u;
        vertex.st[1] = 8 * v;
        strips[r].push_back(vertex);
      }
    }
  }
  return strips;
}

void PlaceTexture() {
  // 64 x 64 RGBA8 in 4x4 tiles (A R pairs, then G B pairs): a checker of two colours
  // with a gradient, so that filtering has work to do.
  uint8_t* out = TextureImage();
  for (uint32_t ty = 0; ty < 64; ty += 4) {
    for (uint32_t tx = 0; tx < 64; tx += 4) {
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = tx + i % 4, y = ty + i / 4;
        const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
        out[2 * i] = 255;
        out[2 * i + 1] = static_cast<uint8_t>(dark ? 40 + 2 * x : 200);
        out[32 + 2 * i] = static_cast<uint8_t>(dark ? 60 : 180 + y);
        out[32 + 2 * i + 1] = static_cast<uint8_t>(dark ? 2 * y : 90);
      }
      out += 64;
    }
  }
}

void SetUpSceneState() {
  GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
  GXSetScissor(0, 0, kWidth, kHeight);
  const float n = 0.1f, f = 100.0f;
  const float cot = 1.0f / std::tan(kestrel::core::DegreesToRadians(30.0f));
  const Mtx44 projection = {{cot * kHeight / kWidth, 0, 0, 0},
                            {0, cot, 0, 0},
                            {0, 0, -n / (f - n), -(f * n) / (f - n)},
                            {0, 0, -1, 0}};
  GXSetProjection(projection, GX_PERSPECTIVE);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXLoadNrmMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);

  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

  // One point light in front of the plane; ambient from the register, material
  // from the vertex.
  GXLightObj light;
  GXInitLightColor(&light, GXColor{255, 240, 220, 255});
  GXInitLightPos(&light, 0.5f, 0.3f, -0.5f);
  GXInitLightDir(&light, 0, 0, -1);
  GXInitLightSpot(&light, 0, GX_SP_OFF);
  GXInitLightDistAttn(&light, 0, 0, GX_DA_OFF);
  GXLoadLightObjImm(&light, GX_LIGHT0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 48, 255});

  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  PlaceTexture();
  static GXTexObj texture;
  GXInitTexObj(&texture, TextureImage(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, false);
  GXLoadTexObj(&texture, GX_TEXMAP0);

  // Stage 0: texel x lit colour. Stage 1: three quarters of that plus a quarter of a
  // konst tint.
  GXSetNumTevStages(2);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  const auto stage1 = static_cast<GXTevStageID>(GX_TEVSTAGE0 + 1);
  GXSetTevOrder(stage1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevKColor(GX_KCOLOR0, GXColor{255, 128, 64, 255});
  GXSetTevKColorSel(stage1, GX_TEV_KCSEL_K0);
  GXSetTevColorIn(stage1, GX_CC_CPREV, GX_CC_KONST, GX_CC_C1, GX_CC_ZERO);
  GXSetTevColor(GX_TEVREG1, GXColor{64, 64, 64, 255});
  GXSetTevAlphaIn(stage1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  GXSetTevColorOp(stage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(stage1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);

  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(true, GX_LEQUAL, true);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, kWidth, kHeight);
  GXSetDispCopyDst(kWidth, kHeight);
}

void WriteFrame(const std::vector<std::vector<SceneVertex>>& strips) {
  for (const std::vector<SceneVertex>& strip : strips) {
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, static_cast<uint16_t>(strip.size()));
    for (const SceneVertex& v : strip) {
      GXWriteF32(v.position[0]);
      GXWriteF32(v.position[1]);
      GXWriteF32(v.position[2]);
      GXWriteF32(v.normal[0]);
      GXWriteF32(v.normal[1]);
      GXWriteF32(v.normal[2]);
      GXWriteU32(v.rgba);
      GXWriteF32(v.st[0]);
      GXWriteF32(v.st[1]);
    }
  }
  GXCopyDisp(ExternalFrameBuffer(), true);
}

// Kestrel's frame times of this run, for the ratios the llvmpipe figures give.
double g_oneThreadMs = 0.0;
double g_threadsMs = 0.0;

// The scene's state as the command processor decoded it.
std::unique_ptr<RegisterState> DecodedSceneState() {
  GXInit(Fifo(), kFifoBytes);
  SetUpSceneState();
  GXDrawDone();
  return std::make_unique<RegisterState>(Registers());
}

// Vertex bytes as the FIFO carries them (big-endian), per strip.
std::vector<std::vector<uint8_t>> StripBytes(const std::vector<std::vector<SceneVertex>>& strips) {
  std::vector<std::vector<uint8_t>> out;
  for (const std::vector<SceneVertex>& strip : strips) {
    std::vector<uint8_t> bytes(strip.size() * kVertexBytes);
    uint8_t* p = bytes.data();
    for (const SceneVertex& v : strip) {
      const float floats[] = {v.position[0], v.position[1], v.position[2], v.normal[0],
                              v.normal[1],   v.normal[2]};
      for (float f : floats) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        kestrel::StoreBE32(p, u);
        p += 4;
      }
      kestrel::StoreBE32(p, v.rgba);
      p += 4;
      for (float f : v.st) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        kestrel::StoreBE32(p, u);
        p += 4;
      }
    }
    out.push_back(std::move(bytes));
  }
  return out;
}

// Draws frames for the benchmark's iterations; the milliseconds a frame.
double RunFrames(benchmark::State& state, uint32_t threads) {
  const auto strips = SceneStrips();
  GXInit(Fifo(), kFifoBytes);
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  auto pipeline = std::make_unique<GpuPipeline>(*buffer, threads);
  if (threads == 1) PinToOneCore();  // the pixel workers' threads exist now: pinned too
  SetCommandSink(pipeline.get());
  SetUpSceneState();
  WriteFrame(strips);  // warm
  GXDrawDone();
  pipeline->ResetTimes();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
  double writeSeconds = 0.0;  // the writer's part of each frame, on this thread
  for (auto _ : state) {
    const auto writeStart = std::chrono::steady_clock::now();
    WriteFrame(strips);
    writeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
    GXDrawDone();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
  const GpuPipeline::StageTimes times = pipeline->Times();
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["threads"] = pipeline->Threads();
  state.counters["write_ms"] = writeSeconds * 1000.0 / frames;
  state.counters["cpu_ms"] = cpuSeconds * 1000.0 / frames;
  state.counters["settings_ms"] = static_cast<double>(times.settingsNs) / 1e6 / frames;
  state.counters["vertices_ms"] = static_cast<double>(times.verticesNs) / 1e6 / frames;
  state.counters["draw_ms"] = static_cast<double>(times.drawNs) / 1e6 / frames;
  state.counters["refused"] = static_cast<double>(pipeline->PrimitivesRefused());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
  SetCommandSink(nullptr);
  pipeline.reset();
  UnpinAll();
  return frames > 0 ? seconds * 1000.0 / frames : 0.0;
}

void GxScene_Frame(benchmark::State& state) { g_oneThreadMs = RunFrames(state, 1); }
BENCHMARK(GxScene_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

void GxScene_FrameThreads(benchmark::State& state) {
  g_threadsMs = RunFrames(state, kestrel::host::GpuThreadCount(kestrel::host::HostOptions{}));
  if (g_threadsMs > 0.0) state.counters["speedup"] = g_oneThreadMs / g_threadsMs;
}
BENCHMARK(GxScene_FrameThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void Llvmpipe_Frame(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string why;
    const double ms = PeerMsPerFrame(KESTREL_LLVMPIPE_SCENE " 60", threads, &why);
    if (ms < 0.0) {
      state.SkipWithError(("llvmpipe " + why).c_str());
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    const double kestrel = threads == 1 ? g_oneThreadMs : g_threadsMs;
    state.counters["llvmpipe_ms"] = ms;
    state.counters["kestrel_ms"] = kestrel;
    // Kestrel's frame time over llvmpipe's: one thread against one thread, and the
    // pixel workers against llvmpipe's default.
    if (kestrel > 0.0) state.counters["ratio"] = kestrel / ms;
  }
}
BENCHMARK(Llvmpipe_Frame)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A frame buffer holding a picture (the scene's colours) for the copy and the writer.
void FillFrameBuffer(EmbeddedFrameBuffer& buffer) {
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
      buffer.WriteColor(x, y, Color8{static_cast<uint8_t>(x * 255 / kWidth), static_cast<uint8_t>(dark ? 60 : 200),
                                     static_cast<uint8_t>(y * 255 / kHeight), 255},
                        true, true);
    }
  }
}

// The display copy of a 640 x 448 frame with its clear: Arg 0 the pass-through
// filter, Arg 1 the interlaced modes' deflicker filter.
void GxScene_DisplayCopy(benchmark::State& state) {
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  FillFrameBuffer(*buffer);
  EfbCopy copy(*buffer);
  const uint8_t deflicker[kCopyFilterTaps] = {8, 8, 10, 12, 10, 8, 8};
  copy.SetCopyFilter(false, nullptr, state.range(0) != 0, deflicker);
  copy.SetDisplayCopySource(0, 0, kWidth, kHeight);
  copy.SetDisplayCopyDestination(kWidth, kHeight);
  copy.SetCopyClear(Color8{0, 0, 0, 255}, kMaxDepth);
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ExternalFrameBuffer()));
  for (auto _ : state) {
    copy.CopyDisplay(address, true);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(GxScene_DisplayCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The filled frame buffer's display copy, as a retrace presents it, in the external
// frame buffer.
void CopyFilledFrameToExternalFrameBuffer() {
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  FillFrameBuffer(*buffer);
  EfbCopy copy(*buffer);
  copy.SetDisplayCopySource(0, 0, kWidth, kHeight);
  copy.SetDisplayCopyDestination(kWidth, kHeight);
  copy.CopyDisplay(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ExternalFrameBuffer())), false);
}

// A presented frame (640 x 448) written as PNG, as --dump-frames writes it.
void GxScene_PngWrite(benchmark::State& state) {
  CopyFilledFrameToExternalFrameBuffer();
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  kestrel::vi::XfbToRgb(ExternalFrameBuffer(), kWidth, kHeight, rgb.data());
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/kestrel_bench_frame_" + std::to_string(getpid()) + ".png";
  std::string error;
  for (auto _ : state) {
    if (!kestrel::vi::WriteRgbPng(path, rgb.data(), kWidth, kHeight, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(GxScene_PngWrite)->Unit(benchmark::kMillisecond);

// The presented frame's conversion from Y Cb Y Cr to RGB, which the presenter thread
// does before writing or showing it.
void GxScene_PresentedFrameToRgb(benchmark::State& state) {
  CopyFilledFrameToExternalFrameBuffer();
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  for (auto _ : state) {
    kestrel::vi::XfbToRgb(ExternalFrameBuffer(), kWidth, kHeight, rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(GxScene_PresentedFrameToRgb)->Unit(benchmark::kMillisecond);

void GxScene_VertexLoadTransform(benchmark::State& state) {
  const auto regs = DecodedSceneState();
  const auto bytes = StripBytes(SceneStrips());
  auto loader = std::make_unique<VertexLoader>();
  auto transform = std::make_unique<TransformUnit>();
  loader->LoadFromRegisters(*regs);
  transform->LoadFromRegisters(*regs);
  std::vector<HostVertex> host(2 * (kColumns + 1));
  std::vector<ClipVertex> clip(host.size());
  double checksum = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& strip : bytes) {
      const uint32_t count = static_cast<uint32_t>(strip.size() / kVertexBytes);
      loader->LoadVertices(0, strip.data(), strip.size(), count, host.data());
      transform->TransformVertices(host.data(), count, clip.data());
      checksum += clip[0].position[0] + clip[0].colors[0].r;
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * host.size());
}
BENCHMARK(GxScene_VertexLoadTransform)->Unit(benchmark::kMillisecond);

class CountingSink final : public FragmentSink {
 public:
  void DrawFragment(const Fragment& f) override {
    ++fragments;
    checksum += f.depth + f.colors[0].r;
  }
  uint64_t fragments = 0;
  uint64_t checksum = 0;
};

void GxScene_Rasterise(benchmark::State& state) {
  const auto regs = DecodedSceneState();
  const auto bytes = StripBytes(SceneStrips());
  VertexLoader loader;
  auto transform = std::make_unique<TransformUnit>();
  loader.LoadFromRegisters(*regs);
  transform->LoadFromRegisters(*regs);
  std::vector<std::vector<ClipVertex>> strips;
  for (const std::vector<uint8_t>& strip : bytes) {
    const uint32_t count = static_cast<uint32_t>(strip.size() / kVertexBytes);
    std::vector<HostVertex> host(count);
    std::vector<ClipVertex> clip(count);
    loader.LoadVertices(0, strip.data(), strip.size(), count, host.data());
    for (uint32_t i = 0; i < count; ++i) transform->TransformVertex(host[i], clip[i]);
    strips.push_back(std::move(clip));
  }
  CountingSink sink;
  Rasteriser raster(sink);
  raster.SetViewport(Viewport{0, 0, kWidth, kHeight, 0, 1});
  raster.SetScissor(Scissor{0, 0, kWidth, kHeight});
  raster.SetInterpolatedCounts(1, 1);
  PrimitiveAssembler assembler(raster);
  for (auto _ : state) {
    for (const std::vector<ClipVertex>& strip : strips) {
      assembler.Draw(PrimitiveType::TRIANGLESTRIP, strip.data(), static_cast<uint32_t>(strip.size()));
    }
  }
  benchmark::DoNotOptimize(sink.checksum);
  state.counters["fragments/frame"] =
      static_cast<double>(sink.fragments) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(sink.fragments * 4));
}
BENCHMARK(GxScene_Rasterise)->Unit(benchmark::kMillisecond);

}  // namespace
