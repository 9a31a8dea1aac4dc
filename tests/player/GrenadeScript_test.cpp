// The player's grenade script on a grenade model of its own record: a fire press
// readies a throw and its release throws one grenade with the share of the throw window
// the button was held, at most 1; a release with nothing readied, or a press with no
// grenade in the hand, throws nothing; the next grenade comes from the reserve half a
// second after a throw; a grenade put away mid-throw is not thrown. A swing of the
// remote sets the strength by its acceleration. The aim button cooks the grenade: a
// cooked throw leaves with the rest of the fuse, and a cooked grenade held past its
// fuse goes off in the hand.

#include <gtest/gtest.h>


#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "objects/CWeapon.h"
#include "player/scripts/GrenadeScript.h"
#include "player/state/PlayerState.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "tests/player/WeaponModelFixture.h"

namespace grenade_script_test {
namespace {

class GrenadeScriptTest : public player_test::WeaponModelFixture {
 protected:
  void SetUp() override {
    WeaponModelFixture::SetUp();
    ReadRecords(
        "resource Grenade PlayerWeaponType\n"
        "field ClipSize 1 i:1\n"
        "field AmmoCapacity 1 i:3\n"
        "field ThrownBulletType 2 crc:Stick\n"
        "field BulletsPerShot 1 i:1\n"
        "field WeaponClass 2 crc:@0xED497BEA\n"
        "resource Dud PlayerWeaponType\n"
        "field ClipSize 1 i:1\n"
        "field AmmoCapacity 1 i:3\n"
        "field BulletsPerShot 1 i:1\n"
        "field WeaponClass 2 crc:@0xED497BEA\n"
        "resource Stick ThrownBulletType\n"
        "field MinSpeed 1 f:9\n"
        "field MaxSpeed 1 f:9\n"
        "field Fuse 1 f:4\n"
        "field Gravity 1 i:1\n"
        "field Timed 1 i:1\n");
  }
  // The grenade model as the player makes it, with its script; `count` grenades.
  GrenadeScript* Make(int count, const char* record = "Grenade") { return GrenadeScript::Of(MakeModel(record, count)); }
  // Ticks pass: the script's timers run, and the weapon's frame throws what was asked.
  void Pass(float ticks) {
    ESM::Timer::UpdateTimers(ticks);
    model_->GetWeapon()->PostUpdate(1.0f);
  }
  static int GrenadesInFlight() { return CBulletFactory::GetThrownPool().GetUsed(); }
};

TEST_F(GrenadeScriptTest, AReleaseThrowsWithTheHeldShareOfTheWindowAndTheNextComesHalfASecondLater) {
  const float window = g_playerTuning.grenadeThrowTimer;
  struct Case {
    float held;  // ticks between press and release
    float strength;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{window / 2.0f, 0.5f}, Case{window * 2.0f, 1.0f}}) {
    GrenadeScript* script = Make(3);
    ASSERT_NE(script, nullptr);
    const int before = GrenadesInFlight();
    EXPECT_FLOAT_EQ(script->GetFuseTime(), 4.0f * kTicksPerSecond);
    Send(PlayerEvents::kEventFire);
    Pass(c.held);
    EXPECT_EQ(GrenadesInFlight(), before) << "a press alone throws nothing";
    Send(PlayerEvents::kEventStopFire);
    Pass(0.0f);
    EXPECT_EQ(GrenadesInFlight(), before + 1) << c.held;
    EXPECT_NEAR(script->GetThrowStrength(), c.strength, 1e-4f) << c.held;
    EXPECT_EQ(model_->GetClip(), 0);
    EXPECT_EQ(model_->GetReserve(), 2);
    Pass(GrenadeScript::kDrawTicks - 1.0f);
    EXPECT_EQ(model_->GetClip(), 0) << "drawn too soon";
    Pass(1.0f);
    EXPECT_EQ(model_->GetClip(), 1);
    EXPECT_EQ(model_->GetReserve(), 1);
    Drop();
  }
}

TEST_F(GrenadeScriptTest, NothingIsThrownWithoutAReadiedThrowAGrenadeInHandOrOncePutAway) {
  struct Case {
    const char* what;
    int count;
    uint32_t events[3];
  };
  const Case cases[] = {
      {"a release with nothing readied", 3, {PlayerEvents::kEventStopFire, 0, 0}},
      {"a press with no grenade", 0, {PlayerEvents::kEventFire, PlayerEvents::kEventStopFire, 0}},
      {"put away mid-throw", 3, {PlayerEvents::kEventFire, PlayerEvents::kEventLowerEnd, PlayerEvents::kEventStopFire}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Make(c.count), nullptr) << c.what;
    for (uint32_t event : c.events) {
      if (event != 0) Send(event);
    }
    Pass(1.0f);
    EXPECT_EQ(GrenadesInFlight(), 0) << c.what;
    EXPECT_EQ(model_->GetClip() + model_->GetReserve(), c.count) << c.what;
    Drop();
  }
}

TEST_F(GrenadeScriptTest, TheNextGrenadeIsDrawnHalfASecondOfTicksAfterAThrow) {
  EXPECT_NEAR(GrenadeScript::kDrawTicks, 29.97f, 1e-4f);
}

TEST_F(GrenadeScriptTest, ASwingGivesItsStrengthByTheRemotesAcceleration) {
  struct Case {
    float acceleration;  // g, the mean of the last samples
    float vertical;      // g
    float strength;
    bool soft;
  };
  const Case cases[] = {
      {2.0f, 1.0f, 0.428571f, false}, {2.0f, 0.2f, 0.2142857f, true}, {1.25f, 1.0f, 0.0f, false},
      {3.875f, 1.0f, 1.5f, false},    {6.0f, 1.0f, 1.5f, false},      {6.0f, 0.0f, 0.75f, true},
  };
  for (const Case& c : cases) {
    bool soft = !c.soft;
    EXPECT_NEAR(GrenadeScript::SwingStrength(c.acceleration, c.vertical, soft), c.strength, 1e-5f) << c.acceleration;
    EXPECT_EQ(soft, c.soft) << c.acceleration << " " << c.vertical;
  }
}

// A throw window of 0 in the tuning is refused: throws go at full strength.
TEST_F(GrenadeScriptTest, AThrowWindowOfNothingThrowsAtFullStrength) {
  const float window = g_playerTuning.grenadeThrowTimer;
  struct Restore {
    float window;
    ~Restore() { g_playerTuning.grenadeThrowTimer = window; }
  } restore{window};
  g_playerTuning.grenadeThrowTimer = 0.0f;
  GrenadeScript* script = Make(3);
  ASSERT_NE(script, nullptr);
  const int before = GrenadesInFlight();
  Send(PlayerEvents::kEventFire);
  Pass(0.0f);
  Send(PlayerEvents::kEventStopFire);
  Pass(0.0f);
  EXPECT_EQ(GrenadesInFlight(), before + 1);
  EXPECT_FLOAT_EQ(script->GetThrowStrength(), 1.0f);
}

TEST_F(GrenadeScriptTest, ACookedGrenadeLeavesWithTheRestOfItsFuseOrGoesOffInTheHand) {
  const float fuse = 4.0f * kTicksPerSecond;
  struct Case {
    const char* what;
    int count;
    float heldCooked;  // ticks from the cook to the throw (no throw when past the fuse)
    int inFlight;      // grenades thrown or going off
    int clip;          // afterwards, once the next is drawn
    int reserve;
  };
  const Case cases[] = {
      {"thrown a second after the pin", 3, kTicksPerSecond, 1, 1, 1},
      {"held past the fuse", 3, fuse + 1.0f, 1, 1, 1},
      {"the last one held past the fuse", 1, fuse + 1.0f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    GrenadeScript* script = Make(c.count);
    ASSERT_NE(script, nullptr) << c.what;
    const int before = GrenadesInFlight();
    Send(PlayerEvents::kEventAim);
    EXPECT_TRUE(script->IsCooking()) << c.what;
    Pass(c.heldCooked);
    const bool wentOff = c.heldCooked > fuse;
    if (!wentOff) {
      Send(PlayerEvents::kEventFire);
      Send(PlayerEvents::kEventStopFire);
      Pass(0.0f);
      EXPECT_NEAR(script->GetLastDetonationTime(), fuse - c.heldCooked, 1e-3f) << c.what;
    }
    EXPECT_FALSE(script->IsCooking()) << c.what;
    EXPECT_EQ(GrenadesInFlight(), before + c.inFlight) << c.what;
    Pass(GrenadeScript::kDrawTicks);
    EXPECT_EQ(model_->GetClip(), c.clip) << c.what;
    EXPECT_EQ(model_->GetReserve(), c.reserve) << c.what;
    Drop();
  }
}

TEST_F(GrenadeScriptTest, CookingIsRefusedWithTheOptionOffWithoutAFuseOrOnceStopped) {
  struct Case {
    const char* what;
    const char* record;
    bool optionOn;
    bool stopped;  // the player gives the cooking up (a cinematic)
  };
  const Case cases[] = {
      {"the option off", "Grenade", false, false},
      {"a grenade without a fuse", "Dud", true, false},
      {"cooking given up", "Grenade", true, true},
  };
  struct Restore {
    ~Restore() { g_GameSettings.SetGrenadeCooking(true); }
  } restore;
  for (const Case& c : cases) {
    g_GameSettings.SetGrenadeCooking(c.optionOn);
    GrenadeScript* script = Make(3, c.record);
    ASSERT_NE(script, nullptr) << c.what;
    const int before = GrenadesInFlight();
    Send(PlayerEvents::kEventAim);
    if (c.stopped) script->StopCooking();
    g_GameSettings.SetGrenadeCooking(true);
    EXPECT_FALSE(script->IsCooking()) << c.what;
    Pass(5.0f * kTicksPerSecond);
    EXPECT_EQ(GrenadesInFlight(), before) << c.what << ": nothing goes off in the hand";
    EXPECT_EQ(model_->GetClip() + model_->GetReserve(), 3) << c.what;
    Drop();
  }
}

}  // namespace
}  // namespace grenade_script_test
