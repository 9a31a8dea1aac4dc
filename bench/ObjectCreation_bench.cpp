// Soldiers made and destroyed under the soldier cap: two spawners' 30 soldiers made at
// once through the cap (each taken from the soldier pool, fitted out from his spawner's
// record, placed and added to the scene and the encounter director), the cap's search
// for the farthest soldiers to remove when one more is wanted, and all 30 destroyed
// again; one iteration is one such frame's work.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/GlobalAI.h"
#include "bench/support/SoldierBench.h"
#include "core/AssetTable.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/ObjectCreation.h"
#include "objects/SpawnNpc.h"
#include "objects/SpawnNpcFields.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/RecordTriggers.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "tools/writers/TacticsListWriter.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

namespace RM = Vantor::ResourceManager;

constexpr int kSoldiers = ObjectCreation::kMaxSoldiers;

// The soldier type "Grunt" on the bench skeleton, his archetype and tactics list.
bool ParseRecords() {
  kestrel::tools::SkeletonSource skeleton;
  std::string error;
  if (!kestrel::tools::ParseSkeletonSource(benchsupport::kSoldierJoints, skeleton, error)) return false;
  const std::string text = "resource skel1 SkeletonFile\nfield data 9 " +
                           benchsupport::Hex(kestrel::tools::WriteSkeletonImage(skeleton)) +
                           "\nresource Grunt AnimObjectType\nfield @0x24AECB7C 1 crc:skel1\n";
  kestrel::tools::LevelStreamDescription description;
  if (!kestrel::tools::ParseLevelStreamText(text, "bench soldiers", ".", &description, &error)) return false;
  kestrel::tools::LevelStreamResource resource;
  if (!kestrel::tools::MakeArchetypeResource("Guard", {"health=100"}, resource, error)) return false;
  description.resources.push_back(resource);
  if (!kestrel::tools::MakeTacticsListResource("Idle", {}, resource, error)) return false;
  description.resources.push_back(resource);
  return benchsupport::ReadLevelStream(description);
}

class SpawnerLevel {
 public:
  SpawnerLevel() {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    System::AssetTable::InitClass();
    Loading::ResourceManager::DefaultType::InitClass();
    RM::RegisterDefault(Loading::ResourceManager::g_DefaultHandler);
    IAnimObjectFactory::InitClass();
    m_ready = CreateHavokWorld();
    if (!m_ready) return;
    Physics::Character::CollisionDefinition::InitClass();
    AI::GlobalAI::InitClass();
    AI::GlobalAI::Startup();
    if (!ParseRecords()) {
      m_ready = false;
      return;
    }
    IAnimObjectFactory::GetSingleton()->Init(IAnimObjectFactory::Counts{kSoldiers + 2, 0, 0});
    // Two spawners, one a side, fifteen soldiers each: the encounter director keeps 20 a
    // side.
    std::vector<testsupport::RecordTrigger> sources(2);
    for (int side = 0; side < 2; ++side) {
      sources[side].name = side == 0 ? "AxisReinforcements" : "AlliedReinforcements";
      sources[side].fields = {
          testsupport::TextField(SpawnNpcField::kCharacterMesh, "Grunt"),
          testsupport::IntField(NpcProperty::kTeam, side == 0 ? CSoldierObject::kAxis : CSoldierObject::kAllied),
          testsupport::IntField(ZQ::CRC32::CalcString(NpcProperty::kArchetype),
                                static_cast<int32_t>(kestrel::tools::LevelStreamId("Guard")))};
    }
    m_triggers = std::make_unique<testsupport::RecordTriggers>(sources);
    if (!m_triggers->IsMade()) {
      m_ready = false;
      return;
    }
    for (int side = 0; side < 2; ++side) {
      m_handles[side] = std::make_unique<BSObject>(&(*m_triggers)[side], SpawnNpc::kClassId);
      m_spawners[side] = std::make_unique<SpawnNpc>(m_handles[side].get());
    }
  }
  ~SpawnerLevel() {
    for (auto& spawner : m_spawners) spawner.reset();
    for (auto& handle : m_handles) handle.reset();
    ShutdownObjectCreators();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    IAnimObjectFactory::GetSingleton()->Shutdown();
    m_triggers.reset();
    AI::GlobalAI::Shutdown();
    Physics::Character::CollisionDefinition::ShutdownClass();
    if (m_ready) ReleaseHavokWorld();
    // The next run of the benchmark reads the records again.
    ORVO::Character::SkeletonData::Reset();
    System::AssetTable::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
  }
  bool Ready() const { return m_ready; }

  // The soldiers made, the cap's search for one more, and the soldiers destroyed; the
  // number made.
  int Frame() {
    InitObjectCreators(kSoldiers);
    // A level start empties the director's lists, which keep destroyed soldiers' places.
    AI::EncounterManager::Reset();
    int made = 0;
    for (int i = 0; i < kSoldiers; ++i) {
      SpawnNpc& spawner = *m_spawners[i % 2];
      made += CreateNPC(&spawner, spawner.GetSoldierType()) != nullptr ? 1 : 0;
    }
    NonVisDestructFarthestSoldiers(1);
    while (CSoldierObject* soldier = GetActiveSoldier(0)) {
      soldier->MarkForDestruction(0);
      CDestructorQueue::Reset();
    }
    return made;
  }

 private:
  bool m_ready = false;
  std::unique_ptr<testsupport::RecordTriggers> m_triggers;
  std::unique_ptr<BSObject> m_handles[2];
  std::unique_ptr<SpawnNpc> m_spawners[2];
};

void BM_ThirtySoldiersMadeAndDestroyed(benchmark::State& state) {
  SpawnerLevel level;
  // The cap's search reports each time the cap is full: not the work measured.
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
  if (!level.Ready() || level.Frame() != kSoldiers) {
    state.SkipWithError("the bench level could not make its 30 soldiers");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(level.Frame());
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_ThirtySoldiersMadeAndDestroyed)->Unit(benchmark::kMicrosecond);

}  // namespace
