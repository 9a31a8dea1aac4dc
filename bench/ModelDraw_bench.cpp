// Primitives per frame through model drawing and the render bins: the sample crate
// (a textured mesh of 36 vertices lit per vertex on the CPU) listed eight times in its
// primitive table, drawn 100 times a frame from 100 commands filed into a draw
// context's render bins under a perspective camera: 800 primitives and 9,600
// triangles a frame (the eight primitives of a crate lie on one another, so the
// software GPU fills each crate eight times), each frame shown through the screen.
//
// ModelDraw_Library runs the frames with no GPU behind the command processor: the
// time is the library's own (render bins, model drawing, draw programs, the render
// method's set-up and irradiance lighting, the FIFO) plus the screen's frame cycle.
// ModelDraw_WithRasteriser runs the same frames with the software GPU drawing them
// and waits for it each frame; the difference is the rasteriser's share.
//
// ModelDraw_Method/NAME runs the library-only frames over each of gfxview's sample
// crates (the crate drawn by one render method): primitives per second is that
// method's CPU cost through Model::Draw.
//
// ModelDraw_SkinVertices draws, with no GPU behind the command processor, a
// skinned strip of 1,000 lit vertices over three skinning slots 100 times a frame
// through the skinned character method's render entry: skinned vertices per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <new>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/support/BenchScreen.h"
#include "core/VOP.h"
#include "core/BigEndian.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Model.h"
#include "gfxlib/rendermethods/Qor3_Skin_LitTextureObjectFog.h"
#include "gfxlib/Transform.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CDrawContext.h"
#include "render/CViewport.h"
#include "tools/gfxview/SampleFiles.h"
#include "tools/gfxview/ViewerModel.h"

namespace {

constexpr int kInstances = 100;
constexpr int kPrimitivesPerModel = 8;
constexpr int kTrianglesPerPrimitive = 12;
void DrawInstance(CDrawContext*, uint32_t* arguments) {
  auto* model = kestrel::ToHost<ZQGL::Model>(arguments[0]);
  const int index = static_cast<int>(arguments[1]);
  ZQGL::Transform place;
  place.BuildIdentity();
  place.AppendScale(0.25f, 0.25f, 0.25f, 1.0f);
  place.AppendTranslate(-2.7f + 0.6f * static_cast<float>(index % 10), -1.8f + 0.4f * static_cast<float>(index / 10),
                        2.0f);
  model->Draw(place.GetMatrix(), 0);
}

// The screen, its camera, a draw context and the loaded model for the benchmarks.
struct Scene : benchsupport::BenchScreen {
  Scene() {
    camera.SetBasis(CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 1.0f, 0.0f}, CVector3{0.0f, 0.0f, 1.0f});
    camera.SetPosition(CVector3{0.0f, 0.0f, -5.0f});
    context = screen.NewDrawContext(camera, viewport);
    std::string error;
    if (!gfxview::WriteSampleFiles(kSamples, folder.string(), kPrimitivesPerModel, &error) ||
        !model.Load((folder / "crate.mdl").string(), (folder / "crate.gsh").string(), "crate", &error)) {
      std::fprintf(stderr, "bench model: %s\n", error.c_str());
    }
  }

  // The sample crate NAME, loaded on first use.
  gfxview::ViewerModel& Sample(const std::string& name) {
    std::unique_ptr<gfxview::ViewerModel>& sample = samples[name];
    if (sample != nullptr) return *sample;
    sample = std::make_unique<gfxview::ViewerModel>();
    std::string error;
    if (!gfxview::WriteSampleModel(kSamples, folder.string(), name, kPrimitivesPerModel, &error) ||
        !sample->Load((folder / (name + ".mdl")).string(), (folder / "crate.gsh").string(), "crate", &error)) {
      std::fprintf(stderr, "bench model %s: %s\n", name.c_str(), error.c_str());
    }
    return *sample;
  }

