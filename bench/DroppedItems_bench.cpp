// Dropped items at their largest: 24 kept items lie in the container of 25, so every
// drop finds it three quarters full and walks every item looking for one to fade. One
// iteration is one frame's work for 25 items: the drop (the fade walk, the static
// object made and added to the scene), the per-frame pass that refreshes the weapon
// looks and clears the touch flags, the touch state recorded, and the dropped item
// taken again (its record freed, its object destroyed).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/LevelStreamRead.h"
#include "core/AssetTable.h"
#include "core/CMatrix.h"
#include "core/Registry.h"
#include "core/ResourceStreamSource.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "render/RenderNodeFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/StaticObjectWriter.h"
#include "world/HavokBase.h"

namespace {

constexpr int kItems = CDumpObjectContainer::kCapacity;

// One dropped-item type without a mesh: the item still has its rigid render node,
// whose fade the walk reads.
bool LoadItemType() {
  kestrel::tools::LevelStreamDescription description;
  std::string error;
  const auto noFiles = [](const std::string& file, std::vector<uint8_t>&, std::string& message) {
    message = "no file " + file;
    return false;
  };
  if (!kestrel::tools::AppendStaticObjectRecords("object Rifle pickup=Weapon item=7 amount=30\n", noFiles,
                                                 description, error)) {
    return false;
  }
  return benchsupport::ReadLevelStream(description);
}

class DroppedItemLevel {
 public:
  DroppedItemLevel() {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    System::AssetTable::InitClass();
    Loading::ResourceManager::DefaultType::InitClass();
    StaticObjectFactory::InitClass();
    m_havok = CreateHavokWorld();
    if (!m_havok || !LoadItemType()) return;
    RenderNodeFactory::Init(RenderNodeFactory::Counts{kItems + 2, 0, 0, 0});
    StaticObjectFactory::Init(StaticObjectFactory::Counts{kItems + 2, 0, 0});
    CDumpObjectContainer::GetSingleton().Reset();
    for (int i = 0; i < kItems - 1; ++i) {
      if (Drop(true) == nullptr) return;
    }
    m_ready = true;
  }
  ~DroppedItemLevel() {
    CDumpObjectContainer::Destroy();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    StaticObjectFactory::Shutdown();
    RenderNodeFactory::Shutdown();
    System::AssetTable::Shutdown();
    Loading::ResourceManager::DefaultType::GetSingleton()->Shutdown();
    if (m_havok) ReleaseHavokWorld();
  }
  bool Ready() const { return m_ready; }

  // One frame; whether the item was dropped.
  bool Frame() {
    CStaticObject* item = Drop(false);
    CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
    container.UpdateDumpObjectFlags(true, 7, 0);
    container.RecordLastCollisionState(0);
    if (item == nullptr) return false;
    MarkDumpObjectForDestruction(container.Find(item));
    CDestructorQueue::Reset();
    return true;
  }

 private:
  CStaticObject* Drop(bool keep) {
    m_at.SetPos(CVector3(static_cast<float>(m_drops++ % 16), 0.0f, 0.0f));
    return CreateDumpObject(m_at, kestrel::tools::LevelStreamId("Rifle"), keep, false, nullptr, 0, 0, false, nullptr,
                            true, -1);
  }

  bool m_havok = false;
  bool m_ready = false;
  CMatrix m_at{true};
  int m_drops = 0;
};

void BM_TwentyFiveDroppedItemsFrame(benchmark::State& state) {
  DroppedItemLevel level;
  if (!level.Ready() || !level.Frame()) {
    state.SkipWithError("the bench level could not drop its 25 items");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(level.Frame());
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TwentyFiveDroppedItemsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
