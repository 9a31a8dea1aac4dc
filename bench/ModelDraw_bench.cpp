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

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/VOP.h"
#include "gfxlib/Model.h"
#include "gfxlib/Transform.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/vi/VI.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreenZQGL.h"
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

// One screen, camera, draw context and loaded model for the benchmarks.
struct Scene {
  Scene() {
    VOP_startmemory();
    VIInit();
    CScreen::m_VblanksToWait = 1;
    screen.SetCurrent();
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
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
    screen.Flip();
    screen.Wait();
  }

  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CCamera camera;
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

const bool g_methodBenchmarks = [] {
  for (const std::string& name : gfxview::SampleModelNames(Scene::kSamples)) {
    benchmark::RegisterBenchmark(("ModelDraw_Method/" + name).c_str(), ModelDraw_Method, name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
