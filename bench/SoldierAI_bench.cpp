// The AI of a level's soldiers per frame: BM_SoldierAIFrame runs the agent update of 30
// Axis soldiers (real soldier objects with skeletons, hit boxes, rifles and the level's
// fixed-fire tactic) among the full list of 200 targets (the soldiers themselves and 170
// Allied figures) on a 100 m square crossed by 24 walls in a physics world, so that
// sight rays are cast and blocked. Every frame the Allied figures step, and each
// soldier's agent runs one tick: its targeting, weapon and fire controllers, the choice
// of its tactic when its queue has run dry, and its first action. Counters: the CPU time
// of the AI's frame, its share of the 16.68 ms frame, the soldiers holding a target, and
// the host heap allocations (malloc calls) the AI's frame makes: the AI takes what it
// queues from the game's memory, so any such call fails the benchmark. The soldiers
// have no animation data, so their animation steps would never end: after each frame
// their queues are emptied, and each chooses his tactic again every frame (the AI's
// worst frame, in which every soldier queues new actions).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ai/GlobalAI.h"
#include "ai/agent/SoldierAI.h"
#include "bench/support/SoldierBench.h"
#include "bench/support/StandingFigure.h"
#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/GameTicks.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "tools/writers/TacticsListWriter.h"
#include "world/CharacterCollisionData.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

// Host heap allocations are counted while `g_countAllocations` is set: the program's
// malloc passes through here to the C library's. A sanitizer build keeps the
// sanitizer's malloc (and counts nothing).
namespace {
bool g_countAllocations = false;
int64_t g_allocations = 0;
}  // namespace
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  if (g_countAllocations) ++g_allocations;
  return __libc_malloc(size);
}
#endif

namespace {

namespace kit = kestrel::physics;
namespace RM = Vantor::ResourceManager;

using Figure = benchsupport::StandingFigure;

constexpr int kSoldiers = 30;
constexpr int kFigures = TargetableObject::kMaxTargets - kSoldiers;
constexpr int kWalls = 24;
constexpr float kSide = 100.0f;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

// The soldiers' archetype (bursts of 1 to 3, a good shot within 8 degrees, targets out
// to 60 m), its tactics list (the fixed-fire tactic) and the soldiers' rifle.
const char* const kArchetype[] = {"health=100", "fov=90",       "range=60",   "tactics=Fight",
                                  "burst-min=1", "burst-max=3", "good-shot=8", "lag-at-range=1",
                                  "lag-at-zero=3"};
const char* const kRifle =
    "resource Rifle EnemyWeaponType\nfield ClipSize 1 i:5\nfield FireInterval 1 i:10\n"
    "field ProjectileBulletType 2 crc:Round\n";

CVector3 Place(int i, int salt) { return benchsupport::SquarePlace(i, salt, kSide); }

bool ParseRecords() {
  kestrel::tools::LevelStreamDescription description;
  std::string error;
  if (!kestrel::tools::ParseLevelStreamText(kRifle, "bench rifle", ".", &description, &error)) return false;
  kestrel::tools::LevelStreamResource resource;
  if (!kestrel::tools::MakeArchetypeResource("Guard", {std::begin(kArchetype), std::end(kArchetype)}, resource,
                                             error)) {
    return false;
  }
  description.resources.push_back(resource);
  if (!kestrel::tools::MakeTacticsListResource("Fight", {"FixedFireTactic"}, resource, error)) return false;
  description.resources.push_back(resource);
  return benchsupport::ReadLevelStream(description);
}

class SoldierAIScene {
 public:
  SoldierAIScene() {
    VOP_startmemory();
    m_ready = CreateHavokWorld();
    if (!m_ready) return;
    Physics::Character::CollisionDefinition::InitClass();
    AI::GlobalAI::InitClass();
    AI::GlobalAI::Startup();
    CWeapon::InitClass();
    RM::Register(CWeapon::GetEnemyWeaponHandler(), RM::CreateID("EnemyWeaponType"));
    CWeaponFactory::Init();
    if (!ParseRecords()) {
      m_ready = false;
      return;
    }
    m_body.Load();
    for (int w = 0; w < kWalls; ++w) m_walls.push_back(benchsupport::AddWall(Place(w, 7), w % 2 == 0));
    for (int s = 0; s < kSoldiers; ++s) {
      m_soldiers.push_back(std::make_unique<CSoldierObject>());
      CSoldierObject& soldier = *m_soldiers.back();
      soldier.GetSkeleton()->Bind(m_body.skeleton);
      soldier.GetAgent().SetTeam(CSoldierObject::kAxis);
      soldier.Init();
      soldier.BindLocationCollision(m_body.collision);
      soldier.SetPosition(Place(s, 1));
      soldier.InitAI(kestrel::tools::LevelStreamId("Guard"), 0);
      soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, kestrel::tools::LevelStreamId("Rifle"));
    }
    for (int f = 0; f < kFigures; ++f) m_figures.push_back(std::make_unique<Figure>(Place(f, 3), TargetableObject::kAllied));
  }
  ~SoldierAIScene() {
    for (auto& soldier : m_soldiers) soldier->RemoveAndDestroyWeapons();
    m_soldiers.clear();
    m_figures.clear();
    for (kit::ObjectId wall : m_walls) kit::RemoveEntity(wall);
    CWeaponFactory::Shutdown();
    RM::Unregister(CWeapon::GetEnemyWeaponHandler());
    AI::GlobalAI::Shutdown();
    Physics::Character::CollisionDefinition::ShutdownClass();
    if (m_ready) ReleaseHavokWorld();
    m_body.Free();
  }
  bool Ready() const {
    return m_ready && m_body.skeleton != nullptr && TargetableObject::GetTargetCount() == TargetableObject::kMaxTargets &&
           m_soldiers.front()->GetAgent().Tactics() != nullptr;
  }

