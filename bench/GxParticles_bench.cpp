// Procedural particles at full load: the particle scene (bench/support/ParticleScene.h:
// 100 systems of 150 particles, each drawn in three trail copies, 45,000 textured,
// blended quads at 640 x 448) regenerated from the systems' seeds every frame, written
// as immediate quads into the command FIFO, decoded by the command processor, drawn by
// GpuPipeline and copied to an external frame buffer, a frame an iteration.
//
// GxParticles_Generate only regenerates (the CPU's share, no GPU). GxParticles_Frame/N
// draws the whole frame with N pixel threads (1 pinned to one core, and 8); its
// budget_share is the frame's time over the 16.68 ms of a 59.94 Hz frame.
// Llvmpipe_Particles/1 and /0 draw the same quads (the regenerated vertices, handed
// over as a file and uploaded every frame) through Mesa's llvmpipe
// (bench/peers/LlvmpipeParticles.cpp), with one thread and its default count. The
// figures are ns_per_particle (a frame's time over the 15,000 particles) and, on the
// llvmpipe rows, Kestrel's beside theirs and Kestrel's over llvmpipe's as `ratio`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/GpuBench.h"
#include "bench/support/ParticleScene.h"
#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/VOP.h"
#include "effects/CPSManager.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CDestructorQueue.h"

using namespace kestrel::gx;
namespace scene = kestrel::bench::particle_scene;

namespace {

constexpr uint32_t kFifoBytes = 1024 * 1024;
constexpr double kFrameBudgetMs = 1000.0 / double{kTicksPerSecond};
constexpr double kParticlesPerFrame = double{scene::kSystems} * scene::kParticlesPerSystem;

uint8_t* Fifo() { return kestrel::bench::ArenaScratch(0); }
uint8_t* TextureImage() { return kestrel::bench::ArenaScratch(2u << 20); }
uint8_t* ExternalFrameBuffer() { return kestrel::bench::ArenaScratch(4u << 20); }

// The systems, made once: one definition, 100 systems of it on the grid, aged past
// their particles' life so that each holds its full count.
struct Systems {
  CProcParticleDef def;
  std::vector<CParticleSystem*> systems;
  std::vector<CVector3> places;
};

Systems& TheSystems() {
  static Systems* made = [] {
    VOP_startmemory();
    CDestructorQueue::InitClass();
    auto* s = new Systems;
    CProcParticleDef& def = s->def;
    def.SetId(0x5A5A0001);
    def.SetRandomSeed(31);
    def.SetRenderType(2);
    def.SetEmitDelay(1);  // an emission every second tick
    def.SetEmitRate(1);   // one particle each
    // The walk covers a life of 150 emissions of 2 ticks: 150 particles regenerated a
    // copy, of which those past their (shorter, by 1.75) fading life send zero quads.
    def.SetPartLifetime(150.0f * 2.0f / kTicksPerSecond, 1.0f);
    def.SetPreRoll(true);
    def.SetAlpha(100, 128, 0);
    def.SetColorStart({120, 90, 60});
    def.SetColorEnd({60, 60, 70});
    def.SetVelMin(CVector3(-0.08f, 0.05f, -0.05f));
    def.SetVelMax(CVector3(0.08f, 0.15f, 0.05f));
    def.SetSizeMin(0.08f, 0.08f);
    def.SetSizeMax(0.14f, 0.14f);
    def.SetEndScaleX(2.0f);
    def.SetSpinMax(0.3f);
    def.SetTrailLength(scene::kTrailLength);
    def.SetTrailSpace(4.0f);
    for (int i = 0; i < scene::kSystems; ++i) {
      CParticleSystem* system = CParticleSystem::Create(def);
      if (system == nullptr) break;
      float place[3];
      scene::SystemPlace(i, place);
      s->systems.push_back(system);
      s->places.emplace_back(place[0], place[1], place[2]);
    }
    for (int tick = 0; tick < 2; ++tick) {
      CPSManager::Update(1.0f);
      for (CParticleSystem* system : s->systems) {
        system->BeginUpdate(1.0f);
        system->PostUpdate(1.0f);
      }
    }
    return s;
  }();
  return *made;
}

// The camera at the eye-space origin looking down -z, y up.
ParticleView EyeView() {
  ParticleView view;
  view.position = CVector3(0.0f, 0.0f, 0.0f);
  view.right = CVector3(1.0f, 0.0f, 0.0f);
  view.up = CVector3(0.0f, 1.0f, 0.0f);
  view.front = CVector3(0.0f, 0.0f, -1.0f);
  return view;
}

// The systems' local particles moved to their places (each system's transform is the
// identity: the sink adds the place, as the position matrix would).
class GxSink : public IParticleVertexSink {
 public:
  CVector3 place{0.0f, 0.0f, 0.0f};
  int64_t quads = 0;
  void BeginEvent(int vertexCount) override {
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(vertexCount));
    quads += vertexCount / 4;
  }
  void Write(const ParticleVertex& v) override {
    GXWriteF32(v.x + place.x);
    GXWriteF32(v.y + place.y);
    GXWriteF32(v.z + place.z);
    GXWriteU32(v.colour);
    GXWriteU8(v.s);
    GXWriteU8(v.t);
  }
};

