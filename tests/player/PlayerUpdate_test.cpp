// The order of the player's per-frame update: its controllers before turning and
// movement, their post-update after the view; what a static camera, dying and the
// shell level leave out; timed invincibility; the event state machine's states.

#include <gtest/gtest.h>

#include <vector>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "game/Services.h"
#include "player/Player/IGrenadeCooking.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/WeaponClass.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/ai/TargetFixture.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace {

using playertest::PlayerWorld;

// A controller that pushes forward and records what the player showed it.
class Recorder : public IControlContext {
 public:
  // The position is noted before any input is given, so it shows where the previous frame left the
  // player. Forward input moves him along y, which is why only y is recorded.
  void PreUpdate(IControlled* controlled, float) override {
    Player* player = controlled->AsPlayer();
    positionsBefore.push_back(player->GetPosition().y);
    player->SetMovementInput(1.0f, 0.0f, 0.0f);
    player->SetLookInput(0.0f, 0.0f);
  }
  void PostUpdate(IControlled* controlled) override {
    Player* player = controlled->AsPlayer();
    positionsAfter.push_back(player->GetPosition().y);
    viewsAfter.push_back(player->View().GetMatrix().GetPos().y);
  }
  // Entry n belongs to the nth frame in which the controller was called, not the nth frame of the
  // test; an empty list therefore proves that it was left out.
  std::vector<float> positionsBefore, positionsAfter, viewsAfter;
};

class PlayerUpdate : public PlayerWorld {
 protected:
  // One whole frame is both calls, in this order, with a step of 1. The timed tests below count on
  // that step.
  void Frame() {
    player_->BeginUpdate(1.0f);
    player_->PostUpdate(1.0f);
  }
};

TEST_F(PlayerUpdate, ControllersRunBeforeMovementAndTheirPostUpdateAfterTheView) {
  StartAt({0.0f, 0.0f, 0.0f});
  auto* recorder = new Recorder;
  ASSERT_TRUE(player_->AddController(recorder));
  Frame();
  Frame();
  ASSERT_EQ(recorder->positionsBefore.size(), 2u);
  EXPECT_GT(recorder->positionsAfter[0], recorder->positionsBefore[0]) << "the input moved the player that frame";
  // Equal positions mean that nothing moves the player between one frame's post-update and the
  // next frame's controllers.
  EXPECT_EQ(recorder->positionsBefore[1], recorder->positionsAfter[0]);
  // A view updated before the movement, or after the controllers' post-update, would still show
  // the old position here.
  EXPECT_FLOAT_EQ(recorder->viewsAfter[0], recorder->positionsAfter[0]) << "the view followed before the post-update";
}

