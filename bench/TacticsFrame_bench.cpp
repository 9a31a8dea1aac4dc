// The AI of a level's soldiers with their tactics, as the game's frame runs it:
// BM_TacticsFrame begins level 2_1 of the demo disc (the game started on the disc, the
// level loaded, the player standing at the level's start) and makes more of the level's
// own Axis soldiers from its records until 30 Axis soldiers stand in it, spread a few
// units apart around their records' places: guards (fixed fire, close combat, cover,
// the path finder), grenadiers (cover, the path finder), skirmishers (hot spots,
// grenade reactions), gunners (the mounted gun), squad members walking to their
// squad's objective and the patrolling rifleman, all with the level's archetypes and
// tactics lists. Each iteration is one frame of the game's frame loop (update, draw,
// the wait for the screen); what is measured is the AI's part of the scene's update,
// from the global AI's step through every node's AI update (the agents' targeting with
// their sight rays, tactics, action queues and walks) to the physics step after it.
// Counters: the CPU time of that part per frame, its share of the 16.68 ms frame, the
// Axis soldiers alive, those walking (who moved over the frame), and
// the host heap allocations (malloc calls) the AI's part makes: any fails the
// benchmark. A sanitizer build keeps the sanitizer's malloc (and counts nothing).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "bench/support/BenchMain.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/GameTicks.h"
#include "core/ResourceManager.h"
#include "core/Vesk.h"
#include "objects/CSoldierObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/SoldierObjectFactory.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scene/SceneSteps.h"
#include "tools/gfxview/LevelView.h"

// Only the main thread's calls count: the GPU's threads draw meanwhile.
namespace {
thread_local bool g_countAllocations = false;
int64_t g_allocations = 0;
}  // namespace
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* __libc_malloc(size_t size);
// Each counted call passes here: a debugger's breakpoint on it shows who called.
__attribute__((noinline)) void BenchHeapCall() { asm volatile(""); }
extern "C" void* malloc(size_t size) {
  if (g_countAllocations) {
    ++g_allocations;
    BenchHeapCall();
  }
  return __libc_malloc(size);
}
#endif

namespace {

using kestrel::bench::ThreadCpuMilliseconds;

constexpr int kAxisSoldiers = 30;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;
// Frames run before measuring: the soldiers settle into their tactics.
constexpr int kSettleFrames = 120;
// The level's Axis soldiers made again (their records' names), in turn, until the level
// holds 30; each copy stands a few units from its record's place.
const char* const kRecords[] = {"CrateGrenadier", "Skirmisher1", "Gunner1",        "Skirmisher2",
                                "Walker",         "SideRifleman", "NorthRifleman", "MarkedRifleman"};

// The AI's part of the scene's update, timed between the global AI's step and the
// physics step that follows the agents' updates (kestrel::scene::Steps).
struct AISpan {
  void (*globalAI)(float) = nullptr;
  void (*physics)(float) = nullptr;
  bool measuring = false;
  bool inside = false;
  double start = 0.0;
  double milliseconds = 0.0;
};
AISpan g_span;

void TimedGlobalAI(float dt) {
  g_span.inside = true;
  g_span.start = ThreadCpuMilliseconds();
  g_countAllocations = g_span.measuring;
  g_span.globalAI(dt);
}

void TimedPhysics(float seconds) {
  if (g_span.inside) {
    g_countAllocations = false;
    g_span.inside = false;
    if (g_span.measuring) g_span.milliseconds += ThreadCpuMilliseconds() - g_span.start;
  }
  g_span.physics(seconds);
}

std::vector<CSoldierObject*> AxisSoldiers() {
  std::vector<CSoldierObject*> soldiers;
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object == nullptr) continue;
    auto* soldier = static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object));
    if (soldier->GetTeam() == CSoldierObject::kAxis && !soldier->GetAgent().GetIsDying()) soldiers.push_back(soldier);
  }
  return soldiers;
}

// Soldiers who moved more than a centimetre since the last look count as walking.
int CountWalking(const std::vector<CSoldierObject*>& soldiers, std::unordered_map<const CSoldierObject*, CVector3>& last) {
  int walking = 0;
  for (const CSoldierObject* soldier : soldiers) {
    const CVector3 now = soldier->GetPosition();
    auto seen = last.find(soldier);
    if (seen != last.end() && now.DistanceSquaredXY(seen->second) > 1.0e-4f) ++walking;
    last[soldier] = now;
  }
  return walking;
}

