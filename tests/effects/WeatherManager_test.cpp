// Weather per player: exterior systems follow the player's avatar and show only in
// that player's view, changes keep at most the current system and the one finishing
// before it, interior weather comes from placed nodes, a refused system is tried again,
// and player 0's weather comes back from a checkpoint.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "core/VOP.h"
#include "effects/WeatherManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"

namespace {

// A particle system that records what the manager does to it.
class RecordingSystem : public IParticleSystem {
 public:
  explicit RecordingSystem(uint32_t id, bool interior) : definition(id), madeForInterior(interior) {}
  void DeActivate() override { stopped = true; }
  void Terminate() override {
    terminated = true;
    NotifyObservers(SUBJECT_EVENT_DESTROYED);
  }
  uint32_t definition;
  bool madeForInterior;
  bool stopped = false;
  bool terminated = false;
};

// The systems made, in arena memory as scene nodes must be.
std::vector<RecordingSystem*>* g_made = nullptr;
bool g_refuse = false;

IParticleSystem* MakeRecordingSystem(uint32_t id) {
  if (g_refuse) return nullptr;
  const WeatherManager* weather = WeatherManager::GetSingleton();
  void* memory = VOP_alloc("weather test", sizeof(RecordingSystem), 0);
  auto* system = new (memory) RecordingSystem(id, weather != nullptr && weather->IsCreatingInterior());
  g_made->push_back(system);
  return system;
}

constexpr uint32_t kRain = 0x1FDA969B, kMist = 0x86D3C721, kSnow = 0x5A0;

class Weather : public ::testing::Test {
 protected:
  static SceneNode& Avatar(int player) {
    static SceneNode avatars[2];  // the scene keeps its avatar slots past a reset
    return avatars[player];
  }
  void SetUp() override {
    VOP_startmemory();
    std::memset(static_cast<void*>(&m_core), 0, sizeof m_core);
    g_GameSettings.AttachCoreSettings(&m_core);
    m_core.TotalReset();
    g_made = &m_made;
    g_refuse = false;
    WeatherManager::SetSystemFactory(&MakeRecordingSystem);
    WeatherManager::InitClass();
    WeatherManager::Startup();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Avatar(0)));
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Avatar(1)));
  }
  void TearDown() override {
    WeatherManager::Shutdown();
    for (RecordingSystem* system : m_made) {
      system->~RecordingSystem();
      VOP_free(system);
    }
    m_made.clear();
    CScene::g_scene.Reset();
    WeatherManager::SetSystemFactory(nullptr);
    g_made = nullptr;
    g_GameSettings.AttachCoreSettings(nullptr);
    CheckpointMgr::DestroyForTests();
  }
  WeatherManager& Manager() { return *WeatherManager::GetSingleton(); }
  RecordingSystem* Current(int player, bool b = false, int slot = 0) {
    const WeatherState& state = Manager().GetState(player);
    return static_cast<RecordingSystem*>((b ? state.limiterB : state.limiterA)[slot].Current());
  }

  static inline SCoreGameSettings m_core;  // in the program image, as the settings need
  std::vector<RecordingSystem*> m_made;
};

TEST_F(Weather, ExteriorWeatherFollowsItsPlayerAndShowsOnlyInThatView) {
  Manager().SetExteriorWeather(0, kRain, kMist);
  Manager().SetExteriorWeather(1, kSnow, 0);
  ASSERT_EQ(m_made.size(), 3u);
  const struct {
    int player;
    bool b;
    uint32_t definition;
  } cases[] = {{0, false, kRain}, {0, true, kMist}, {1, false, kSnow}};
  for (const auto& c : cases) {
    RecordingSystem* system = Current(c.player, c.b);
    ASSERT_NE(system, nullptr) << c.definition;
    EXPECT_EQ(system->definition, c.definition);
    EXPECT_EQ(system->GetParent(), &Avatar(c.player));
    EXPECT_EQ(system->GetInheritType(), InheritFromParent::Position);
    EXPECT_EQ(system->GetViewPlayer(), c.player);
    EXPECT_FALSE(system->madeForInterior);
  }
  EXPECT_EQ(Manager().GetState(1).idB[0], 0u);  // the empty second definition
  EXPECT_EQ(Manager().GetState(0).mode, WeatherState::kExterior);
  // The same weather again makes nothing new.
  Manager().SetExteriorWeather(0, kRain, kMist);
  EXPECT_EQ(m_made.size(), 3u);
  // Both ids 0: every system stops and the mode is none.
  Manager().SetExteriorWeather(0, 0, 0);
  EXPECT_TRUE(m_made[0]->stopped && m_made[1]->stopped);
  EXPECT_FALSE(m_made[2]->stopped);
  EXPECT_EQ(Manager().GetState(0).mode, WeatherState::kNone);
}