TEST_F(PlayerUpdate, AStaticCameraOrDyingLeavesTheControllersOut) {
  StartAt({0.0f, 0.0f, 0.0f});
  auto* recorder = new Recorder;
  player_->AddController(recorder);
  player_->SetStaticCameraInUse(true);
  // The input is set by hand because the skipped controller cannot set it; it must start above
  // zero for the check below to show that the frame cleared it.
  player_->SetMovementInput(1.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_TRUE(recorder->positionsBefore.empty());
  EXPECT_TRUE(recorder->positionsAfter.empty());
  EXPECT_EQ(player_->Movement().GetInput()[0], 0.0f) << "the input is taken away";
  player_->SetStaticCameraInUse(false);
  Frame();
  EXPECT_EQ(recorder->positionsBefore.size(), 1u);
  // The counts stay at the 1 reached in the frame after the static camera was released, so dying
  // leaves out both the controller's update and its post-update.
  player_->SetIsDying(true);
  Frame();
  EXPECT_EQ(recorder->positionsBefore.size(), 1u);
  EXPECT_EQ(recorder->positionsAfter.size(), 1u);
}

TEST_F(PlayerUpdate, EachFrameTheTargetingViewMakesThePlayerTheTargetOfEnemiesWithinThreeAndAHalfMetres) {
  StartAt({0.0f, 0.0f, 0.0f});
  // A living player is a precondition of the cases below, so the test stops here if he has no
  // health.
  ASSERT_GT(player_->GetHealth(), 0.0f);
  const CVector3 at = player_->GetPosition();
  struct Case {
    CVector3 offset;
    TargetableObject::ETeam team;
    bool targets;
  };
  // An Axis marker 3 metres away is inside the 3.5 metre reach and one at 3.6 is outside. The
  // Allied marker is also at 3 metres, so only its team keeps it from targeting the player.
  for (const Case& c :
       {Case{{0, 3, 0}, TargetableObject::kAxis, true}, Case{{3.6f, 0, 0}, TargetableObject::kAxis, false},
        Case{{0, -3, 0}, TargetableObject::kAllied, false}}) {
    // The marker lives for one pass of the loop, so each case meets the player with its own marker
    // alone.
    target_test::Marker enemy(at + c.offset, c.team);
    TargetingSystem& targeting = enemy.Targeting();
    Frame();
    EXPECT_EQ(targeting.GetLastComputedTarget() == &player_->GetTargetableObject(), c.targets) << c.offset.x;
    EXPECT_EQ(targeting.TargetIsInterrupt(), c.targets);
  }
}

TEST_F(PlayerUpdate, InTheShellLevelNothingButTheNodeUpdates) {
  StartAt({0.0f, 0.0f, 0.0f});
  auto* recorder = new Recorder;
  player_->AddController(recorder);
  auto& services = kestrel::game::g_services;
  // The service is global, so the old function is put back straight after the frame, before
  // anything is checked.
  const auto saved = services.levelIsShell;
  services.levelIsShell = [] { return true; };
  Frame();
  services.levelIsShell = saved;
  EXPECT_TRUE(recorder->positionsBefore.empty());
  EXPECT_TRUE(recorder->positionsAfter.empty());
}

// The script of a hand grenade held with its pin pulled.
class CookingGrenade : public IEventReceiver, public IGrenadeCooking {
 public:
  bool HandleEventOrMessage(IEvent&) override { return true; }
  bool IsCooking() const override { return cooking; }
  // Clearing the flag makes IsCooking false from then on, and the counter tells a stop by the
  // player from a grenade that was never cooking.
  void StopCooking() override {
    cooking = false;
    ++stops;
  }
  bool cooking = true;
  int stops = 0;
};

// The script of a weapon that cannot cook.
class RifleScript : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent&) override { return true; }
};

