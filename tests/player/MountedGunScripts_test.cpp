// The mounted machine gun's and the tank main gun's scripts on models of their own
// records, without hand animations (a round then leaves at once): their tables, fire
// held refiring only when the gun may fire again, an empty clip that never shoots, the
// timed swaps and what they tell the walking world's player, and an owner that is not
// a player hearing nothing. A round is a shot the script asks of the weapon (its shoot
// mode), which the weapon's frame then fires.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "audio/GameSoundEvents.h"
#include "core/ResourceManager.h"
#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/scripts/MMGScript.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/TankMainGunScript.h"
#include "scene/CDestructorQueue.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"

namespace mounted_gun_scripts_test {
namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;

// The machine gun refires every 6 ticks and zooms; the tank gun refires every 30.
constexpr const char* kRecords =
    "resource Gun PlayerWeaponType\nfield ClipSize 1 i:100\nfield AmmoCapacity 1 i:100\n"
    "field FireInterval 1 i:6\nfield BulletsPerShot 1 i:1\nfield ZoomKind 1 i:1\n"
    "field ZoomFieldOfView 1 f:40\nfield WeaponClass 2 crc:@0x8EE65D66\n"
    "resource BareGun PlayerWeaponType\nfield ClipSize 1 i:100\nfield AmmoCapacity 1 i:100\n"
    "field FireInterval 1 i:6\nfield BulletsPerShot 1 i:1\nfield WeaponClass 2 crc:@0x8EE65D66\n"
    "resource Cannon PlayerWeaponType\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:10\n"
    "field FireInterval 1 i:30\nfield BulletsPerShot 1 i:1\nfield WeaponClass 2 crc:@0xCBC2A7B8\n";
constexpr float kGunInterval = 6.0f;
constexpr float kCannonInterval = 30.0f;

// A scene node that is not a player and counts the script events it is told.
class ListeningNode : public SceneNode {
 public:
  void TriggerScriptEvent(int, void*) override { ++heard; }
  int heard = 0;
};

// One event for the script, or (with kPass) ticks for its timers.
constexpr uint32_t kPass = 0xFFFFFFFFu;
struct Step {
  uint32_t event;
  float ticks = 0.0f;
};

class MountedGunScripts : public playertest::PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    ESM::Timer::Init();
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    CBulletFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    loose_.reset();
    player_->Inventory().DestroyAll();
    CDestructorQueue::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    ESM::Timer::Shutdown();
    PlayerWorld::TearDown();
  }
  // The record's model in the player's hands (or, loose, held by the listening node),
  // set up with the clip and reserve.
  PlayerWeaponObject* Make(const char* record, int clip, int reserve, bool loose = false) {
    PlayerWeaponObject* model = nullptr;
    if (loose) {
      loose_ = std::make_unique<PlayerWeaponObject>(LevelStreamId(record), 0, 0.0f);
      loose_->InitProperties(LevelStreamId(record));
      loose_->Init(LevelStreamId(record), clip + reserve, &listener_);
      model = loose_.get();
    } else {
      model = player_->Inventory().Add(LevelStreamId(record), clip + reserve);
    }
    if (model != nullptr) model->SetAmmo(clip, reserve);
    return model;
  }
  static void Run(PlayerWeaponObject& model, std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      if (step.event == kPass) {
        ESM::Timer::UpdateTimers(step.ticks);
      } else {
        model.TriggerScriptEvent(static_cast<int>(step.event), nullptr);
      }
    }
  }
  static std::string State(PlayerWeaponObject& model) {
    const IEventReceiver* script = model.GetScriptObject()->GetStateMachine(0);
    return script != nullptr ? script->GetStateName() : "";
  }
  // Whether the script asked the weapon for a round since the last look; the weapon's
  // frame then fires it and its refire delay starts.
  static bool Fired(PlayerWeaponObject& model) {
    CWeapon* weapon = model.GetWeapon();
    const bool fired = weapon->GetShootMode() == CWeapon::kSingleShot;
    weapon->PostUpdate(1.0f);
    return fired;
  }
  static void WeaponFrame(PlayerWeaponObject& model, float ticks) {
    if (ticks > 0.0f) model.GetWeapon()->PostUpdate(ticks);
  }

  ListeningNode listener_;
  std::unique_ptr<PlayerWeaponObject> loose_;
};

constexpr uint32_t kSetUp = PlayerEvents::kEventWeaponInit;
constexpr uint32_t kFire = PlayerEvents::kEventFire;
constexpr uint32_t kRelease = PlayerEvents::kEventStopFire;
constexpr uint32_t kSwapOut = PlayerEvents::kEventLowerEnd;
constexpr uint32_t kSwapIn = PlayerEvents::kEventRaiseEnd;
constexpr uint32_t kAnimationDone = 32;