class CountingSink : public IParticleVertexSink {
 public:
  int64_t quads = 0;
  void BeginEvent(int vertexCount) override { quads += vertexCount / 4; }
  void Write(const ParticleVertex&) override {}
};

float Cotangent() { return 1.0f / std::tan(scene::kHalfAngleDegrees * kestrel::core::kDegreesToRadians); }

// Eye space to clip space, the GPU's perspective form.
void Project(const CVector3& p, float clip[4]) {
  const float cot = Cotangent(), n = scene::kNear, f = scene::kFar;
  clip[0] = cot * scene::kHeight / scene::kWidth * p.x;
  clip[1] = cot * p.y;
  clip[2] = -n / (f - n) * p.z - f * n / (f - n);
  clip[3] = -p.z;
}

// Collects the frame's vertices in clip space for the peer.
class FileSink : public IParticleVertexSink {
 public:
  CVector3 place{0.0f, 0.0f, 0.0f};
  std::vector<scene::FileVertex> vertices;
  void BeginEvent(int) override {}
  void Write(const ParticleVertex& v) override {
    scene::FileVertex out{};
    Project(CVector3(v.x + place.x, v.y + place.y, v.z + place.z), out.clip);
    out.colour = v.colour;
    out.s = v.s;
    out.t = v.t;
    vertices.push_back(out);
  }
};

void PlaceTexture() {
  uint8_t* out = TextureImage();
  for (int ty = 0; ty < scene::kTextureSide; ty += 4) {
    for (int tx = 0; tx < scene::kTextureSide; tx += 4) {
      for (int i = 0; i < 16; ++i) {
        uint8_t rgba[4];
        scene::Texel(tx + i % 4, ty + i / 4, rgba);
        out[2 * i] = rgba[3];
        out[2 * i + 1] = rgba[0];
        out[32 + 2 * i] = rgba[1];
        out[32 + 2 * i + 1] = rgba[2];
      }
      out += 64;
    }
  }
}

// The particles' state: one stage of texture x vertex colour, the colour doubled,
// blended by source alpha, no depth test.
void SetUpSceneState() {
  GXSetViewport(0, 0, scene::kWidth, scene::kHeight, 0, 1);
  GXSetScissor(0, 0, scene::kWidth, scene::kHeight);
  const float cot = Cotangent(), n = scene::kNear, f = scene::kFar;
  const Mtx44 projection = {{cot * scene::kHeight / scene::kWidth, 0, 0, 0},
                            {0, cot, 0, 0},
                            {0, 0, -n / (f - n), -(f * n) / (f - n)},
                            {0, 0, -1, 0}};
  GXSetProjection(projection, GX_PERSPECTIVE);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U8, 7);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  PlaceTexture();
  static GXTexObj texture;
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXInitTexObj(&texture, TextureImage(), scene::kTextureSide, scene::kTextureSide, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP,
               false);
  GXLoadTexObj(&texture, GX_TEXMAP0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(false, GX_ALWAYS, false);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetCopyClear(GXColor{20, 24, 30, 255}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, scene::kWidth, scene::kHeight);
  GXSetDispCopyDst(scene::kWidth, scene::kHeight);
}

