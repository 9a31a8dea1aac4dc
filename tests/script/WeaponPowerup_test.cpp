// The weapon power-up as a level places it: it decides whether to start active a
// hair's breadth after the level start (0.05994 ticks), retries a pick-up that could
// not be made a quarter of a second later (14.985 ticks), waits its respawn delay
// before the next one (or an activate message when it has none), is switched off by
// the deactivate message and is absent at a difficulty it does not name. The bench
// makes no pick-ups, so every creation fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/WeaponPowerup.h"
#include "tests/script/LogicTriggerFixture.h"

namespace weapon_powerup_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

constexpr const char* kEveryDifficulty = "Green=int:1 Veteran=int:1 Elite=int:1 Hero=int:1";

class WeaponPowerupTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    WeaponPowerup::InitClass();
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

}  // namespace
}  // namespace weapon_powerup_test
