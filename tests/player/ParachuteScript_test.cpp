// The parachute's script through a drop as the player's drop states tell it: raised,
// the chute opened and unfolded, the fall, the landing that holds the player still
// until its animation is over, and the parachute put away; a drop restored in mid-air
// goes straight on with the fall. The answers go to the model's owner; everything else
// acts on the first local player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "game/Timer.h"
#include "objects/CWeaponFactory.h"
#include "player/scripts/ParachuteScript.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"

namespace parachute_script_test {
namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;

// Takes the parachute model's script through a drop by sending it player events and moving the
// timers on, and compares the state's name, the model's flags and the player's locks after the
// steps. The fixture loads this record, gives the player the model made from it and takes the
// script from that model's script object. Tell and Wait both hand back the state they leave, so a
// test reads as a chain in which a step starts where the one before it ended.
constexpr const char* kRecords =
    "resource PlayerParachute PlayerWeaponType\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:1\n"
    "field WeaponClass 2 crc:@0xBF742766\n";
constexpr uint32_t kLandingFlags = IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag;

class ParachuteScriptTest : public playertest::PlayerWorld {
 protected:
  // The weapon handler is registered before the stream with its "PlayerWeaponType" record is read,
  // and the record is read before the inventory is asked for a model by that name.
  void SetUp() override {
    PlayerWorld::SetUp();
    ESM::Timer::Init();
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(CScene::g_scene.AddAvatar(player_.get()));
    model_ = player_->Inventory().Add(LevelStreamId("PlayerParachute"), 1);
    ASSERT_NE(model_, nullptr);
    script_ = ParachuteScript::Of(model_->GetScriptObject());
    ASSERT_NE(script_, nullptr);
  }
  // Runs the other way round from SetUp: the models go before the player who carries them, the
  // player before the scene, and the base world last. The fixture deletes neither model_ nor
  // script_ itself.
  void TearDown() override {
    player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    ESM::Timer::Shutdown();
    PlayerWorld::TearDown();
  }
  // The event goes in through the model with the player as its sender, and the state is read
  // straight after. The name is returned as a std::string so that EXPECT_EQ compares the text and
  // not two pointers.
  std::string Tell(uint32_t event) {
    model_->TriggerScriptEvent(static_cast<int>(event), player_.get());
    return script_->GetStateName();
  }
  // Moves the timers on in a single step, so a change that is due within those ticks shows in the
  // returned name.
  std::string Wait(float ticks) {
    ESM::Timer::UpdateTimers(ticks);
    return script_->GetStateName();
  }

  PlayerWeaponObject* model_ = nullptr;
  ParachuteScript* script_ = nullptr;
};

TEST_F(ParachuteScriptTest, ADropRunsFromRaisingToPuttingAway) {
  EXPECT_STREQ(script_->GetStateName(), "Inactive");
  EXPECT_EQ(Tell(PlayerEvents::kEventRaiseEnd), "SwappingIn");
  EXPECT_TRUE(model_->GetStateFlags() & PlayerWeaponObject::kLoweredFlag) << "hidden while raised";
  EXPECT_FALSE(model_->IsEquipped());
  // Raising is a passing state: one tick later the script is back in Inactive, and that is where
  // the open-chute event finds it.
  EXPECT_EQ(Wait(1.0f), "Inactive");
  EXPECT_EQ(Tell(PlayerEvents::kEventOpenChute), "OpeningChute");
  EXPECT_FALSE(model_->GetStateFlags() & PlayerWeaponObject::kLoweredFlag);
  EXPECT_TRUE(model_->IsEquipped());
  // Waiting one tick less than the full time and then one more pins the length from both sides: a
  // shorter opening fails here, a longer one on the next line.
  EXPECT_EQ(Wait(ParachuteScript::kOpeningTicks - 1.0f), "OpeningChute");
  EXPECT_EQ(Wait(1.0f), "ControlledFall");
  EXPECT_EQ(Tell(PlayerEvents::kEventHitGround), "Landed");
  EXPECT_TRUE(player_->IsEnabled(kLandingFlags)) << "held still while landing";
  EXPECT_EQ(player_->GetViewMode(), Player::kViewParachuteLanding);
  EXPECT_EQ(Tell(PlayerEvents::kEventHitGround), "Landed") << "a second landing is ignored";
  EXPECT_EQ(Wait(ParachuteScript::kLandingTicks - 1.0f), "Landed");
  EXPECT_TRUE(player_->IsEnabled(kLandingFlags));
  // The end of the landing frees the player but leaves the state alone; it is the lower-end event
  // below that moves the script on.
  EXPECT_EQ(Wait(1.0f), "Landed");
  // The two locks are asked for one by one, so a lock left on shows whichever way IsEnabled treats
  // a mask of two flags.
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kTurningLockedFlag));
  EXPECT_EQ(Tell(PlayerEvents::kEventLowerEnd), "SwappingOut");
  EXPECT_FALSE(model_->GetStateFlags() & (PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag));
  EXPECT_EQ(Wait(1.0f), "Inactive");
}

// Events a state does not take leave it where it is; a restored drop skips the opening.
TEST_F(ParachuteScriptTest, EachStateTakesOnlyItsOwnEvents) {
  struct Case {
    const char* name;
    std::vector<uint32_t> events;
    const char* state;
  };
  const Case cases[] = {
      {"restored in mid-air", {PlayerEvents::kEventParachuteDropFromCheckpoint}, "ControlledFall"},
      {"ground before the chute", {PlayerEvents::kEventHitGround}, "Inactive"},
      {"put away before landing", {PlayerEvents::kEventOpenChute, PlayerEvents::kEventLowerEnd}, "OpeningChute"},
      {"open twice", {PlayerEvents::kEventParachuteDropFromCheckpoint, PlayerEvents::kEventOpenChute}, "ControlledFall"},
  };
  for (const Case& c : cases) {
    // The script keeps its state between cases, so it is put back by hand: without this the second
    // case would begin in ControlledFall. No ticks pass inside a case, which is why an opened
    // chute is still in OpeningChute at the end.
    script_->SetState(&ParachuteScript::s_state_Inactive);
    for (const uint32_t event : c.events) Tell(event);
    EXPECT_STREQ(script_->GetStateName(), c.state) << c.name;
  }
}

}  // namespace
}  // namespace parachute_script_test
