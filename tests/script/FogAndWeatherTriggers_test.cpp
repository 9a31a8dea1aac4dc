// The fog and weather triggers as a level places them: each acts for the player who
// walked in, the fog trigger's one-shot and retriggerable state tables, and the weather
// triggers' definition and node names.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "core/CRC32.h"
#include "effects/WeatherManager.h"
#include "render/CFog.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "tests/script/LogicTriggerFixture.h"

namespace fog_weather_triggers_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

class Avatar : public SceneNode, public IAvatarContext {
 public:
  explicit Avatar(int player) : m_player(player) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetPlayerIndex() const override { return m_player; }

 private:
  int m_player;
};

// A weather system of the test, in arena memory as scene nodes must be.
class StandInSystem : public IParticleSystem {};
std::vector<StandInSystem*> g_systems;
IParticleSystem* MakeStandIn(uint32_t) {
  auto* system = new (VOP_alloc("weather trigger test", sizeof(StandInSystem), 0)) StandInSystem;
  g_systems.push_back(system);
  return system;
}

class FogAndWeatherTriggers : public LogicTriggerTest {
 protected:
  static Avatar& Player(int index) {
    static Avatar players[2] = {Avatar(0), Avatar(1)};  // the scene keeps its avatar slots past a reset
    return players[index];
  }
  void SetUp() override {
    LogicTriggerTest::SetUp();
    InitPresentationTriggerClasses();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Player(0)));
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Player(1)));
    WeatherManager::SetSystemFactory(&MakeStandIn);
    WeatherManager::Startup();
    for (CFog& fog : g_fog) fog.StartTransition(CColor{}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    for (CFog& fog : g_fog) fog.StartTransition(CColor{}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    WeatherManager::Shutdown();
    for (StandInSystem* system : g_systems) {
      system->~StandInSystem();
      VOP_free(system);
    }
    g_systems.clear();
    WeatherManager::SetSystemFactory(nullptr);
    CScene::g_scene.Reset();
    LogicTriggerTest::TearDown();
  }
  static void Enter(int index, int player, uint32_t event = ScriptEvent::kPlayerEnter) {
    BSObjectTriggerEvent(Object(index), static_cast<int>(event), static_cast<SceneNode*>(&Player(player)), nullptr);
  }
};

TEST_F(FogAndWeatherTriggers, FogFadesOnlyTheEnteringPlayersFogAndOneShotFiresOnce) {
  Place({"Again FogTrigger 0x90786E43=int:200 0x0C8E5D1E=int:40 Start=float:10 End=float:90 "
         "0xD1C7A7AB=float:20 0xB164150E=float:80 0x686DC93A=float:3",
         "Once FogTrigger 0x6672B460=int:1 0x686DC93A=float:2"});
  const struct {
    int trigger;
    bool fires[2];  // on the first and the second entry
    const char* finalState;
  } cases[] = {{0, {true, true}, "Inactive"}, {1, {true, false}, "Done"}};
  for (const auto& c : cases) {
    for (bool fires : c.fires) {
      g_fog[1].StartTransition(CColor{}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      Enter(c.trigger, 1);
      EXPECT_EQ(g_fog[1].GetTransitionTimeLeft() > 0.0f, fires) << c.trigger;
      EXPECT_EQ(g_fog[0].GetTransitionTimeLeft(), 0.0f) << c.trigger;  // the other player's fog stays
      Enter(c.trigger, 1, ScriptEvent::kPlayerLeave);
    }
    EXPECT_EQ(State(c.trigger), c.finalState);
  }
  // The retriggerable trigger heads for its own values.
  Enter(0, 1);
  EXPECT_EQ(g_fog[1].GetTransitionTimeLeft(), 3.0f);
  g_fog[1].UpdateSettings(600.0f);
  EXPECT_EQ(g_fog[1].GetColor().r, 200);
  EXPECT_EQ(g_fog[1].GetColor().b, 40);
  EXPECT_EQ(g_fog[1].GetEnd(), 90.0f);
  EXPECT_FLOAT_EQ(g_fog[1].GetRampEnd(), 0.8f);
  // An entry that names no player, and the permanent-disable message, change nothing.
  BSObjectTriggerEvent(Object(0), ScriptEvent::kPlayerEnter, nullptr, nullptr);
  Message(ScriptMessage::kDisablePermanently, 0);
  EXPECT_EQ(State(0), "Complete");
}

TEST_F(FogAndWeatherTriggers, WeatherTriggersSwitchTheEnteringPlayersWeather) {
  Place({"Outside WeatherExteriorTrigger 0x2DC72F83=text:fx/Rain.pfx 0xB4CE7E39=text:",
         "Window WeatherNode 0x2DC72F83=text:Drips",
         "Inside WeatherInteriorTrigger 0x9FB93BDE=text:Nowhere 0x06B06A64=text:Window"});
  WeatherManager& weather = *WeatherManager::GetSingleton();
  Enter(0, 1);
  const uint32_t rain = propertydata::GetBaseNameCRC("fx/Rain.pfx");
  EXPECT_EQ(weather.GetState(1).mode, WeatherState::kExterior);
  EXPECT_EQ(weather.GetState(1).idA[0], rain);
  EXPECT_EQ(weather.GetState(1).idB[0], 0u);  // the empty text: that slot stays empty
  EXPECT_EQ(weather.GetState(0).mode, WeatherState::kNone);
  ASSERT_EQ(g_systems.size(), 1u);
  EXPECT_EQ(g_systems[0]->GetViewPlayer(), 1);

  // The interior trigger is the third record; the node has no script object.
  Enter(2, 0);
  EXPECT_EQ(weather.GetState(0).mode, WeatherState::kInterior);
  EXPECT_EQ(weather.GetState(0).idA[0], 0u);  // no node of that name
  EXPECT_EQ(weather.GetState(0).idA[1], propertydata::GetBaseNameCRC("Drips"));
  EXPECT_EQ(State(2), "Active");
}

TEST_F(FogAndWeatherTriggers, FogColourChannelsOutOfRangeAreHeldToAByte) {
  Place({"Bright FogTrigger 0x90786E43=int:300 0x0C8E5D1E=int:-5 0x686DC93A=float:1"});
  Enter(0, 1);
  g_fog[1].UpdateSettings(600.0f);
  EXPECT_EQ(g_fog[1].GetColor().r, 255);
  EXPECT_EQ(g_fog[1].GetColor().b, 0);
}

}  // namespace
}  // namespace fog_weather_triggers_test