  void Frame() {
    ++m_frame;
    for (auto& figure : m_figures) {
      CVector3 at = figure->At();
      at.x += (m_frame / 120) % 2 == 0 ? 0.05f : -0.05f;
      figure->MoveTo(at);
    }
    for (auto& soldier : m_soldiers) soldier->UpdateAI(1.0f);
  }
  // The rest of the soldiers' frame, after their AI as the scene runs it: animation,
  // proxies, weapons, and the joints followed; not part of the AI's time. The bench's
  // soldiers have no animation data, so their animation steps would never end: their
  // queues are emptied here and their clips filled, and every soldier chooses his tactic
  // again every frame (the AI's worst frame).
  void BodiesFrame() {
    for (auto& soldier : m_soldiers) soldier->BeginUpdate(1.0f);
    for (auto& soldier : m_soldiers) soldier->PostUpdate(1.0f);
    for (auto& soldier : m_soldiers) {
      soldier->GetAgent().Actions().ClearActionList();
      // Rounds in the clip, so that the soldiers aim and fire rather than reload.
      if (CWeapon* rifle = soldier->GetWeaponSlot(CSoldierObject::kPrimaryWeapon)) rifle->SetAmmo(5, 40);
    }
  }
  int CountHolding() const {
    int holding = 0;
    for (const auto& soldier : m_soldiers) {
      holding += soldier->GetAgent().Targeting().GetLastComputedTarget() != nullptr ? 1 : 0;
    }
    return holding;
  }

 private:

  bool m_ready = false;
  int m_frame = 0;
  benchsupport::SoldierBody m_body;
  std::vector<kit::ObjectId> m_walls;
  std::vector<std::unique_ptr<CSoldierObject>> m_soldiers;
  std::vector<std::unique_ptr<Figure>> m_figures;
};

using kestrel::bench::ThreadCpuMilliseconds;

void BM_SoldierAIFrame(benchmark::State& state) {
  SoldierAIScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the soldiers' scene was not made");
    return;
  }
  // The first seconds settle the soldiers into their tactics (first targets, rigs).
  for (int frame = 0; frame < 120; ++frame) {
    scene.Frame();
    scene.BodiesFrame();
  }
  int64_t frames = 0, holding = 0;
  g_allocations = 0;
  double aiMilliseconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadCpuMilliseconds();
    g_countAllocations = true;
    scene.Frame();
    g_countAllocations = false;
    aiMilliseconds += ThreadCpuMilliseconds() - start;
    state.PauseTiming();
    scene.BodiesFrame();
    holding += scene.CountHolding();
    state.ResumeTiming();
    ++frames;
  }
  const double milliseconds = aiMilliseconds / static_cast<double>(frames);
  state.counters["cpu_ms_per_frame"] = milliseconds;
  state.counters["share_of_16.68ms"] = milliseconds / kFrameMilliseconds;
  state.counters["holding_a_target"] = static_cast<double>(holding) / static_cast<double>(frames);
  state.counters["heap_allocations_per_frame"] = static_cast<double>(g_allocations) / static_cast<double>(frames);
  if (g_allocations != 0) {
    const std::string error = "the AI's frames called the host heap " + std::to_string(g_allocations) + " times";
    state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_SoldierAIFrame)->Unit(benchmark::kMillisecond);

}  // namespace
