// The player's grenade script on a grenade model of its own record: a fire press
// readies a throw and its release throws one grenade with the share of the throw window
// the button was held, at most 1; a release with nothing readied, or a press with no
// grenade in the hand, throws nothing; the next grenade comes from the reserve half a
// second after a throw; a grenade put away mid-throw is not thrown.

#include <gtest/gtest.h>

#include <memory>

#include "core/GameTicks.h"
#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/GrenadeScript.h"
#include "player/PlayerState.h"
#include "player/PlayerTuning.h"
#include "player/PlayerWeaponObject.h"
#include "render/RenderNodeFactory.h"
#include "scene/CDestructorQueue.h"
#include "tests/objects/AnimObjectSupport.h"
#include "tests/objects/WeaponTestSupport.h"
#include "world/HavokBase.h"

namespace grenade_script_test {
namespace {

class GrenadeScriptTest : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    ASSERT_TRUE(CreateHavokWorld());
    ESM::Timer::Init();
    PlayerWeaponObject::InitClass();
    kestrel::test::RegisterWeaponRecords();
    CWeaponFactory::Init();
    CBulletFactory::Init();
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 4, 0, 0});
    Parse(
        "resource Grenade PlayerWeaponType\n"
        "field ClipSize 1 i:1\n"
        "field AmmoCapacity 1 i:3\n"
        "field ThrownBulletType 2 crc:Stick\n"
        "field BulletsPerShot 1 i:1\n"
        "field WeaponClass 2 crc:@0xED497BEA\n"
        "resource Stick ThrownBulletType\n"
        "field MinSpeed 1 f:9\n"
        "field MaxSpeed 1 f:9\n"
        "field Fuse 1 f:4\n"
        "field Gravity 1 i:1\n"
        "field Timed 1 i:1\n");
  }
  void TearDown() override {
    model_.reset();
    CDestructorQueue::Reset();
    ESM::Timer::Shutdown();
    CWeaponFactory::Shutdown();
    CBulletFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    PlayerWeaponObject::Shutdown();
    LevelFixture::TearDown();
    ReleaseHavokWorld();
  }
  // The grenade model as the player makes it, with its script; `count` grenades.
  GrenadeScript* Make(int count) {
    model_ = std::make_unique<PlayerWeaponObject>(Id("Grenade"), 0, 0.0f);
    model_->InitProperties(Id("Grenade"));
    model_->Init(Id("Grenade"), count, &owner_);
    return GrenadeScript::Of(model_->GetScriptObject());
  }
  void Send(uint32_t event) { model_->TriggerScriptEvent(static_cast<int>(event), nullptr); }
  // Ticks pass: the script's timers run, and the weapon's frame throws what was asked.
  void Pass(float ticks) {
    ESM::Timer::UpdateTimers(ticks);
    model_->GetWeapon()->PostUpdate(1.0f);
  }
  static int GrenadesInFlight() { return CBulletFactory::GetThrownPool().GetUsed(); }

  SceneNode owner_;
  std::unique_ptr<PlayerWeaponObject> model_;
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
    Send(PlayerState::kEventFire);
    Pass(c.held);
    EXPECT_EQ(GrenadesInFlight(), before) << "a press alone throws nothing";
    Send(PlayerState::kEventStopFire);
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
    model_.reset();
    CDestructorQueue::Reset();
  }
}

TEST_F(GrenadeScriptTest, NothingIsThrownWithoutAReadiedThrowAGrenadeInHandOrOncePutAway) {
  struct Case {
    const char* what;
    int count;
    uint32_t events[3];
  };
  const Case cases[] = {
      {"a release with nothing readied", 3, {PlayerState::kEventStopFire, 0, 0}},
      {"a press with no grenade", 0, {PlayerState::kEventFire, PlayerState::kEventStopFire, 0}},
      {"put away mid-throw", 3, {PlayerState::kEventFire, PlayerState::kEventLowerEnd, PlayerState::kEventStopFire}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Make(c.count), nullptr) << c.what;
    for (uint32_t event : c.events) {
      if (event != 0) Send(event);
    }
    Pass(1.0f);
    EXPECT_EQ(GrenadesInFlight(), 0) << c.what;
    EXPECT_EQ(model_->GetClip() + model_->GetReserve(), c.count) << c.what;
    model_.reset();
    CDestructorQueue::Reset();
  }
}

}  // namespace
}  // namespace grenade_script_test
