// The weapon power-up as a level places it: it decides whether to start active a
// hair's breadth after the level start (0.05994 ticks), retries a pick-up that could
// not be made a quarter of a second later (14.985 ticks), waits its respawn delay
// before the next one (or an activate message when it has none), is switched off by
// the deactivate message and is absent at a difficulty it does not name; one that gives
// its item straight away hands it to the local player; a checkpoint taken during the
// respawn wait resumes it with the time left. The bench makes no pick-ups, so every
// creation fails.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/pickups/WeaponPowerup.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "tests/script/LogicTriggerFixture.h"

namespace weapon_powerup_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

// The first local player, recording the weapons it is given.
class Receiver : public SceneNode, public IAvatarContext {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  // Only compared with null by the power-up.
  Player* AsPlayer() override { return reinterpret_cast<Player*>(&identity); }
  const Player* AsPlayer() const override { return reinterpret_cast<const Player*>(&identity); }
  void EquipGivenWeapon(uint32_t crc, int rounds) override { given.push_back({crc, rounds}); }
  std::vector<std::pair<uint32_t, int>> given;
  int identity = 0;
};

constexpr const char* kEveryDifficulty = "Green=int:1 Veteran=int:1 Elite=int:1 Hero=int:1";

class WeaponPowerupTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    WeaponPowerup::InitClass();
    CScene::g_scene.Reset();
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    LogicTriggerTest::TearDown();
  }
  // One power-up with the extra fields, carrying a rifle's worth of rounds.
  void PlaceOne(const std::string& fields) {
    Place({std::string("Supply WeaponPowerup ") + kEveryDifficulty +
           " 0xEB7EA942=text:PlayerRifle 0x4FBDD114=int:30 " + fields});
  }
  static std::string After(float ticks) {
    ESM::Timer::UpdateTimers(ticks);
    return State(0);
  }
};

TEST_F(WeaponPowerupTest, TheStartDecisionComesJustAfterTheLevelStart) {
  struct Case {
    const char* fields;
    const char* started;
  };
  const Case cases[] = {{"0x3543808E=int:1", "Active"}, {"0x3543808E=int:0", "Inactive"}, {"", "Inactive"}};
  for (const Case& c : cases) {
    PlaceOne(c.fields);
    EXPECT_EQ(State(0), "Uninitialized") << c.fields;
    EXPECT_EQ(After(0.05f), "Uninitialized") << c.fields;
    EXPECT_EQ(After(0.01f), c.started) << c.fields;
  }
}

TEST_F(WeaponPowerupTest, AFailedPickupIsRetriedAQuarterSecondLaterThroughTheRespawnWait) {
  struct Case {
    const char* fields;
    float waitTicks;  // the respawn wait before the next try; 0: until activated
  };
  const Case cases[] = {
      {"0x3543808E=int:1 0xEAE32FDE=float:2", 2.0f * 59.94f},
      {"0x3543808E=int:1 0xEAE32FDE=float:0", 0.0f},
  };
  for (const Case& c : cases) {
    PlaceOne(c.fields);
    ASSERT_EQ(After(0.06f), "Active") << c.fields;
    EXPECT_EQ(After(14.98f), "Active") << c.fields;
    EXPECT_EQ(After(0.01f), "WaitingToRespawn") << c.fields;
    if (c.waitTicks > 0.0f) {
      EXPECT_EQ(After(c.waitTicks - 0.5f), "WaitingToRespawn") << c.fields;
      EXPECT_EQ(After(0.5f), "Active") << c.fields;
    } else {
      EXPECT_EQ(After(1000.0f), "WaitingToRespawn") << c.fields << ": no delay, no timer";
      Message(ScriptMessage::kActivate, 0);
      EXPECT_EQ(State(0), "Active") << c.fields;
    }
    Message(ScriptMessage::kDeactivate, 0);
    EXPECT_EQ(State(0), "Inactive") << c.fields;
    EXPECT_EQ(After(100.0f), "Inactive") << c.fields << ": switched off, the retry is gone";
  }
}

TEST_F(WeaponPowerupTest, APowerupExistsOnlyAtTheDifficultiesItNames) {
  Place({"Supply WeaponPowerup Green=int:0 Veteran=int:1 0x3543808E=int:1"});
  EXPECT_EQ(State(0), "none");
}

TEST_F(WeaponPowerupTest, AnItemGivenStraightAwayGoesToTheLocalPlayerAndLeavesNoPickup) {
  Receiver player;
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  PlaceOne("0x3543808E=int:1 0x64EFE056=int:1 0xEAE32FDE=float:1");
  EXPECT_EQ(After(0.06f), "Active");
  ASSERT_EQ(player.given.size(), 1u);
  EXPECT_EQ(player.given[0].first, propertydata::GetBaseNameCRC("PlayerRifle"));
  EXPECT_EQ(player.given[0].second, 30);
  EXPECT_EQ(After(100.0f), "Active") << "no pickup to retry: it stays active";
  Message(ScriptMessage::kDeactivate, 0);
  Message(ScriptMessage::kActivate, 0);
  EXPECT_EQ(player.given.size(), 2u) << "each activation gives again";
}

TEST_F(WeaponPowerupTest, ACheckpointResumesTheRespawnWaitWithTheTimeLeft) {
  struct Case {
    const char* fields;
    float savedAfter;  // ticks into the wait when saved
    float resumesIn;   // ticks after the restore until it is active again; 0: never
  };
  const Case cases[] = {
      {"0x3543808E=int:1 0xEAE32FDE=float:2", 40.0f, 2.0f * 59.94f - 40.0f},
      {"0x3543808E=int:1 0xEAE32FDE=float:0", 40.0f, 0.0f},
      // A one-shot power-up whose pickup never was taken still has its respawn owed.
      {"0x3543808E=int:1 0xEAE32FDE=float:2 0x6672B460=int:1", 40.0f, 2.0f * 59.94f - 40.0f},
  };
  for (const Case& c : cases) {
    PlaceOne(c.fields);
    After(0.06f);
    ASSERT_EQ(After(14.985f), "WaitingToRespawn") << c.fields;
    After(c.savedAfter);
    Checkpoints().StoreCheckpoint();
    PlaceOne(c.fields);
    ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE) << c.fields;
    EXPECT_EQ(State(0), "WaitingToRespawn") << c.fields;
    if (c.resumesIn > 0.0f) {
      EXPECT_EQ(After(c.resumesIn - 0.5f), "WaitingToRespawn") << c.fields;
      EXPECT_EQ(After(0.5f), "Active") << c.fields;
    } else {
      EXPECT_EQ(After(1000.0f), "WaitingToRespawn") << c.fields;
    }
  }
}

}  // namespace
}  // namespace weapon_powerup_test
