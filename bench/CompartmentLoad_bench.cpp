// Compartment load time per compartment, in milliseconds and MB/s:
// - BM_CompartmentRestoreAndLink: restoring an image in place, linking its model
//   module and preparing its partition tree (a fresh copy of the image each time, the
//   copy not timed);
// - BM_CompartmentStream: the world object streaming nine detail cells from the level
//   archive on a disc folder, through the disc reader (read, restore, link), and
//   releasing them again;
// - BM_StreamWhileMoving: the first avatar walking across a 9 x 3 grid and back, half a
//   unit a frame on 10-unit cells, one world update and one rendered frame each (the
//   time is the world updates' alone): the frames in which a compartment load
//   completes and the worst frame time.
// Each image (about 230 KB) holds one model module with 400 named blocks and 8,000
// relocated words, and a partition tree of 127 nodes whose 64 leaves hold 8 geometry
// records each. Collision files belong to base compartments only; cells have none.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/VOP.h"
#include "fuzz/support/ModelLinking.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ZQGLLoader.h"
#include "platform/dvd/DVD.h"
#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/PackedArchiveWriter.h"
#include "scene/CScene.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"

namespace {

constexpr int kNamedBlocks = 400;
constexpr int kRelocations = 8000;
constexpr int kTreeDepth = 6;  // 2^7 - 1 nodes
constexpr int kRecordsPerLeaf = 8;

// A model record, then 400 named blocks of 256 bytes and the relocated words that
// point at them.
std::vector<uint8_t> ModelModule() {
  std::string text = "section .data\nmodel m sphere=0,0,0,1\n";
  for (int i = 0; i < kNamedBlocks; ++i) text += "symbol - n" + std::to_string(i) + "\nfill 256 0\n";
  for (int i = 0; i < kRelocations; ++i) text += "reloc R_MIPS_32 n" + std::to_string((i * 7919) % kNamedBlocks) + "\n";
  kestrel::tools::ModelSource model;
  std::string error;
  if (!kestrel::tools::ParseModelSource(text, model, error)) return {};
  return kestrel::tools::WriteModelFile(model);
}

void Tree(std::string& source, int depth, int& leaf) {
  if (depth == 0) {
    source += "leaf 0 0 0 1 1 1\n";
    for (int r = 0; r < kRecordsPerLeaf; ++r)
      source += "geometry 0 " + std::to_string(leaf * kRecordsPerLeaf + r) + " 1\n";
    ++leaf;
    return;
  }
  source += "branch 0 0 0 2 2 2\n";
  Tree(source, depth - 1, leaf);
  Tree(source, depth - 1, leaf);
}

std::vector<uint8_t> CompartmentImage() {
  std::string source = "model m\nprimer 0 " + std::to_string((1 << kTreeDepth) * kRecordsPerLeaf) + " 0\n";
  int leaf = 0;
  Tree(source, kTreeDepth, leaf);
  const std::vector<uint8_t> module = ModelModule();
  const kestrel::tools::CompartmentFileLoader load = [&](const std::string&, bool, std::vector<uint8_t>& bytes,
                                                         std::string&) {
    bytes = module;
    return true;
  };
  kestrel::tools::CompartmentSource parsed;
  std::vector<uint8_t> image;
  std::string error;
  if (!kestrel::tools::ParseCompartmentSource(source, load, parsed, error) ||
      !kestrel::tools::WriteCompartmentImage(parsed, image, error))
    return {};
  return image;
}

void BM_CompartmentRestoreAndLink(benchmark::State& state) {
  kestrel::fuzz::StartModelLinking();
  const std::vector<uint8_t> image = CompartmentImage();
  auto* block = static_cast<uint8_t*>(VOP_alloc("bench compartment", static_cast<int32_t>(image.size()), 0));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(block, image.data(), image.size());
    state.ResumeTiming();
    CCompartment compartment;
    const bool bound = compartment.InitVisual(reinterpret_cast<CPTHeader*>(block), static_cast<uint32_t>(image.size()),
                                              nullptr, "bench.cpt");
    benchmark::DoNotOptimize(bound);
    compartment.DeInit();
    ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
  state.counters["time_per_compartment"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["image_bytes"] = static_cast<double>(image.size());
  VOP_free(block);
}
BENCHMARK(BM_CompartmentRestoreAndLink)->Unit(benchmark::kMillisecond);

// A disc folder holding one level whose archive has a grid of cells.
class BenchLevel {
 public:
  explicit BenchLevel(int across = 3, int down = 3) {
    char pattern[] = "/tmp/kestrel-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_root = made != nullptr ? made : "/tmp/kestrel-bench-failed";
    kestrel::tools::CompStreamDataSource table;
    table.cellSize = 10.0f;
    table.cellsAcross = across;
    table.cellsDown = down;
    const std::vector<uint8_t> image = CompartmentImage();
    m_imageBytes = image.size();
    std::vector<kestrel::tools::PackedArchiveMember> members;
    for (int i = 0; i < across * down; ++i) {
      const std::string name = "cell_" + std::to_string(i) + ".cpt";
      table.cells.push_back({name, ""});
      members.push_back({name, kestrel::tools::RezStorage::kPlain, image});
    }
    const std::string xml = kestrel::tools::WriteCompStreamData(table);
    members.push_back({"comp_stream_data.xml", kestrel::tools::RezStorage::kPlain,
                       std::vector<uint8_t>(xml.begin(), xml.end())});
    std::vector<uint8_t> archive;
    std::string error;
    kestrel::tools::BuildPackedArchive({{1, members}}, &archive, &error);
    std::filesystem::create_directories(m_root / "data/9/9_1");
    std::ofstream(m_root / "data/9/9_1/asyncstr.rez", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    DVDSetDiscFolderForTest(m_root.c_str());
    if (!FILESYS_isinitialised()) {
      FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
      FILESYS_init(0, 1500, 0);
    }
    kestrel::core::g_services.currentLevelDataPath = []() -> const char* { return "data\\9\\9_1"; };
  }
  ~BenchLevel() {
    StreamManager::Shutdown();
    kestrel::core::g_services.currentLevelDataPath = nullptr;
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  size_t ImageBytes() const { return m_imageBytes; }

 private:
  std::filesystem::path m_root;
  size_t m_imageBytes = 0;
};

void BM_CompartmentStream(benchmark::State& state) {
  kestrel::fuzz::StartModelLinking();
  BenchLevel level;
  CWorldObject* world = new CWorldObject;
  g_pWorld = world;
  for (auto _ : state) {
    world->AcquireCompartmentsAsync(6, CVector3(15.0f, 15.0f, 0.0f));
    WaitForCompartmentsToLoad();
    if (world->GetDetailCompartments().size() != 9) {
      state.SkipWithError("the nine cells did not load");
      break;
    }
    world->ReleaseCompartmentsSync(CWorldObject::kReleaseDetail);
    ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  }
  const double compartments = 9.0 * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(compartments * static_cast<double>(level.ImageBytes())));
  state.counters["time_per_compartment"] =
      benchmark::Counter(compartments, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  delete world;
  g_pWorld = nullptr;
}
// Loads complete on the disc reader: the figures are wall-clock time.
BENCHMARK(BM_CompartmentStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

class Walker : public SceneNode {};

void BM_StreamWhileMoving(benchmark::State& state) {
  kestrel::fuzz::StartModelLinking();
  BenchLevel level(9, 3);
  Walker walker;
  CScene::g_scene.AddAvatar(&walker);
  CWorldObject* world = new CWorldObject;
  g_pWorld = world;
  double worst = 0.0;
  int64_t loadFrames = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int step = 0; step < 2 * 160; ++step) {
      const float x = 5.0f + 0.5f * static_cast<float>(step < 160 ? step : 320 - step);
      walker.SetPosition(CVector3(x, 15.0f, 0.0f));
      const size_t held = world->GetDetailCompartments().size();
      const auto start = std::chrono::steady_clock::now();
      world->BeginUpdate(1.0f);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, ms);
      if (world->GetDetailCompartments().size() > held) ++loadFrames;
      ++frames;
      ++ZQGL::RenderContext::gCurrentFrameNumber;
      ORVO::ZQGLLoader::ReleaseDynamicLoaders();
      // The rest of the frame: the disc reader works meanwhile.
      state.PauseTiming();
      THREAD_yield(1);
      state.ResumeTiming();
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["frames_with_a_load"] =
      benchmark::Counter(static_cast<double>(loadFrames), benchmark::Counter::kAvgIterations);
  state.counters["worst_frame_ms"] = worst;
  delete world;
  g_pWorld = nullptr;
  CScene::g_scene.Shutdown();
}
// Per iteration: one walk there and back (320 frames), each frame followed by a
// millisecond for the disc reader, not timed.
BENCHMARK(BM_StreamWhileMoving)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