  void Frame() { Frame(model); }
  // One frame running a single command.
  void Frame(void (*execute)(CDrawContext*, uint32_t*), uint32_t argument) {
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    CDrawContext::DrawCommandElement* command = context->AllocateEmptyDrawCommand();
    command->execute = execute;
    command->sortKey1 = 0.0f;
    command->args[0] = argument;
    context->AddPreAllocatedCommand(static_cast<ERenderBins>(8), command);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
    Show();
  }
  void Frame(gfxview::ViewerModel& drawn) {
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    for (int index = 0; index < kInstances; ++index) {
      CDrawContext::DrawCommandElement* command = context->AllocateEmptyDrawCommand();
      command->execute = DrawInstance;
      command->sortKey1 = static_cast<float>(index);
      command->args[0] = kestrel::ToConsole(drawn.Get());
      command->args[1] = static_cast<uint32_t>(index);
      context->AddPreAllocatedCommand(static_cast<ERenderBins>(8), command);
    }
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
    Show();
  }

  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = nullptr;
  static constexpr const char* kSamples = KESTREL_SOURCE_DIR "/tools/gfxview/sample";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrel_modeldraw_bench";
  gfxview::ViewerModel model;
  std::map<std::string, std::unique_ptr<gfxview::ViewerModel>> samples;
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // lives for the program: the screen is never shut down here
  return *scene;
}