// Under a cinematic's letterbox a cooking grenade (known by its script, whatever its
// definition's name) stops cooking; with the letterbox shut, the pin still in, or a
// weapon whose script cannot cook in hand, nothing is stopped.
TEST_F(PlayerUpdate, ACookingGrenadeStopsCookingUnderTheLetterbox) {
  // The camera must be in the scene before StartAt, as the player is expected to have picked it up
  // by then; the letterbox opened below belongs to this camera's HUD.
  CHudCamera camera;
  camera.Initialize(0);
  CScene::g_scene.Reset();
  CScene::g_scene.AddCamera(&camera);
  StartAt({0.0f, 0.0f, 0.0f});
  ASSERT_EQ(player_->GetCamera(), &camera);
  struct Case {
    uint32_t weaponClass;
    bool grenade;
    bool cooking;
    bool letterbox;
    int stops;
  };
  // Only the second row meets every condition: a script that can cook, a pulled pin and an open
  // letterbox. Each other row lacks at least one of them and expects no stop.
  for (const Case& c : {Case{WeaponClass::kThrown, true, true, false, 0}, Case{WeaponClass::kThrown, true, true, true, 1},
                        Case{WeaponClass::kSecondThrown, true, false, true, 0},
                        Case{WeaponClass::kRifle, false, false, true, 0}}) {
    TriggerObject trigger;
    BSObject object(&trigger, 0x1234);
    CookingGrenade grenade;
    grenade.cooking = c.cooking;
    RifleScript rifle;
    // The two script classes are unrelated, so one side is cast to the shared base to give the
    // conditional a common type.
    IEventReceiver* script = c.grenade ? static_cast<IEventReceiver*>(&grenade) : &rifle;
    object.AddStateMachine(script);
    // Every row uses the same name, the rifle's too, so the name cannot be what tells a grenade
    // from a rifle.
    auto* model = new PlayerWeaponObject(NameCrc("PlayerGrenade"), c.weaponClass, 30.0f);
    model->SetScriptObject(&object);
    ASSERT_TRUE(player_->Inventory().AddModel(model));
    player_->Inventory().SetCurrent(model);
    if (c.letterbox) camera.GetHUD().GetLetterBox().Open(0.5f);
    Frame();
    EXPECT_EQ(grenade.stops, c.stops) << std::hex << c.weaponClass << " letterbox " << c.letterbox;
    // Cooking goes on only if it had begun and was not stopped: true in the first row, false in
    // the second after its stop, and false in the others from the start.
    EXPECT_EQ(grenade.cooking, c.cooking && c.stops == 0) << std::hex << c.weaponClass;
    camera.GetHUD().GetLetterBox().Close();
    // The model refers to the script object, and that to the scripts, all locals of this pass. The
    // weapon is therefore taken out of the hands and destroyed before the script is detached and
    // the locals go.
    player_->Inventory().SetCurrent(nullptr);
    player_->Inventory().DestroyAll();
    object.RemoveStateMachine(script);
  }
  // The scene was given the address of the local camera, so it is emptied before the camera goes
  // out of scope.
  CScene::g_scene.Reset();
}

// With a step of 1, the time goes from 2 to 1 in the first frame and the flag stays. The second
// frame reaches exactly 0, which must already end it; a test for less than zero would grant a
// third frame.
TEST_F(PlayerUpdate, InvincibilityReachedExactlyEndsThatFrame) {
  StartAt({0.0f, 0.0f, 0.0f});
  player_->Enable(Player::kInvincibleFlag);
  player_->Health().SetInvincibilityTime(2.0f);
  Frame();
  EXPECT_TRUE(player_->IsEnabled(Player::kInvincibleFlag));
  Frame();
  EXPECT_FALSE(player_->IsEnabled(Player::kInvincibleFlag));
  EXPECT_EQ(player_->Health().GetInvincibilityTime(), 0.0f);
}

TEST_F(PlayerUpdate, TheEventMachineIdlesAfterTheStartAndDiesOnce) {
  PlayerState* state = PlayerState::Of(*player_);
  ASSERT_NE(state, nullptr);
  // Before StartAt the machine is still in its root state, numbered 0; the start is what takes it
  // to idle.
  EXPECT_EQ(state->GetCurrentStateId(), 0u) << "the root waits for its player";
  StartAt({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(state->GetCurrentStateId(), ZQ::CRC32::CalcString("IdleState"));
  Frames(5, 1.0f);
  EXPECT_EQ(state->GetMoveState(), 2) << "running, as the movement event said";
  player_->TriggerScriptEvent(PlayerEvents::kEventForcedDeath, nullptr);
  EXPECT_EQ(state->GetCurrentStateId(), ZQ::CRC32::CalcString("DeadState"));
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_EQ(player_->GetStance(), Player::kStanceDead);
  // A second death event must leave the machine in the dead state, neither restarting it nor
  // leaving it.
  player_->TriggerScriptEvent(PlayerEvents::kEventForcedDeath, nullptr);
  EXPECT_EQ(state->GetCurrentStateId(), ZQ::CRC32::CalcString("DeadState"));
  // These are the same frames that had him running before his death, so the lock is what holds him
  // now. The limit is measured from the origin and so includes the ground covered in those earlier
  // frames.
  Frames(5, 1.0f);
  EXPECT_LT(player_->GetPosition().y, 2.0f) << "a locked player does not walk";
}

}  // namespace