int64_t WriteFrame(const Systems& s, const ParticleView& view) {
  GxSink sink;
  for (size_t i = 0; i < s.systems.size(); ++i) {
    sink.place = s.places[i];
    s.systems[i]->Generate(view, sink);
  }
  GXCopyDisp(ExternalFrameBuffer(), true);
  return sink.quads;
}

// Kestrel's ns a particle in this run, for the llvmpipe rows.
double g_nsPerParticle[2] = {0.0, 0.0};  // 1 thread, 8 threads

void GxParticles_Generate(benchmark::State& state) {
  const Systems& s = TheSystems();
  const ParticleView view = EyeView();
  int64_t quads = 0;
  for (auto _ : state) {
    CountingSink sink;
    for (const CParticleSystem* system : s.systems) system->Generate(view, sink);
    quads = sink.quads;
    benchmark::DoNotOptimize(quads);
  }
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["ns_per_particle"] =
      benchmark::Counter(kParticlesPerFrame * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GxParticles_Generate)->Unit(benchmark::kMillisecond);

void GxParticles_Frame(benchmark::State& state) {
  const uint32_t threads = static_cast<uint32_t>(state.range(0));
  const Systems& s = TheSystems();
  const ParticleView view = EyeView();
  GXInit(Fifo(), kFifoBytes);
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  auto pipeline = std::make_unique<GpuPipeline>(*buffer, threads);
  if (threads == 1) kestrel::bench::PinToOneCore();
  SetCommandSink(pipeline.get());
  SetUpSceneState();
  int64_t quads = WriteFrame(s, view);  // warm
  GXDrawDone();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    quads = WriteFrame(s, view);
    GXDrawDone();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations());
  const double ms = seconds * 1000.0 / frames;
  state.counters["threads"] = pipeline->Threads();
  state.counters["quads"] = static_cast<double>(quads);
  state.counters["ms_per_frame"] = ms;
  state.counters["budget_share"] = ms / kFrameBudgetMs;
  state.counters["ns_per_particle"] = ms * 1e6 / kParticlesPerFrame;
  g_nsPerParticle[threads == 1 ? 0 : 1] = ms * 1e6 / kParticlesPerFrame;
  SetCommandSink(nullptr);
  pipeline.reset();
  kestrel::bench::UnpinAll();
}
BENCHMARK(GxParticles_Frame)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's vertices in clip space, written for the peer; the file's path.
std::string WriteVertexFile() {
  const Systems& s = TheSystems();
  FileSink sink;
  for (size_t i = 0; i < s.systems.size(); ++i) {
    sink.place = s.places[i];
    s.systems[i]->Generate(EyeView(), sink);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kestrel_particles_" + std::to_string(getpid()) + ".bin")).string();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  const uint32_t count = static_cast<uint32_t>(sink.vertices.size());
  const bool written = std::fwrite(&count, 4, 1, file) == 1 &&
                       std::fwrite(sink.vertices.data(), sizeof(scene::FileVertex), count, file) == count;
  std::fclose(file);
  if (!written) std::filesystem::remove(path);
  return written ? path : std::string{};
}

void Llvmpipe_Particles(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = WriteVertexFile();
  if (path.empty()) {
    state.SkipWithError("the vertex file could not be written");
    return;
  }
  for (auto _ : state) {
    std::string why;
    const double ms =
        kestrel::bench::PeerMsPerFrame(std::string(KESTREL_LLVMPIPE_PARTICLES " 30 ") + path, threads, &why);
    if (ms < 0.0) {
      state.SkipWithError(("llvmpipe " + why).c_str());
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    const double llvmpipeNs = ms * 1e6 / kParticlesPerFrame;
    const double kestrelNs = g_nsPerParticle[threads == 1 ? 0 : 1];
    state.counters["ms_per_frame"] = ms;
    state.counters["ns_per_particle"] = llvmpipeNs;
    state.counters["kestrel_ns_per_particle"] = kestrelNs;
    if (kestrelNs > 0.0) state.counters["ratio"] = kestrelNs / llvmpipeNs;
  }
  std::filesystem::remove(path);
}
BENCHMARK(Llvmpipe_Particles)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