TEST_F(Weather, AThirdQuickChangeTerminatesTheOldestWhileTheSecondFinishes) {
  for (uint32_t id : {kRain, kMist, kSnow}) Manager().SetExteriorWeather(0, id, 0);
  ASSERT_EQ(m_made.size(), 3u);
  EXPECT_TRUE(m_made[0]->terminated);
  EXPECT_TRUE(m_made[1]->stopped);
  EXPECT_FALSE(m_made[1]->terminated);
  EXPECT_FALSE(m_made[2]->stopped || m_made[2]->terminated);
  EXPECT_EQ(Current(0), m_made[2]);
}

TEST_F(Weather, InteriorWeatherComesFromPlacedNodes) {
  WeatherNode window;
  window.matrix.SetPos(CVector3(4, 5, 6));
  window.definitionA = kRain;
  WeatherNode roof;
  roof.definitionA = kMist;
  roof.definitionB = kSnow;
  Manager().AddNode(0x100, window);
  Manager().AddNode(0x200, roof);
  Manager().AddNode(0x100, roof);  // a node id already present keeps its first node

  Manager().SetInteriorWeather(0, 0x999, 0, 0x998, 0, 0);  // no node: no weather
  EXPECT_EQ(Manager().GetState(0).mode, WeatherState::kNone);
  EXPECT_TRUE(m_made.empty());

  Manager().SetExteriorWeather(0, kSnow, 0);
  Manager().SetInteriorWeather(0, 0x100, 0x999, 0x200, 0, 0);
  EXPECT_TRUE(m_made[0]->stopped);  // the exterior weather finishes
  ASSERT_EQ(m_made.size(), 4u);
  const WeatherState& state = Manager().GetState(0);
  EXPECT_EQ(state.mode, WeatherState::kInterior);
  const uint32_t wantA[] = {kRain, 0, kMist, 0, 0}, wantB[] = {0, 0, kSnow, 0, 0};
  for (int i = 0; i < WeatherState::kSlots; ++i) {
    EXPECT_EQ(state.idA[i], wantA[i]) << i;
    EXPECT_EQ(state.idB[i], wantB[i]) << i;
  }
  for (size_t i = 1; i < m_made.size(); ++i) {
    EXPECT_TRUE(m_made[i]->madeForInterior) << i;
    EXPECT_EQ(m_made[i]->GetParent(), nullptr) << i;
  }
  EXPECT_EQ(Current(0)->GetTMLocalToWorld().GetPos().y, 5.0f);
  EXPECT_FALSE(Manager().IsCreatingInterior());
  Manager().SetInteriorWeather(0, 0x100, 0x999, 0x200, 0, 0);  // the same set: nothing
  EXPECT_EQ(m_made.size(), 4u);
}

TEST_F(Weather, ARefusedSystemLeavesTheSlotEmptyAndIsTriedAgain) {
  g_refuse = true;
  Manager().SetExteriorWeather(0, kRain, 0);
  EXPECT_EQ(Manager().GetState(0).idA[0], 0u);
  EXPECT_EQ(Current(0), nullptr);
  g_refuse = false;
  Manager().SetExteriorWeather(0, kRain, 0);
  ASSERT_EQ(m_made.size(), 1u);
  EXPECT_EQ(Manager().GetState(0).idA[0], kRain);
}

TEST_F(Weather, PlayerZerosWeatherComesBackFromACheckpoint) {
  WeatherNode roof, window;
  roof.definitionA = kMist;
  window.definitionA = kRain;
  const struct {
    bool interior;
    uint32_t definition;
  } cases[] = {{false, kRain}, {true, kMist}};
  for (const auto& c : cases) {
    Manager().AddNode(0x200, roof);
    Manager().AddNode(0x300, window);
    if (c.interior) {
      Manager().SetInteriorWeather(0, 0x300, 0, 0, 0, 0);
      Manager().SetInteriorWeather(1, 0, 0x200, 0, 0, 0);  // the last request, whichever player made it
    } else {
      Manager().SetExteriorWeather(0, kRain, 0);
    }
    CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
    checkpoints.StoreCheckpoint();
    ASSERT_TRUE(checkpoints.IsCheckpointValid());
    WeatherManager::Reset();  // a restart drops all weather and nodes
    Manager().AddNode(0x200, roof);
    Manager().AddNode(0x300, window);
    ASSERT_EQ(checkpoints.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
    const WeatherState& state = Manager().GetState(0);
    EXPECT_EQ(state.mode, c.interior ? WeatherState::kInterior : WeatherState::kExterior) << c.interior;
    EXPECT_EQ(state.idA[c.interior ? 1 : 0], c.definition) << c.interior;
    ASSERT_NE(Current(0, false, c.interior ? 1 : 0), nullptr);
    WeatherManager::Reset();
  }
}

}  // namespace