TEST_F(MountedGunScripts, EventsWalkEachGunsTable) {
  struct Case {
    const char* record;
    const char* what;
    std::initializer_list<Step> steps;
    const char* state;
  };
  const Case cases[] = {
      {"Gun", "created", {}, "Inactive"},
      {"Gun", "set up", {{kSetUp}}, "Idle"},
      {"Gun", "the unsent set-up", {{ScriptMessage::kActivate}}, "Idle"},
      {"Gun", "raised for 4 ticks", {{kSwapIn}, {kPass, 4.0f}}, "SwappingIn"},
      {"Gun", "raised for 5 ticks", {{kSwapIn}, {kPass, 5.0f}}, "Idle"},
      {"Gun", "requests it has no use for", {{kSetUp}, {5}, {8}, {7}}, "Idle"},
      {"Gun", "fire", {{kSetUp}, {kFire}}, "Firing"},
      {"Gun", "fire let go", {{kSetUp}, {kFire}, {kRelease}}, "Idle"},
      {"Gun", "the arms' fire ended", {{kSetUp}, {kFire}, {kAnimationDone}}, "Idle"},
      {"Gun", "put away while firing", {{kSetUp}, {kFire}, {kSwapOut}, {kPass, 5.0f}}, "Inactive"},
      {"Cannon", "created", {}, "Inactive"},
      {"Cannon", "raised for 1 tick", {{kSwapIn}, {kPass, 1.0f}}, "Idle"},
      {"Cannon", "fire", {{kSetUp}, {kFire}}, "Firing"},
      {"Cannon", "fire let go", {{kSetUp}, {kFire}, {kRelease}}, "Firing"},
      {"Cannon", "the fire animation ended", {{kSetUp}, {kFire}, {kAnimationDone}}, "Idle"},
      {"Cannon", "the refire interval passed", {{kSetUp}, {kFire}, {kPass, kCannonInterval}}, "Idle"},
      {"Cannon", "put away", {{kSetUp}, {kSwapOut}, {kPass, 1.0f}}, "Inactive"},
  };
  for (const Case& c : cases) {
    PlayerWeaponObject* model = Make(c.record, 1, 0, true);
    ASSERT_NE(model, nullptr) << c.what;
    Run(*model, c.steps);
    EXPECT_EQ(State(*model), c.state) << c.record << ": " << c.what;
    loose_.reset();
  }
}

// The first press fires at once; held, the gun fires again once the refire delay has
// run out, or at once when the weapon reports a completed cycle with the trigger let go.
TEST_F(MountedGunScripts, HeldFireRefiresOnlyWhenTheGunMayFireAgain) {
  struct Case {
    const char* what;
    float ticks;  // of the weapon's frames after the first round
    bool cycled;
    bool triggerReleased;
    bool refires;
  };
  const Case cases[] = {
      {"within the delay", kGunInterval - 1.0f, false, false, false},
      {"after the delay", kGunInterval, false, false, true},
      {"a completed cycle with the trigger let go", 0.0f, true, true, true},
      {"a completed cycle with the trigger held", 0.0f, true, false, false},
      {"the trigger let go before the cycle completed", 0.0f, false, true, false},
  };
  for (const Case& c : cases) {
    PlayerWeaponObject* model = Make("Gun", 100, 0, true);
    ASSERT_NE(model, nullptr);
    Run(*model, {{kSetUp}, {kFire}});
    EXPECT_TRUE(Fired(*model)) << c.what;
    WeaponFrame(*model, c.ticks);
    model->GetWeapon()->SetCycled(c.cycled);
    model->GetWeapon()->SetTriggerReleased(c.triggerReleased);
    Run(*model, {{kFire}});
    EXPECT_EQ(Fired(*model), c.refires) << c.what;
    EXPECT_EQ(State(*model), "Firing") << c.what;
    if (c.refires) {
      EXPECT_FALSE(model->GetWeapon()->HasCycled()) << c.what;
    }
    loose_.reset();
  }
  // The tank gun refires only once its delay has run out.
  PlayerWeaponObject* cannon = Make("Cannon", 5, 0, true);
  ASSERT_NE(cannon, nullptr);
  Run(*cannon, {{kSetUp}, {kFire}});
  EXPECT_TRUE(Fired(*cannon));
  Run(*cannon, {{kFire}});
  EXPECT_FALSE(Fired(*cannon));
  WeaponFrame(*cannon, kCannonInterval);
  Run(*cannon, {{kFire}});
  EXPECT_TRUE(Fired(*cannon));
}