void Report(benchmark::State& state) {
  const double primitives = static_cast<double>(kInstances) * kPrimitivesPerModel;
  state.counters["primitives_per_frame"] = primitives;
  state.counters["primitives_per_s"] =
      benchmark::Counter(primitives * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles_per_frame"] = primitives * kTrianglesPerPrimitive;
}

void ModelDraw_Library(benchmark::State& state) {
  Scene& scene = TheScene();
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  for (auto _ : state) scene.Frame();
  kestrel::gx::CommandProcessorWaitIdle();
  Report(state);
}
BENCHMARK(ModelDraw_Library)->Unit(benchmark::kMillisecond)->UseRealTime();

void ModelDraw_WithRasteriser(benchmark::State& state) {
  Scene& scene = TheScene();
  static auto* frameBuffer = new kestrel::gx::EmbeddedFrameBuffer;
  static auto* pipeline = new kestrel::gx::GpuPipeline(*frameBuffer);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(pipeline);
  for (auto _ : state) {
    scene.Frame();
    kestrel::gx::CommandProcessorWaitIdle();
  }
  kestrel::gx::SetCommandSink(nullptr);
  Report(state);
}
BENCHMARK(ModelDraw_WithRasteriser)->Unit(benchmark::kMillisecond)->UseRealTime();

void ModelDraw_Method(benchmark::State& state, const std::string& name) {
  Scene& scene = TheScene();
  gfxview::ViewerModel& sample = scene.Sample(name);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  for (auto _ : state) scene.Frame(sample);
  kestrel::gx::CommandProcessorWaitIdle();
  Report(state);
}

// A skinned strip in console memory: own program (bind texture 0, the colour region,
// the display list), palette, weights of three slots, normals and slot indices.
struct SkinStrip {
  static constexpr uint32_t kVertices = 1000;
  SkinStrip() {
    const uint32_t listSize = (3 + 7 * kVertices + 31) / 32 * 32;
    list = Block(listSize);
    list[0] = 0x98;  // triangle strip, vertex format 0
    kestrel::StoreBE16(list + 1, kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
      uint8_t* at = list + 3 + 7 * v;
      at[0] = static_cast<uint8_t>(3 * (v * 3 / kVertices));
      for (int a = 0; a < 3; ++a) kestrel::StoreBE16(at + 1 + 2 * a, static_cast<uint16_t>(v));
    }
    uint8_t* program = Block(32);
    const uint8_t head[] = {0x04, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x07};
    std::memcpy(program, head, sizeof head);
    kestrel::StoreBE32(program + 8, kestrel::ToConsole(list));
    kestrel::StoreBE32(program + 12, listSize);
    primitive = reinterpret_cast<ZQGL::GeoPrim*>(Block(ZQGL::GeoPrim::SizeFor(18)));
    primitive->renderMethod = &rm_Qor3_Skin_LitTextureObjectFog;
    primitive->program = program;
    uint8_t* parameters = Block(16);
    kestrel::StoreBE32(parameters, kVertices);
    kestrel::StoreBE32(parameters + 4, kVertices);
    Set(0, parameters, 1);
    Set(1, Identities(80), 1);
    uint8_t* weights = Block(48);
    for (uint32_t s = 0; s < 3; ++s) kestrel::StoreBE32(weights + 16 * s, 0x3F800000u | s);
    Set(2, weights, 3);
    Set(3, Identities(1), 1);
    Set(4, Identities(1), 1);
    uint8_t* irradiance = Block(160);
    for (int c = 0; c < 3; ++c) kestrel::StoreBEFloat(irradiance + 4 * c, 0.5f);
    Set(5, irradiance, 1);
    uint8_t* alpha = Block(16);
    kestrel::StoreBEFloat(alpha + 12, 1.0f);
    Set(6, alpha, 1);
    Set(7, Block(6 * kVertices), kVertices);
    Set(8, Block(4 * kVertices), kVertices);
    state = ::new (Block(sizeof(ZQGL::GeoPrimState))) ZQGL::GeoPrimState;
    Set(10, state, 1);
    uint8_t* normals = Block(3 * kVertices);
    uint8_t* slots = Block(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
      normals[3 * v + 2] = 64;
      slots[v] = static_cast<uint8_t>(v * 3 / kVertices);
    }
    Set(11, normals, kVertices);
    Set(12, slots, kVertices);
    Set(13, Identities(10), 1);
    uint8_t* index = Block(4);
    Set(16, index, 1);
    Set(17, Block(16), 1);
  }
  static uint8_t* Block(uint32_t bytes) {
    auto* block = static_cast<uint8_t*>(VOP_allocalign("SkinStrip", static_cast<int32_t>(bytes), 32, 0x400));
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
  }
  static uint8_t* Identities(int count) {
    uint8_t* block = Block(64 * static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i)
      for (int d = 0; d < 4; ++d) kestrel::StoreBEFloat(block + 64 * i + 20 * d, 1.0f);
    return block;
  }
  void Set(int field, void* data, uint32_t count) {
    primitive->fields[field].data = static_cast<uint8_t*>(data);
    primitive->fields[field].count = count;
  }
  uint8_t* list = nullptr;
  ZQGL::GeoPrim* primitive = nullptr;
  ZQGL::GeoPrimState* state = nullptr;
};

void DrawSkinStrip(CDrawContext*, uint32_t* arguments) {
  auto* strip = kestrel::ToHost<ZQGL::GeoPrim>(arguments[0]);
  ZQGL::GeoPrim::gLastIdentifier = nullptr;
  ZQGL::GeoPrim::gLastCompBlockIdx = -1;
  for (int i = 0; i < kInstances; ++i) RenderQor3_Skin_LitTextureObjectFog(strip);
}

void ModelDraw_SkinVertices(benchmark::State& state) {
  Scene& scene = TheScene();
  static SkinStrip* strip = new SkinStrip;  // console memory kept for the program
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  for (auto _ : state) scene.Frame(DrawSkinStrip, kestrel::ToConsole(strip->primitive));
  kestrel::gx::CommandProcessorWaitIdle();
  const double vertices = static_cast<double>(kInstances) * SkinStrip::kVertices;
  state.counters["vertices_per_s"] =
      benchmark::Counter(vertices * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ModelDraw_SkinVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool g_methodBenchmarks = [] {
  for (const std::string& name : gfxview::SampleModelNames(Scene::kSamples)) {
    benchmark::RegisterBenchmark(("ModelDraw_Method/" + name).c_str(), ModelDraw_Method, name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
