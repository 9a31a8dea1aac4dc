// The player and a vehicle: the vehicle's enter prompt seats the player (locked, his
// weapon put away, the camera behind the vehicle), its exit prompt stands him beside
// it again; neither works while his weapon is busy; the vehicle view follows the
// vehicle smoothly from a start right at its target; and a vehicle that goes away
// leaves the view without one. The vehicle is built by the test.

#include <gtest/gtest.h>

#include <memory>

#include "core/MathFun.h"
#include "player/Player/CSAList.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"
#include "vehicles/CVehicle.h"

namespace player_vehicle_test {

using playertest::PlayerWorld;

constexpr uint32_t kRifle = 0x1111;

class PlayerVehicle : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    player_.reset();
    CScene::g_scene.Reset();
    static CHudCamera camera;
    camera_ = &camera;
    camera_->SetPlayerIndex(0);
    CScene::g_scene.AddCamera(camera_);
    player_.reset(new PlayerSP);
    player_->Init_Create(0);
    CScene::g_scene.AddAvatar(player_.get());
    StartAt({0.0f, 0.0f, 0.0f});
    camera_->Reset();
    player_->AttachCamera(*camera_);
    rifle_ = new PlayerWeaponObject(kRifle, 0, 30.0f);
    ASSERT_TRUE(player_->Inventory().AddModel(rifle_));
    player_->Inventory().SetCurrent(rifle_);
    vehicle_ = std::make_unique<CVehicle>();
    CScene::g_scene.Add(*vehicle_, nullptr);
    PlaceVehicle(CVector3(0.0f, 5.0f, 0.0f));
  }
  void TearDown() override {
    player_.reset();
    vehicle_.reset();
    CScene::g_scene.Reset();
    CVehicle::Reset();
    PlayerWorld::TearDown();
  }
  void PlaceVehicle(const CVector3& position) {
    CMatrix matrix(true);
    matrix.SetPos(position);
    vehicle_->SetTMLocalToWorld(matrix);
  }
  // The prompt comes into focus at the next post-update; then the action button.
  void UsePrompt() {
    player_->PostUpdate(1.0f);
    ASSERT_NE(player_->GetCSA(), nullptr);
    player_->TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventPlayerCSA), nullptr);
  }
  const CSAEntry* VehiclePrompt() { return player_->FindCSA(vehicle_->GetPromptId()); }

  CHudCamera* camera_ = nullptr;
  PlayerWeaponObject* rifle_ = nullptr;  // the player's
  std::unique_ptr<CVehicle> vehicle_;
};

TEST_F(PlayerVehicle, TheEnterPromptSeatsThePlayerAndTheExitPromptStandsHimBesideTheVehicle) {
  vehicle_->ActivateVehicleCSA(player_.get(), true);
  const CSAEntry* prompt = VehiclePrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->type, CVehicle::kPromptEnter);
  EXPECT_STREQ(prompt->text, "Press ACTION to enter vehicle");
  EXPECT_EQ(prompt->priority, 0u);
  EXPECT_EQ(prompt->GetOwner(), vehicle_.get());
  EXPECT_TRUE(vehicle_->IsPromptActive());

  UsePrompt();
  EXPECT_TRUE(vehicle_->IsPlayerDriving());
  EXPECT_EQ(player_->GetVehicle(), vehicle_.get());
  EXPECT_TRUE(player_->IsSeatedInVehicle());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewVehicle);
  EXPECT_TRUE(player_->IsEnabled(Player::kInVehicleFlag));
  EXPECT_TRUE(player_->IsEnabled(CVehicle::kCarriedFlag));
  EXPECT_TRUE(player_->IsEnabled(0x800u));
  EXPECT_TRUE(player_->IsEnabled(0x1000u));
  EXPECT_FALSE(player_->IsEnabled(CVehicle::kFreeFlags));
  EXPECT_TRUE(rifle_->HasStateFlag(PlayerWeaponObject::kLoweredFlag)) << "the weapon is put away";
  EXPECT_EQ(player_->GetParent(), vehicle_.get());
  EXPECT_EQ(vehicle_->GetSeat(0).occupant, player_.get());
  EXPECT_NE(camera_->GetParent(), player_.get()) << "the camera leaves the player";
  // The seat: the vehicle's own matrix without a seat attach point, moved back and down.
  EXPECT_NEAR(player_->GetPosition().y, 4.65f, 1e-5f);
  EXPECT_NEAR(player_->GetPosition().z, -0.65f, 1e-5f);
  // The driver is offered the way out.
  prompt = VehiclePrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->type, CVehicle::kPromptExit);
  EXPECT_STREQ(prompt->text, "Press ACTION to exit vehicle");

  UsePrompt();
  EXPECT_FALSE(vehicle_->IsPlayerDriving());
  EXPECT_EQ(vehicle_->GetCurrentPosition(), -1);
  EXPECT_EQ(vehicle_->GetSeat(0).occupant, nullptr);
  EXPECT_EQ(player_->GetVehicle(), nullptr);
  EXPECT_FALSE(player_->IsSeatedInVehicle());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_FALSE(player_->IsEnabled(Player::kInVehicleFlag | CVehicle::kCarriedFlag | CVehicle::kLockedFlags));
  EXPECT_TRUE(player_->IsEnabled(0x100u) && player_->IsEnabled(0x200u));
  EXPECT_FALSE(rifle_->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_NE(player_->GetParent(), vehicle_.get());
  EXPECT_EQ(camera_->GetParent(), player_.get());
  // Two to the left of the seat and two and a half above it, upright.
  EXPECT_NEAR(player_->GetPosition().x, -2.0f, 1e-5f);
  EXPECT_NEAR(player_->GetPosition().y, 4.65f, 1e-5f);
  EXPECT_NEAR(player_->GetPosition().z, 1.85f, 1e-5f);
  EXPECT_NEAR(player_->GetTMLocalToWorld().GetUp().z, 1.0f, 1e-6f);
  prompt = VehiclePrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->type, CVehicle::kPromptEnter) << "the vehicle is offered again";
  // The player stays out: the exit asks nothing more of the vehicle.
  player_->PostUpdate(1.0f);
  EXPECT_FALSE(vehicle_->IsPlayerDriving());
}

