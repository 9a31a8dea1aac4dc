// Artillery at run time: BM_ProjectileGeneratorsFrame, one frame of 10 projectile
// generators placed as a level places them, firing bursts of bullets at the nearest of
// 8 switched-on targets of their group (a shot every 6 ticks each, a retarget every
// tick): the script timers advanced once, the shots fired and aimed, and the scene's
// update that flies the bullets (half a second each) in a walled room.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/FixedBox.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "platform/physics/Physics.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "script/ordnance/ProjectileGenerator.h"
#include "script/ordnance/ProjectileTarget.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"
#include "tools/writers/LevelStreamWriter.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;
namespace RM = Vantor::ResourceManager;

SCoreGameSettings g_core;

// A gun firing a bullet every 10 hundredths of a second (6 ticks), with a little spread.
const char* kWeapons = R"(
resource Gun EnemyWeaponType
field FireInterval 1 i:10
field ProjectileBulletType 2 crc:GunBullet
field BulletSpeed 1 f:3
field NpcSpread 1 f:0.05
resource GunBullet ProjectileBulletType
field Life 1 f:0.5
)";

class Wall : public SceneNode {};

// The room, the weapon records and pools, and the generators and targets placed.
class Battery {
 public:
  Battery() {
    VOP_startmemory();
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
    m_savedCore = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CreateHavokWorld();
    const struct {
      kit::Vec3 half, position;
    } walls[] = {{{0.5f, 40, 5}, {40, 0, 0}},  {{0.5f, 40, 5}, {-40, 0, 0}}, {{40, 0.5f, 5}, {0, 40, 0}},
                 {{40, 0.5f, 5}, {0, -40, 0}}, {{40, 40, 0.5f}, {0, 0, -1}}};
    for (const auto& w : walls) {
      const kit::ObjectId body = benchsupport::AddFixedBox(Physics::g_phkWorld, w.half, w.position);
      kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(&m_wall));
      m_bodies.push_back(body);
    }
    CWeapon::InitClass();
    CProjectileBullet::InitClass(nullptr);
    CThrownBullet::InitClass();
    RM::Register(CWeapon::GetEnemyWeaponHandler(), RM::CreateID("EnemyWeaponType"));
    RM::Register(CProjectileBullet::GetHandler(), RM::CreateID("ProjectileBulletType"));
    ReadWeapons();
    CWeaponFactory::Init();
    CBulletFactory::Init();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    ProjectileTarget::InitClass();
    ProjectileGenerator::InitClass();
    ESM::Timer::Init();
    Place();
  }
  ~Battery() {
    m_objects.Unload();
    PlacedTriggers::Shutdown();
    ESM::Timer::Shutdown();
    CheckpointMgr::DestroyForTests();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    RM::Unregister(CWeapon::GetEnemyWeaponHandler());
    RM::Unregister(CProjectileBullet::GetHandler());
    for (kit::ObjectId body : m_bodies) kit::RemoveEntity(body);
    ReleaseHavokWorld();
    g_GameSettings.AttachCoreSettings(m_savedCore);
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  }
  Battery(const Battery&) = delete;
  Battery& operator=(const Battery&) = delete;

  static constexpr int kGenerators = 10;

 private:
  static void ReadWeapons() {
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(kWeapons, &error);
    if (bytes.empty()) std::fprintf(stderr, "the bench's weapons: %s\n", error.c_str());
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "bench/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 10000; ++calls) {
      RM::ReadStream(stream);
    }
    RM::Terminate(stream);
  }
  // Generators along the south wall facing north; targets in a row near the north one.
  void Place() {
    for (int i = 0; i < kGenerators; ++i) {
      m_objects.AddLine("G" + std::to_string(i) + " ProjGenerator " + std::to_string(i * 6 - 27) +
                        " -35 1 0 0x9F0798CE=text:Gun 0xE83080D4=float:60 0x3543808E=int:1 0xC70EEE44=float:3 "
                        "0x0B03954B=float:4 0x0E8B7ECB=float:0.5 0xB7ADE5BA=float:1 0x14FBE435=int:1 "
                        "0xBAA082BC=list:0x7A46");
    }
    for (int i = 0; i < 8; ++i) {
      m_objects.AddLine("T" + std::to_string(i) + " ProjTarget " + std::to_string(i * 8 - 28) +
                        " 30 1 0 0x3543808E=int:1 Group=list:0x7A46");
    }
    if (!m_objects.Load()) std::fprintf(stderr, "the bench's placed objects: %s\n", m_objects.Error().c_str());
    PlacedTriggers::CreateScriptObjects();
    for (int i = 0; i < PlacedTriggers::GetNumTriggers(); ++i) {
      BSObjectTriggerEvent(GetTrigger(i)->GetBSObject(), static_cast<int>(ScriptEvent::kLevelStart), nullptr, nullptr);
    }
  }

  SCoreGameSettings* m_savedCore = nullptr;
  Wall m_wall;
  std::vector<kit::ObjectId> m_bodies;
  testsupport::PlacedObjectsData m_objects;
};

void BM_ProjectileGeneratorsFrame(benchmark::State& state) {
  Battery battery;
  // Past the start delay, with bullets already in flight.
  for (int frame = 0; frame < 120; ++frame) {
    ESM::Timer::UpdateTimers(1.0f);
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
  }
  for (auto _ : state) {
    ESM::Timer::UpdateTimers(1.0f);
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
  }
  state.counters["bullets_in_flight"] = CBulletFactory::GetProjectilePool().GetUsed();
  state.SetItemsProcessed(state.iterations() * Battery::kGenerators);
}
BENCHMARK(BM_ProjectileGeneratorsFrame);

}  // namespace
