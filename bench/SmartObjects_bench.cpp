// A full pool of smart objects (500) on the demo level (level 2_1 of the demo disc the
// build makes): the level's own and as many of its explosive barrels as the pool has
// room for, in a grid in the level's open south, each with its key-framed body; 50 of
// them move a little every frame, the others rest. Against the 16.68 ms frame (one
// video retrace at 59.94 Hz), each iteration measures one frame's share:
//   BM_SmartObjectsPhysicsStep       the level's physics step by one tick with the
//                                    moving barrels' bodies following their nodes
//   BM_SmartObjectsUpdate            every instance's begin- and post-update (level of
//                                    detail and mesh, fader, queued collisions, body)
//   BM_SmartObjectsNavigationUpdate  the manager's navigation update (every area on
//                                    again, then each instance whose state blocks the
//                                    way switches off the areas under it)
// The frame_share counter gives the time as a share of the frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/physics/Physics.h"
#include "scene/CSimNodeFactory.h"
#include "tools/gfxview/LevelView.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "world/HavokBase.h"

namespace {

constexpr double kFrameMs = 1000.0 / kTicksPerSecond;
constexpr int kMoving = 50;

struct Objects {
  std::string error;
  std::vector<SmartObject::Instance*> barrels;
};

// The level draws through a software GPU of one pixel thread.
void UseSoftwareGpu() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static std::unique_ptr<kestrel::gx::GpuPipeline> pipeline;
  if (pipeline == nullptr) pipeline = std::make_unique<kestrel::gx::GpuPipeline>(buffer, 1);
  kestrel::gx::SetCommandSink(pipeline.get());
}

// The level begun and the pool filled with barrels, once.
Objects& TheObjects() {
  static Objects objects = [] {
    Objects made;
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    UseSoftwareGpu();
    std::string message;
    if (!gfxview::BeginLevel(&message)) {
      made.error = message;
      return made;
    }
    kestrel::bench::g_endProgram = VESK_restore;
    gfxview::RunLevelFrame();
    const uint32_t barrelId = ZQ::CRC32::CalcString("ExplosiveBarrel");
    ISimNodeConstructor* factory = CSimNodeFactory::FindConstructor(SmartObject::Factory::kTypeId);
    for (int i = 0; factory != nullptr; ++i) {
      auto* barrel = static_cast<SmartObject::Instance*>(factory->CreateSimNode(barrelId));
      if (barrel == nullptr) break;  // the pool is full
      barrel->Initialize(barrelId, nullptr, -1);
      barrel->SetPosition(CVector3(60.0f + 2.0f * static_cast<float>(i % 25), -60.0f + 2.0f * static_cast<float>(i / 25),
                                   0.0f));
      made.barrels.push_back(barrel);
    }
    if (made.barrels.size() < static_cast<size_t>(kMoving)) made.error = "the pool made too few barrels";
    return made;
  }();
  return objects;
}

// The moving barrels step a little east and back.
void MoveBarrels(Objects& objects, int frame) {
  const float step = (frame / 30) % 2 == 0 ? 0.02f : -0.02f;
  for (int i = 0; i < kMoving; ++i) {
    SmartObject::Instance* barrel = objects.barrels[static_cast<size_t>(i)];
    CVector3 at = barrel->GetPosition();
    at.x += step;
    barrel->SetPosition(at);
  }
}

bool Ready(benchmark::State& state) {
  Objects& objects = TheObjects();
  if (!objects.error.empty()) {
    state.SkipWithError(objects.error.c_str());
    return false;
  }
  std::vector<SmartObject::Instance*>* live = SmartObject::Manager::GetInstancesPtr();
  state.counters["objects"] = live != nullptr ? static_cast<double>(live->size()) : 0.0;
  state.counters["moving"] = kMoving;
  return true;
}

void ReportFrameShare(benchmark::State& state, double totalMs) {
  const double perIteration = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["frame_share"] = perIteration / kFrameMs;
}

double NowMs() { return kestrel::bench::ThreadCpuMilliseconds(); }

void BM_SmartObjectsPhysicsStep(benchmark::State& state) {
  if (!Ready(state)) return;
  if (Physics::g_phkWorld == 0) {
    state.SkipWithError("the demo level made no physics world");
    return;
  }
  Objects& objects = TheObjects();
  int frame = 0;
  double total = 0.0;
  for (auto _ : state) {
    const double start = NowMs();
    MoveBarrels(objects, frame++);
    kestrel::physics::StepDeltaTime(Physics::g_phkWorld, kSecondsPerTick);
    total += NowMs() - start;
  }
  ReportFrameShare(state, total);
}
BENCHMARK(BM_SmartObjectsPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_SmartObjectsUpdate(benchmark::State& state) {
  if (!Ready(state)) return;
  std::vector<SmartObject::Instance*>& live = *SmartObject::Manager::GetInstancesPtr();
  double total = 0.0;
  for (auto _ : state) {
    const double start = NowMs();
    for (SmartObject::Instance* instance : live) instance->BeginUpdate(1.0f);
    for (SmartObject::Instance* instance : live) instance->PostUpdate(1.0f);
    total += NowMs() - start;
  }
  ReportFrameShare(state, total);
}
BENCHMARK(BM_SmartObjectsUpdate)->Unit(benchmark::kMicrosecond);

void BM_SmartObjectsNavigationUpdate(benchmark::State& state) {
  if (!Ready(state)) return;
  double total = 0.0;
  for (auto _ : state) {
    const double start = NowMs();
    SmartObject::Manager::UpdateInstances();
    total += NowMs() - start;
  }
  ReportFrameShare(state, total);
}
BENCHMARK(BM_SmartObjectsNavigationUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