TEST_F(MountedGunScripts, AnEmptyClipNeverShoots) {
  for (const char* record : {"Gun", "Cannon"}) {
    PlayerWeaponObject* model = Make(record, 0, 0, true);
    ASSERT_NE(model, nullptr);
    Run(*model, {{kSetUp}, {kFire}});
    EXPECT_EQ(State(*model), "Firing") << record;
    EXPECT_FALSE(Fired(*model)) << record;
    Run(*model, {{kFire}, {MMGScript::kEventShoot}});
    EXPECT_FALSE(Fired(*model)) << record;
    loose_.reset();
  }
}

// Raised, the machine gun is sighted at its zoom and its owner aims through it; a gun
// without a zoom field of view leaves the view's own. Put away, the aim is cleared and
// the player hears that his movement changed.
TEST_F(MountedGunScripts, TheMachineGunsSwapsTellThePlayer) {
  const float ownFieldOfView = player_->GetFOV();
  PlayerWeaponObject* bare = Make("BareGun", 100, 0);
  ASSERT_NE(bare, nullptr);
  Run(*bare, {{kSwapIn}, {kPass, MMGScript::kTransitionTicks}});
  ASSERT_EQ(State(*bare), "Idle");
  player_->View().UpdateFOV(1000.0f);
  EXPECT_EQ(player_->GetFOV(), ownFieldOfView);

  PlayerWeaponObject* gun = Make("Gun", 100, 0);
  ASSERT_NE(gun, nullptr);
  player_->Inventory().SetCurrent(gun);
  Run(*gun, {{kSwapIn}});
  EXPECT_EQ(SoundAliasEvent::GetLastAlias(), MMGScript::kRaiseSoundAlias);
  EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), player_.get());
  Run(*gun, {{kPass, MMGScript::kTransitionTicks}});
  ASSERT_EQ(State(*gun), "Idle");
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_TRUE(gun->GetIronSights());
  EXPECT_TRUE(gun->HasStateFlag(PlayerWeaponObject::kReadyFlag));
  EXPECT_TRUE(gun->HasStateFlag(PlayerWeaponObject::kIdleFlag));
  player_->View().UpdateFOV(1000.0f);
  EXPECT_FLOAT_EQ(player_->GetFOV(), 40.0f);

  constexpr int kMoving = 0x4000;
  PlayerState::Of(*player_)->SetMoveState(kMoving);
  Run(*gun, {{kSwapOut}});
  EXPECT_TRUE(gun->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  Run(*gun, {{kPass, MMGScript::kTransitionTicks}});
  EXPECT_EQ(State(*gun), "Inactive");
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_NE(PlayerState::Of(*player_)->GetMoveState(), kMoving);
}

TEST_F(MountedGunScripts, TheTankGunsSwapsHideTheArmsAndAimThroughItUntilLowered) {
  PlayerWeaponObject* cannon = Make("Cannon", 1, 0);
  ASSERT_NE(cannon, nullptr);
  TankMainGunScript* script = TankMainGunScript::Of(cannon->GetScriptObject());
  ASSERT_NE(script, nullptr);
  PlayerArms arms;
  script->SetOwners(cannon, &arms);
  Run(*cannon, {{kSwapIn}, {kPass, TankMainGunScript::kTransitionTicks}});
  ASSERT_EQ(State(*cannon), "Idle");
  EXPECT_TRUE(arms.IsHidden());
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  Run(*cannon, {{kSwapOut}, {kPass, TankMainGunScript::kTransitionTicks}});
  EXPECT_EQ(State(*cannon), "Inactive");
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_FALSE(arms.IsHidden());
  script->SetOwners(cannon, nullptr);
}

TEST_F(MountedGunScripts, AnOwnerThatIsNotAPlayerHearsNothingOfTheSwaps) {
  for (const char* record : {"Gun", "Cannon"}) {
    PlayerWeaponObject* model = Make(record, 1, 0, true);
    ASSERT_NE(model, nullptr);
    listener_.heard = 0;
    Run(*model, {{kSwapIn}, {kPass, MMGScript::kTransitionTicks}, {kSwapOut}, {kPass, MMGScript::kTransitionTicks}});
    EXPECT_EQ(State(*model), "Inactive") << record;
    EXPECT_EQ(listener_.heard, 0) << record;
    loose_.reset();
  }
}

}  // namespace
}  // namespace mounted_gun_scripts_test
