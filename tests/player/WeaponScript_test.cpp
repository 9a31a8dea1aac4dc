// The ordinary weapon script's state table on a rifle model of its own record, with no
// hand animations (each animation then ends at once and a shot lasts the refire
// interval): set-up, swaps, hiding and upgrades walk the table; a semi-automatic rifle
// fires once per press; an empty clip reloads on idle and clicks dry once per release;
// aiming and fidgets keep their timings; a reload's speaker sounds follow the weapon's
// table, drawn from the script's own random sequence.

#include <gtest/gtest.h>

#include <string>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "game/Timer.h"
#include "objects/CWeapon.h"
#include "player/scripts/GrenadeScript.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"
#include "tests/player/WeaponModelFixture.h"

namespace weapon_script_test {
namespace {

using WS = WeaponScript;

constexpr int kClipSize = 5;
constexpr float kFireInterval = 12.0f;  // frames

class WeaponScriptTest : public player_test::WeaponModelFixture {
 protected:
  void SetUp() override {
    WeaponModelFixture::SetUp();
    ReadRecords(
        "resource Rifle PlayerWeaponType\n"
        "field ClipSize 1 i:5\n"
        "field AmmoCapacity 1 i:40\n"
        "field FireInterval 1 i:12\n"
        "field BulletsPerShot 1 i:1\n"
        "field WeaponClass 2 crc:@0x03EAA50A\n");
  }
  // The rifle model as the player makes it, with its script, holding clip and reserve.
  WeaponScript* Make(int clip, int reserve) {
    BSObject* script = MakeModel("Rifle", clip + reserve);
    model_->SetAmmo(clip, reserve);
    return WS::Of(script);
  }
  void Pass(float ticks) { ESM::Timer::UpdateTimers(ticks); }
  std::string State(const WeaponScript& script) const { return script.GetStateName(); }
};

TEST_F(WeaponScriptTest, RequestsWalkTheStateTableWhenEveryAnimationEndsAtOnce) {
  struct Case {
    const char* what;
    uint32_t events[3];
    const char* state;
  };
  const Case cases[] = {
      {"created", {0, 0, 0}, "Inactive"},
      {"set up", {WS::kEventSetUp, 0, 0}, "Idle"},
      {"the unsent set-up", {WS::kEventSetUpUnsent, 0, 0}, "Idle"},
      {"swapped in", {WS::kEventSwapIn, 0, 0}, "Idle"},
      {"swapped in while up", {WS::kEventSetUp, WS::kEventSwapIn, 0}, "Idle"},
      {"swapped out", {WS::kEventSetUp, WS::kEventSwapOut, 0}, "Inactive"},
      {"a request while inactive", {WS::kEventFire, WS::kEventAim, WS::kEventReload}, "Inactive"},
      {"hidden for an action", {WS::kEventSetUp, WS::kEventHideForAction, 0}, "Hidden"},
      {"hidden and shown", {WS::kEventSetUp, WS::kEventHide, WS::kEventShow}, "Idle"},
      {"hidden and raised again", {WS::kEventSetUp, WS::kEventHide, WS::kEventRaiseAgain}, "Idle"},
      {"hidden and put away", {WS::kEventSetUp, WS::kEventHide, WS::kEventSwapOut}, "Inactive"},
      {"a strike without melee", {WS::kEventSetUp, WS::kEventMelee, 0}, "Idle"},
      {"a modifier detached", {WS::kEventSetUp, WS::kEventDetachModifier, 0}, "Inactive"},
      {"an upgrade attached", {WS::kEventAttachUpgrade, 0, 0}, "Idle"},
      {"a rifle grenade attached", {WS::kEventSetUp, WS::kEventAttachGrenade, 0}, "Idle"},
      {"a stance change without its animation", {WS::kEventSetUp, WS::kEventLowerStance, 0}, "Idle"},
      {"a reload", {WS::kEventSetUp, WS::kEventReload, 0}, "Idle"},
  };
  for (const Case& c : cases) {
    WeaponScript* script = Make(kClipSize, 10);
    ASSERT_NE(script, nullptr) << c.what;
    for (uint32_t event : c.events) {
      if (event != 0) Send(event);
    }
    EXPECT_EQ(State(*script), c.state) << c.what;
    if (std::string(c.state) == "Idle") {
      EXPECT_TRUE(model_->HasStateFlag(PlayerWeaponObject::kReadyFlag)) << c.what;
      EXPECT_TRUE(model_->HasStateFlag(PlayerWeaponObject::kIdleFlag)) << c.what;
    }
    Drop();
  }
}

TEST_F(WeaponScriptTest, ASemiAutomaticRifleFiresOncePerPressAndHoldsFiringForItsRefireInterval) {
  WeaponScript* script = Make(kClipSize, 10);
  ASSERT_NE(script, nullptr);
  CWeapon* weapon = model_->GetWeapon();
  ASSERT_NE(weapon, nullptr);
  Send(WS::kEventSetUp);
  Send(WS::kEventFire);
  EXPECT_EQ(State(*script), "Firing");
  EXPECT_EQ(weapon->GetShootMode(), WS::kShootType);
  EXPECT_FALSE(script->IsTriggerReleased());

  Pass(kFireInterval - 1.0f);
  EXPECT_EQ(State(*script), "Firing") << "the shot lasts the refire interval";
  Pass(1.0f);
  EXPECT_EQ(State(*script), "Idle");

  Send(WS::kEventFire);
  EXPECT_EQ(State(*script), "Idle") << "held down, the rifle does not fire again";
  Send(WS::kEventFireReleased);
  EXPECT_TRUE(script->IsTriggerReleased());
  Send(WS::kEventFire);
  EXPECT_EQ(State(*script), "Firing");
}

TEST_F(WeaponScriptTest, AnEmptyClipReloadsOnIdleAndClicksDryOncePerRelease) {
  struct Case {
    const char* what;
    int reserve;
    int clipAfterSetUp;
  };
  for (const Case& c : {Case{"rounds in reserve", 10, kClipSize}, Case{"nothing left", 0, 0}}) {
    WeaponScript* script = Make(0, c.reserve);
    ASSERT_NE(script, nullptr) << c.what;
    Send(WS::kEventSetUp);
    EXPECT_EQ(State(*script), "Idle") << c.what;
    EXPECT_EQ(model_->GetClip(), c.clipAfterSetUp) << c.what;
    Drop();
  }

  WeaponScript* script = Make(0, 0);
  Send(WS::kEventSetUp);
  EXPECT_TRUE(script->IsDryFireArmed());
  Send(WS::kEventFire);
  EXPECT_FALSE(script->IsDryFireArmed()) << "the first press clicks";
  EXPECT_EQ(State(*script), "Idle");
  Send(WS::kEventFireReleased);
  EXPECT_TRUE(script->IsDryFireArmed()) << "a release arms the click again";
}

// The timings the script keeps: the transition timer of aiming, the fidget delay, the
// shot's type, and the grenade script's draw after a throw.
TEST_F(WeaponScriptTest, TimingsAndShotFollowTheirValues) {
  EXPECT_FLOAT_EQ(WS::kTransitionTicks, 20.0f);
  EXPECT_EQ(WS::kShootType, static_cast<int>(CWeapon::kSingleShot));
  EXPECT_EQ(WS::kShotCount, 127);
  EXPECT_NEAR(GrenadeScript::kDrawTicks, 29.97f, 1e-4f);

  WeaponScript* script = Make(kClipSize, 10);
  ASSERT_NE(script, nullptr);
  Send(WS::kEventSetUp);
  const float delay = script->GetFidgetDelay();
  EXPECT_GE(delay, WS::kFidgetDelayMinimum);
  EXPECT_LT(delay, WS::kFidgetDelayMaximum);
  EXPECT_TRUE(script->GetFidgetTimer().IsArmed());
  EXPECT_FLOAT_EQ(script->GetFidgetTimer().GetTimeLeft(), delay * kTicksPerSecond);

  Send(WS::kEventAim);
  EXPECT_EQ(State(*script), "AimIn");
  EXPECT_FALSE(script->GetFidgetTimer().IsArmed()) << "leaving Idle stops the fidget timer";
  Pass(WS::kTransitionTicks - 0.5f);
  EXPECT_EQ(State(*script), "AimIn");
  // Sighted, a model whose owner is not aiming sights out again at once.
  Pass(0.5f);
  EXPECT_EQ(State(*script), "AimOut");
  Pass(WS::kTransitionTicks);
  EXPECT_EQ(State(*script), "Idle");
}

// Each entry: a weapon name id and, per sound, its lowest and highest effect.
TEST_F(WeaponScriptTest, ReloadSoundsFollowTheWeaponsTableWithoutMovingTheSharedSequence) {
  struct Case {
    uint32_t weapon;
    int count;
    int32_t low[10];
    int32_t high[10];
  };
  const Case cases[] = {
      {0x8D5FCA14, 1, {15}, {15}},
      {0x33E47806, 5, {0, 3, 6, 9, 12}, {2, 5, 8, 11, 14}},
      {0xC662E91E, 8, {39, 42, 45, 46, 47, 49, 50, 52}, {41, 44, 45, 46, 48, 49, 51, 52}},
      {0x392805E6, 10, {56, 59, 62, 63, 64, 67, 70, 71, 73, 74}, {58, 61, 62, 63, 66, 69, 70, 72, 73, 74}},
      {0x12345678, 4, {25, 28, 32, 35}, {27, 30, 33, 36}},
  };
  WeaponScript* script = Make(kClipSize, 10);
  ASSERT_NE(script, nullptr);
  MathFunSRandom(1);
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      int32_t effects[12] = {};
      ASSERT_EQ(script->ReloadSpeakerEffects(c.weapon, effects, 12), c.count) << std::hex << c.weapon;
      for (int i = 0; i < c.count; ++i) {
        EXPECT_GE(effects[i], c.low[i]) << std::hex << c.weapon << " sound " << i;
        EXPECT_LE(effects[i], c.high[i]) << std::hex << c.weapon << " sound " << i;
      }
    }
  }
  int32_t few[2] = {};
  EXPECT_EQ(script->ReloadSpeakerEffects(0x392805E6, few, 2), 2) << "the output's capacity bounds the list";
  EXPECT_EQ(kestrel::core::RandomStep(), 16838) << "the shared sequence has not moved";
}

}  // namespace
}  // namespace weapon_script_test