// Leaving turns the player by the angle between his heading and the vehicle's, also
// when the two agree and rounding makes their dot product a hair above 1.
TEST_F(PlayerVehicle, LeavingTurnsThePlayerByTheAngleToTheVehiclesHeading) {
  struct Case {
    const char* what;
    CVector3 front;
    float turn;
  };
  const Case cases[] = {{"the same heading, an axis a hair long", {0.0f, 1.0001f, 0.0f}, 0.0f},
                        {"a quarter turn", {-1.0f, 0.0f, 0.0f}, kestrel::core::kHalfPi},
                        {"the other way round", {0.0f, -1.0f, 0.0f}, kestrel::core::kPi}};
  for (const Case& c : cases) {
    CMatrix matrix(true);
    matrix.SetFront(c.front);
    matrix.SetRight(c.front.Cross(CVector3(0.0f, 0.0f, 1.0f)));
    matrix.SetPos(CVector3(0.0f, 5.0f, 0.0f));
    vehicle_->SetTMLocalToWorld(matrix);
    vehicle_->ActivateVehicleCSA(player_.get(), true);
    UsePrompt();
    ASSERT_TRUE(vehicle_->IsPlayerDriving()) << c.what;
    player_->SetYaw(0.0f);
    UsePrompt();
    ASSERT_FALSE(vehicle_->IsPlayerDriving()) << c.what;
    EXPECT_NEAR(player_->GetYaw(), c.turn, 1e-3f) << c.what;
  }
}

// Entering needs a current weapon that is idle and free; leaving, one that is idle or
// still put away as the seat left it (hidden, it is not idle). A vehicle is entered
// only while no one drives and left only while someone does.
TEST_F(PlayerVehicle, TheSeatChangesOnlyWithAWeaponAtRestAndTheRightPrompt) {
  rifle_->ClearStateFlags(PlayerWeaponObject::kIdleFlag);
  EXPECT_FALSE(vehicle_->HandlePlayerEntryCSA(player_.get()));
  EXPECT_FALSE(vehicle_->IsPlayerDriving());
  rifle_->SetStateFlags(PlayerWeaponObject::kIdleFlag);
  EXPECT_FALSE(vehicle_->HandlePlayerExitCSA(player_.get())) << "no one drives";
  EXPECT_TRUE(vehicle_->HandlePlayerEntryCSA(player_.get()));
  EXPECT_FALSE(vehicle_->HandlePlayerEntryCSA(player_.get())) << "someone drives";
  rifle_->ClearStateFlags(PlayerWeaponObject::kIdleFlag | PlayerWeaponObject::kLoweredFlag);
  EXPECT_FALSE(vehicle_->HandlePlayerExitCSA(player_.get())) << "a weapon in hand and busy";
  EXPECT_TRUE(vehicle_->IsPlayerDriving());
  rifle_->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  EXPECT_TRUE(vehicle_->HandlePlayerExitCSA(player_.get())) << "the weapon put away by the seat";
  EXPECT_FALSE(vehicle_->HandlePlayerEntryCSA(nullptr));
}