// The level begun with its 30 Axis soldiers and the AI's span hooked, once; the error,
// if any.
const std::string& BeginTacticsLevel() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static kestrel::gx::GpuPipeline pipeline(buffer, 1);
  static const std::string error = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    kestrel::gx::SetCommandSink(&pipeline);
    std::string message;
    const bool begun = gfxview::BeginLevel(&message);
    kestrel::bench::g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    if (!begun) return message;
    gfxview::PlaceView({0.0f, -20.0f, 0.0f, 0.0f, 0.0f});
    for (int made = 0; AxisSoldiers().size() < static_cast<size_t>(kAxisSoldiers) && made < 4 * kAxisSoldiers;
         ++made) {
      const char* record = kRecords[made % std::size(kRecords)];
      SceneNode* node =
          CSimNodeFactory::CreateSimNode(SoldierObjectFactory::kTypeId, Vantor::ResourceManager::Id(record).GetValue());
      if (node == nullptr) continue;
      // Copies of one record stand apart: a ring of places 2 units out.
      const int copy = made / static_cast<int>(std::size(kRecords));
      CVector3 at = node->GetPosition();
      at.x += static_cast<float>((copy % 3) - 1) * 2.0f;
      at.y += static_cast<float>(((copy / 3) % 3) - 1) * 2.0f;
      node->SetPosition(at);
    }
    if (AxisSoldiers().size() < static_cast<size_t>(kAxisSoldiers)) {
      return std::string("the level holds only ") + std::to_string(AxisSoldiers().size()) + " Axis soldiers";
    }
    kestrel::scene::Steps& steps = kestrel::scene::g_steps;
    if (steps.updateGlobalAI == nullptr || steps.stepPhysics == nullptr) return std::string("the level has no AI or physics step");
    g_span.globalAI = steps.updateGlobalAI;
    g_span.physics = steps.stepPhysics;
    steps.updateGlobalAI = &TimedGlobalAI;
    steps.stepPhysics = &TimedPhysics;
    return std::string();
  }();
  return error;
}

void BM_TacticsFrame(benchmark::State& state) {
  if (!BeginTacticsLevel().empty()) {
    state.SkipWithError(BeginTacticsLevel().c_str());
    return;
  }
  for (int frame = 0; frame < kSettleFrames; ++frame) gfxview::RunLevelFrame();
  int64_t alive = 0, walking = 0, frames = 0;
  std::unordered_map<const CSoldierObject*, CVector3> last;
  CountWalking(AxisSoldiers(), last);
  g_allocations = 0;
  g_span.milliseconds = 0.0;
  for (auto _ : state) {
    g_span.measuring = true;
    gfxview::RunLevelFrame();
    g_span.measuring = false;
    state.PauseTiming();
    const std::vector<CSoldierObject*> soldiers = AxisSoldiers();
    alive += static_cast<int64_t>(soldiers.size());
    walking += CountWalking(soldiers, last);
    state.ResumeTiming();
    ++frames;
  }
  const double perFrame = static_cast<double>(frames);
  const double milliseconds = g_span.milliseconds / perFrame;
  state.counters["ai_cpu_ms_per_frame"] = milliseconds;
  state.counters["share_of_16.68ms"] = milliseconds / kFrameMilliseconds;
  state.counters["axis_alive"] = static_cast<double>(alive) / perFrame;
  state.counters["walking"] = static_cast<double>(walking) / perFrame;
  state.counters["heap_allocations_per_frame"] = static_cast<double>(g_allocations) / perFrame;
  if (g_allocations != 0) {
    const std::string error = "the AI's frames called the host heap " + std::to_string(g_allocations) + " times in " +
                              std::to_string(frames) + " frames (AI " + std::to_string(milliseconds) +
                              " ms a frame, " + std::to_string(static_cast<double>(walking) / perFrame) +
                              " of " + std::to_string(static_cast<double>(alive) / perFrame) + " Axis soldiers walking)";
    state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_TacticsFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