// Seated, the weapon the seat put away is hidden, neither ready nor idle; the exit
// prompt still lets the player out then, but not while a weapon in hand is busy.
TEST_F(PlayerVehicle, TheExitPromptWorksWithTheWeaponTheSeatPutAway) {
  struct Case {
    const char* what;
    bool putAway;
    bool out;
  };
  const Case cases[] = {{"put away by the seat", true, true}, {"in hand and busy", false, false}};
  for (const Case& c : cases) {
    rifle_->SetStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
    vehicle_->ActivateVehicleCSA(player_.get(), true);
    UsePrompt();
    ASSERT_TRUE(vehicle_->IsPlayerDriving()) << c.what;
    rifle_->ClearStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
    if (!c.putAway) rifle_->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
    UsePrompt();
    EXPECT_EQ(!vehicle_->IsPlayerDriving(), c.out) << c.what;
    if (vehicle_->IsPlayerDriving()) vehicle_->PlayerExit(player_.get());
  }
}

// The first vehicle frame puts the camera right at its target, 5 behind and 2 above
// the vehicle; later frames close on a moved target a share of the way; a reset view
// starts at the target again.
TEST_F(PlayerVehicle, TheVehicleViewStartsAtItsTargetAndThenFollowsSmoothly) {
  ASSERT_TRUE(vehicle_->HandlePlayerEntryCSA(player_.get()));
  Frames(1);
  const CVector3 first = camera_->GetTMLocalToWorld().GetPos();
  EXPECT_NEAR(first.x, 0.0f, 1e-5f);
  EXPECT_NEAR(first.y, 0.0f, 1e-5f);
  EXPECT_NEAR(first.z, 2.0f, 1e-5f);
  EXPECT_NEAR(player_->View().GetMatrix().GetPos().z, 2.0f, 1e-5f);
  PlaceVehicle(CVector3(3.0f, 5.0f, 1.0f));
  Frames(1);
  const CVector3 second = camera_->GetTMLocalToWorld().GetPos();
  const float s = 1.0f / 59.94f;
  EXPECT_NEAR(second.x, 3.0f * 5.0f * s, 1e-5f) << "sideways at five per second";
  EXPECT_NEAR(second.z, 2.0f + 15.0f * s, 1e-5f) << "in height at fifteen per second";
  EXPECT_NEAR(player_->View().GetVehicleViewPosition(0).x, first.x, 1e-5f);
  player_->View().ResetVehicleView();
  EXPECT_EQ(player_->View().GetVehicleViewPosition(0).LengthSquared(), 0.0f);
  EXPECT_EQ(player_->View().GetVehicleViewPosition(1).LengthSquared(), 0.0f);
  Frames(1);
  EXPECT_NEAR(camera_->GetTMLocalToWorld().GetPos().x, 3.0f, 1e-5f);
  EXPECT_NEAR(camera_->GetTMLocalToWorld().GetPos().z, 3.0f, 1e-5f);
}

// A vehicle destroyed under its driver leaves him a vehicle view without a vehicle:
// the camera stays where it was.
TEST_F(PlayerVehicle, AVehicleThatGoesAwayLeavesTheViewWithoutOne) {
  ASSERT_TRUE(vehicle_->HandlePlayerEntryCSA(player_.get()));
  Frames(1);
  const CVector3 before = camera_->GetTMLocalToWorld().GetPos();
  vehicle_.reset();
  EXPECT_EQ(player_->GetVehicle(), nullptr);
  Frames(2);
  EXPECT_EQ(camera_->GetTMLocalToWorld().GetPos().x, before.x);
  EXPECT_EQ(camera_->GetTMLocalToWorld().GetPos().z, before.z);
}

// A vehicle prompt whose owner is not a vehicle does nothing.
TEST_F(PlayerVehicle, AVehiclePromptOfSomethingElseDoesNothing) {
  CSAEntry entry(4321, 0, "", 0, true, false, CVehicle::kPromptEnter, CVector3(0.0f, 1.0f, 1.35f),
                 CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr);
  ASSERT_TRUE(player_->AddCSA(entry));
  UsePrompt();
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_FALSE(player_->IsEnabled(Player::kInVehicleFlag));
}

}  // namespace player_vehicle_test
