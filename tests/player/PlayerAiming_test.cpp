// Aiming, zoom, the player's side of a shot, the view's kick, the sprint, reloading a
// weapon model's weapon, and pointer aiming: each on models made from "PlayerWeaponType"
// records with their in-world weapons, as the level gives them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include <map>

#include "core/CMatrix.h"
#include "core/CVector2.h"
#include "core/ResourceManager.h"
#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/control/CPlayerController.h"
#include "player/Player/PlayerExtension.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObjectExtension.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"
#include "tests/player/TutorialRequests.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CPauseMenu.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudObject.h"
#include "ui/TutorialManager.h"

namespace player_aiming_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

// Follows an input, be it an aim value, a held event or a pointer position, to what it does to the
// player: flags, field of view, kick, ammunition, the arms' matrix and the direction of a shot.
// The first fixture gives the player three models made from these records, with the rifle in hand;
// the one derived from it adds a screen of known size and a camera for the pointer tests. The
// expected values come from the records, such as the scope's view of 10 to 30 degrees in steps of
// 5, or from the camera's own extents.
constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ZoomFieldOfView 1 f:40\n"
    "field ClipSize 1 i:8\nfield AmmoCapacity 1 i:48\n"
    "resource Scope PlayerWeaponType\n"
    "field ZoomKind 1 i:3\nfield SniperScope 1 i:1\n"
    "field MinimumZoomView 1 f:10\nfield MaximumZoomView 1 f:30\nfield ZoomStep 1 f:5\n"
    "field ClipSize 1 i:5\nfield AmmoCapacity 1 i:20\nfield ReloadOnlyWhenEmpty 1 i:1\n"
    "resource Grenade PlayerWeaponType\n"
    "field WeaponClass 2 crc:@0xED497BEA\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:4\n";

class PlayerAiming : public PlayerWorld {
 protected:
  // The handler is registered before the stream is read, and the stream is read before the
  // inventory looks the models up by name. A failed ASSERT here keeps the test's body from
  // running, so the tests use rifle_ and its in-world weapon without checking them again.
  void SetUp() override {
    PlayerWorld::SetUp();
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
    player_->Health().Set(100.0f);
    rifle_ = player_->Inventory().Add(LevelStreamId("Rifle"), 48);
    scope_ = player_->Inventory().Add(LevelStreamId("Scope"), 20);
    grenade_ = player_->Inventory().Add(LevelStreamId("Grenade"), 4);
    ASSERT_NE(rifle_, nullptr);
    ASSERT_NE(rifle_->GetWeapon(), nullptr);
    player_->Inventory().SetCurrent(rifle_);
    player_->Inventory().SetPrimary(rifle_);
    player_->Inventory().SetGrenade(grenade_);
  }
  // The models are destroyed before the player and the player before the scene is emptied. The
  // factory and the weapon class are shut down after that, when the fixture's models are gone.
  void TearDown() override {
    player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    PlayerWorld::TearDown();
  }

  PlayerWeaponObject* rifle_ = nullptr;
  PlayerWeaponObject* scope_ = nullptr;
  PlayerWeaponObject* grenade_ = nullptr;
};

TEST_F(PlayerAiming, AimingRisesAboveThirtyTwoAndEndsBelowSixteen) {
  // Starting from a lowered weapon, 20 and 10 both leave it down: 20 is not above 32, and 10 has
  // nothing to end.
  player_->Aiming().Aim(20);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag)) << "16 to 32 changes nothing";
  player_->Aiming().Aim(10);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  player_->Aiming().Aim(200);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_TRUE(player_->IsEnabled(Player::kLeanModeFlag));
  EXPECT_TRUE(rifle_->GetIronSights());
  EXPECT_EQ(rifle_->GetZoomKind(), 2);
  EXPECT_FLOAT_EQ(player_->View().GetFOVRate(), Player::kAimFovRate);
  // The same 20 that left the weapon down now leaves it up. Between the two thresholds the former
  // state is kept, so an input that wavers there does not raise and lower the sights by turns.
  player_->Aiming().Aim(20);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  player_->Aiming().Aim(10);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_FALSE(player_->IsEnabled(Player::kLeanModeFlag));
  EXPECT_FALSE(rifle_->GetIronSights());
}

TEST_F(PlayerAiming, NoAimingWhileSprintingOrWithAWeaponThatCannotAim) {
  player_->Enable(Player::kSprintingFlag);
  player_->Aiming().Aim(255);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  // The sprint is ended before the grenade is taken, so the second refusal can come from the
  // weapon in hand alone.
  player_->Disable(Player::kSprintingFlag);
  player_->Inventory().SetCurrent(grenade_);
  player_->Aiming().Aim(255);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
}

TEST_F(PlayerAiming, AScopeZoomsBetweenItsLimitsWithOneLoopingSound) {
  player_->Inventory().SetCurrent(scope_);
  scope_->SetStateFlags(PlayerWeaponObject::kZoomFlag);
  const float savedFov = player_->GetFOV();
  player_->Aiming().Aim(255);
  ASSERT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  // From 20 the steps of 5 give 15, then 10, which is the record's minimum; a third step has no
  // room left and the view stays at 10.
  player_->View().SetFOV(20.0f);
  player_->Aiming().ZoomIn();
  EXPECT_FLOAT_EQ(player_->GetFOV(), 15.0f);
  EXPECT_TRUE(player_->Aiming().IsZoomSoundPlaying());
  EXPECT_EQ(player_->GetLastContextSound(), 25);
  player_->Aiming().ZoomIn();
  EXPECT_FLOAT_EQ(player_->GetFOV(), 10.0f);
  // At the limit the step stops the sound on that call.
  player_->Aiming().ZoomIn();
  EXPECT_FLOAT_EQ(player_->GetFOV(), 10.0f);
  EXPECT_FALSE(player_->Aiming().IsZoomSoundPlaying());
  player_->Aiming().ZoomOut();
  EXPECT_FLOAT_EQ(player_->GetFOV(), 15.0f);
  // The step is kept in the model as well as in the view, so the scope's own zoom follows from 10
  // back to 15.
  EXPECT_FLOAT_EQ(scope_->GetZoomFOV(), 15.0f);
  // A frame without a step ends the sound.
  Frames(1);
  EXPECT_FALSE(player_->Aiming().IsZoomSoundPlaying());
  player_->Aiming().Aim(0);
  player_->View().SetFOV(savedFov);
}

// Kick scales its first value by stance and by aiming, and the two shares multiply: prone and
// aiming give 0.25 * 0.75 = 0.1875, so a kick of 4 leaves 0.75 pending. The restore rate goes from
// 2 to 2.5 once, however many of the conditions hold. A new kick replaces the pending one: after
// the first case's 4 the crouched case reads 2, not 6.
TEST_F(PlayerAiming, TheKickShrinksCrouchedProneAndAiming) {
  struct Case {
    uint32_t flags;
    float share;
    float restore;
  };
  for (const Case& c : {Case{0, 1.0f, 2.0f}, Case{Player::kCrouchedFlag, 0.5f, 2.5f},
                        Case{Player::kProneFlag, 0.25f, 2.5f},
                        Case{Player::kProneFlag | IAvatarContext::kAimingFlag, 0.1875f, 2.5f},
                        Case{IAvatarContext::kAimingFlag, 0.75f, 2.5f}}) {
    player_->Enable(c.flags);
    player_->Aiming().Kick(4.0f, 2.0f);
    // The flags are cleared before the results are read, because the shares are settled at the
    // moment of the kick.
    player_->Disable(c.flags);
    EXPECT_FLOAT_EQ(player_->Aiming().GetKickPending(), 4.0f * c.share) << c.flags;
    EXPECT_FLOAT_EQ(player_->Aiming().GetKickRestoreRate(), c.restore) << c.flags;
  }
}

TEST_F(PlayerAiming, WhileSprintingOnlyTheGrenadeIsThrown) {
  player_->Enable(Player::kSprintingFlag);
  player_->ShootWeapon();
  EXPECT_FALSE(player_->IsEnabled(Player::kFiredThisFrameFlag));
  // The sprint flag stays on for the second shot, so the model in hand is the one thing that
  // differs. The rifle has to come first: the flag that marks a shot is not cleared in between.
  player_->Inventory().SetCurrent(grenade_);
  player_->ShootWeapon();
  EXPECT_TRUE(player_->IsEnabled(Player::kFiredThisFrameFlag));
  player_->Disable(Player::kSprintingFlag);
}

TEST_F(PlayerAiming, AWeaponWhoseFiringIsSwitchedOffRefusesTheShot) {
  for (const bool disabled : {true, false}) {
    // Cleared before each pass so that a mark left by an earlier shot cannot pass for a new one.
    // The second pass fires the same rifle with the switch off, which shows that the first refusal
    // came from the switch.
    player_->Disable(Player::kFiredThisFrameFlag | Player::kShotThisFrameFlag);
    rifle_->GetWeapon()->SetFireDisabled(disabled);
    player_->ShootWeapon();
    EXPECT_EQ(player_->IsEnabled(Player::kFiredThisFrameFlag), !disabled) << "fire disabled " << disabled;
  }
  player_->Disable(Player::kFiredThisFrameFlag | Player::kShotThisFrameFlag);
}

TEST_F(PlayerAiming, ASprintStandsUpAndSpeedsUpButNotUnderALowCeiling) {
  player_->SetMovementInput(1.0f, 0.0f, 0.0f);
  player_->Movement().HoldingSprint();
  EXPECT_TRUE(player_->IsEnabled(Player::kSprintingFlag));
  EXPECT_TRUE(player_->Movement().IsSprintStarted());
  // The first call starts the sprint; it is after the second, with the sprint already running,
  // that the speed is expected above 1.
  player_->Movement().HoldingSprint();
  EXPECT_GT(player_->Movement().GetSprintSpeedMultiplier(), 1.0f);
  player_->Movement().StopSprinting();
  EXPECT_FALSE(player_->IsEnabled(Player::kSprintingFlag));
  EXPECT_FLOAT_EQ(player_->Movement().GetSprintSpeedMultiplier(), 1.0f);
  // Crouched under the low ceiling: the sprint is refused and the player stays down.
  player_->Movement().SetSprintStarted(false);
  CMatrix place(true);
  place.SetPos(CVector3(2.0f, 22.0f, 0.0f));
  player_->SetTMLocalToWorld(place);
  // Ten frames let the player come to rest at the new place before his stance is changed.
  Frames(10);
  // The stance is set without its test, so he is surely down when the sprint begins. What is under
  // test is the standing up that a sprint needs and that the ceiling does not allow.
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  player_->SetMovementInput(1.0f, 0.0f, 0.0f);
  player_->Movement().HoldingSprint();
  EXPECT_FALSE(player_->IsEnabled(Player::kSprintingFlag));
  EXPECT_EQ(player_->GetStance(), Player::kStanceCrouching);
}

// A reload of a gun in hand asks for the reload tutorial, one with the grenade in hand
// does not; raising a scope to the eye asks for the zoom tutorial, iron sights do not.
TEST_F(PlayerAiming, AReloadOrARaisedScopeAsksForItsTutorial) {
  playertest::TutorialRequests tutorials;
  // A failed ASSERT inside Listen would return from Listen alone; this wrapper makes it end the
  // test too, before requests are read that nobody listened for.
  ASSERT_NO_FATAL_FAILURE(tutorials.Listen(player_.get()));

  rifle_->StartReloading();
  // TakeAsked hands over the request and clears it, giving -1 when there is none; otherwise the
  // reload request would still be found in the next check.
  EXPECT_EQ(tutorials.TakeAsked(), TutorialManager::TUTORIAL_RELOAD);
  rifle_->DoneReloading();
  player_->Inventory().SetCurrent(grenade_);
  // The rifle is again the model that reloads, so the request depends on what the player holds and
  // not on which model is reloading.
  rifle_->StartReloading();
  EXPECT_EQ(tutorials.TakeAsked(), -1) << "the grenade in hand";
  rifle_->DoneReloading();

  player_->Inventory().SetCurrent(rifle_);
  player_->Aiming().Aim(255);
  ASSERT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_EQ(tutorials.TakeAsked(), -1) << "iron sights";
  player_->Aiming().Aim(0);
  player_->Inventory().SetCurrent(scope_);
  player_->Aiming().Aim(255);
  ASSERT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_EQ(tutorials.TakeAsked(), TutorialManager::TUTORIAL_ZOOM);
  player_->Aiming().Aim(0);

  // The pause screen is a global that outlives this test, so it is put back before the next one
  // runs.
  g_PauseScreen.DisablePauseGame();
  g_PauseScreen.Shutdown();
}

TEST_F(PlayerAiming, AReloadFillsTheClipFromTheReserve) {
  struct Case {
    int clip, reserve;
    bool ok;
    int clipAfter, reserveAfter;
  };
  // A reload moves the smaller of the clip's free room and the reserve, and the sum stays the
  // same. With a clip of 8, 3+40 moves 5 and gives 8+35, while 3+2 moves the last 2 and gives 5+0.
  // A full clip or an empty reserve refuses and changes nothing.
  for (const Case& c : {Case{8, 40, false, 8, 40}, Case{3, 40, true, 8, 35}, Case{3, 2, true, 5, 0},
                        Case{3, 0, false, 3, 0}}) {
    rifle_->SetAmmo(c.clip, c.reserve);
    EXPECT_EQ(rifle_->IsOkToReload(), c.ok) << c.clip << "+" << c.reserve;
    // DoneReloading makes the transfer by itself, with no StartReloading before it. It is called
    // just for the cases that allow a reload, so the refused ones check that asking leaves the
    // counts alone.
    if (c.ok) rifle_->DoneReloading();
    EXPECT_EQ(rifle_->GetClip(), c.clipAfter) << c.clip << "+" << c.reserve;
    EXPECT_EQ(rifle_->GetReserve(), c.reserveAfter) << c.clip << "+" << c.reserve;
  }
  // A weapon that reloads only when empty refuses while the clip holds rounds.
  scope_->SetAmmo(2, 10);
  EXPECT_FALSE(scope_->IsOkToReload());
  scope_->SetAmmo(0, 10);
  EXPECT_TRUE(scope_->IsOkToReload());
}

// ---------------------------------------------------------------- pointer aiming

class WeaponPointerAiming : public PlayerAiming {
 protected:
  void SetUp() override {
    PlayerAiming::SetUp();
    savedWidth_ = CScreen::m_sWidth;
    savedHeight_ = CScreen::m_sHeight;
    // A fixed size gives the pixel positions in these tests their meaning. The middle is 320, 240,
    // and the pointer's offsets of 2 and 6 are added to a position before it is used, so 318, 234
    // aims at the middle and 638 reaches the right edge.
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 480;
    camera_.Initialize(0);
    camera_.CalculateAndSetPerspective(0.6108652f);
    camera_.SetNearPlane(1.0f);
    camera_.SetFarPlane(100.0f);
    // The weapon aims through slot 0's camera: a scene left with cameras is emptied.
    CScene::g_scene.Reset();
    CScene::g_scene.AddCamera(&camera_);
    // The active display is the camera's own, so the crosshair the tests move is the one the
    // weapon reads.
    CHeadsUpDisplay::sm_pActiveHUD = &camera_.GetHUD();
  }
  // The active display and the scene let go of the camera before the base fixture takes down the
  // player. The screen's size is static and shared with other tests, so the saved values go back.
  void TearDown() override {
    g_inputMgr.ResetPointers();
    CHeadsUpDisplay::sm_pActiveHUD = nullptr;
    CScene::g_scene.Reset();
    CScreen::m_sWidth = savedWidth_;
    CScreen::m_sHeight = savedHeight_;
    PlayerAiming::TearDown();
  }
  // The camera at the place looking along +y (+x right, +z up).
  void Look(const CVector3& position) {
    CMatrix view(true);
    view.SetPos(position);
    camera_.SetTMLocalToWorld(view);
  }

  // Lives as long as the program: the scene keeps its slot until it is reset.
  static inline CHudCamera camera_;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(WeaponPointerAiming, TheCrosshairAtTheCentreLessItsOffsetsFiresAlongTheView) {
  Look({0.0f, -30.0f, 6.0f});
  HudObject& crosshair = camera_.GetHUD().GetCrosshair();
  crosshair.m_position.x = 320.0f - PlayerWeaponObjectExtension::pointerXOffset;
  crosshair.m_position.y = 240.0f - PlayerWeaponObjectExtension::pointerYOffset;
  // The direction starts straight up, away from the expected answer, so a call that left it
  // untouched would fail.
  CVector3 direction(0.0f, 0.0f, 1.0f);
  rifle_->GetExtension().AdjustFireDirectionForRevolutionAiming(direction);
  EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
  EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
  // The near plane lies 1 ahead of the camera and the view runs along +y, hence an offset of 1 in
  // y.
  EXPECT_NEAR(rifle_->GetExtension().GetNearOffset().y, 1.0f, 1e-6f);
  // At the right edge the shot leaves at the horizontal half field of view.
  const CVector3 edge = rifle_->GetExtension().CalculateDirectionFromScreenCoords(638.0f, 234.0f);
  // For a unit vector, y is the cosine of its angle to the view axis, and the camera's extent is
  // the tangent of half its field of view. Both sides are therefore the same angle.
  EXPECT_NEAR(std::acos(edge.y), std::atan(camera_.GetXExtent()), 1e-5f);
  EXPECT_GT(edge.x, 0.0f);
  // The camera is static and its crosshair outlives the test, so the position is put back.
  crosshair.m_position = CVector3{0.0f, 0.0f, 0.0f};
}

// The heading (positive right) and the elevation of a matrix's front axis.
float Heading(const CMatrix& matrix) { return std::atan2(matrix.GetFront().x, matrix.GetFront().y); }
// Takes the front axis to be of unit length: its z is then the sine of the elevation.
float Elevation(const CMatrix& matrix) { return std::asin(matrix.GetFront().z); }

TEST_F(WeaponPointerAiming, TheArmsTurnMostOfTheWayTowardThePointerAboutTheEye) {
  ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
  Look({0.0f, -30.0f, 6.0f});
  const float share = PlayerExtension::kWeaponAimShare;
  const float right = std::atan(camera_.GetXExtent());
  const float up = std::atan(camera_.GetYExtent());
  struct Case {
    const char* name;
    CVector2 pointer;
    PlayerWeaponObject* model;
    float heading;
    float elevation;
  };
  // The offsets of 2 and 6 bring these positions to the screen's borders: 638 becomes 640, -6
  // becomes 0, and -2, 474 becomes 0, 480. In the corner both angles are expected in full, so
  // heading and elevation are worked out apart from each other and not read off one slanted ray.
  // The grenade turns nothing, though its pointer is the one that raises the rifle.
  const Case cases[] = {
      {"the centre less the offsets", {318.0f, 234.0f}, rifle_, 0.0f, 0.0f},
      {"the right edge", {638.0f, 234.0f}, rifle_, share * right, 0.0f},
      {"the top edge", {318.0f, -6.0f}, rifle_, 0.0f, share * up},
      {"the lower left corner", {-2.0f, 474.0f}, rifle_, -share * right, -share * up},
      {"the top edge with a grenade in hand", {318.0f, -6.0f}, grenade_, 0.0f, 0.0f},
  };
  const CVector3 eye = player_->View().CameraJointMatrix().GetPos();
  for (const Case& c : cases) {
    player_->Inventory().SetCurrent(c.model);
    g_inputMgr.SetPointerCoords(0, c.pointer);
    // The call turns the matrix it is given, so each case starts from a fresh identity matrix; a
    // reused one would add up the turns.
    CMatrix weapon(true);
    player_->GetExtension().AdjustWeaponAimMatrix(weapon);
    EXPECT_NEAR(Heading(weapon), c.heading, 1e-5f) << c.name;
    EXPECT_NEAR(Elevation(weapon), c.elevation, 1e-5f) << c.name;
    // A turn about the origin would carry the eye along. The matrix must also hold the shift that
    // brings the eye back, or the arms would slide across the view as the pointer moves.
    const CVector3 pivot = weapon.TransformPoint(eye);
    EXPECT_NEAR((pivot - eye).Length(), 0.0f, 1e-5f) << c.name << ": the eye stays where it is";
  }
  player_->Inventory().SetCurrent(rifle_);
  // Before an input update places the pointer it is the screen's centre: the arms turn
  // by the pointer's offsets only, right and down.
  g_inputMgr.ResetPointers();
  CMatrix unplaced(true);
  player_->GetExtension().AdjustWeaponAimMatrix(unplaced);
  g_inputMgr.SetPointerCoords(0, CVector2(320.0f, 240.0f));
  CMatrix centre(true);
  player_->GetExtension().AdjustWeaponAimMatrix(centre);
  // Compared exactly and not within a tolerance: an unplaced pointer has to give the very same
  // matrix as one placed at 320, 240.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_EQ(unplaced.m[row][column], centre.m[row][column]);
  }
  EXPECT_GT(Heading(centre), 0.0f);
  EXPECT_LT(Elevation(centre), 0.0f);
}

TEST_F(WeaponPointerAiming, TheViewTurnsTheArmsUnlessTheParachuteFalls) {
  ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
  Look({0.0f, -30.0f, 6.0f});
  g_inputMgr.SetPointerCoords(0, CVector2(638.0f, 234.0f));
  const float turned = PlayerExtension::kWeaponAimShare * std::atan(camera_.GetXExtent());
  // It is the view's update that writes the arms' matrix into the model, so one follows each
  // change of flag or mode before the heading is read.
  player_->View().Update(1.0f);
  EXPECT_NEAR(Heading(rifle_->GetTMLocalToParent()), turned, 1e-5f);
  player_->Enable(IAvatarContext::kAimingFlag);
  player_->View().Update(1.0f);
  EXPECT_NEAR(Heading(rifle_->GetTMLocalToParent()), turned, 1e-5f) << "raised to the eye";
  player_->Disable(IAvatarContext::kAimingFlag);
  // The pointer is still at the right edge, so the heading of 0 comes from the view mode and not
  // from a centred pointer.
  player_->SetViewMode(Player::kViewParachuteFall, false);
  player_->View().Update(1.0f);
  EXPECT_NEAR(Heading(rifle_->GetTMLocalToParent()), 0.0f, 1e-6f) << "under the parachute";
  player_->SetViewMode(Player::kViewFirstPerson, false);
}

// The view leans only while the weapon is raised: the arms then lean with it, turned
// and moved as the camera is.
TEST_F(WeaponPointerAiming, WhileAimingTheArmsLeanWithTheView) {
  ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
  Look({0.0f, -30.0f, 6.0f});
  // At this position the pointer adds no turn, so whatever turn the arms show comes from the lean.
  g_inputMgr.SetPointerCoords(0, CVector2(318.0f, 234.0f));
  player_->SetPitch(0.0f);
  player_->Enable(IAvatarContext::kAimingFlag | Player::kLeanModeFlag);
  player_->View().SetLeanValues(1.0f, 0.0f);
  player_->View().Update(1.0f);
  CMatrix toPlayer;
  // The arms' matrix is relative to their parent while the view's is in world space. Multiplying
  // the view by the inverse of the player's matrix brings it into the player's space, where the
  // two can be compared axis by axis.
  toPlayer.FastInverse(player_->GetTMLocalToWorld());
  CMatrix camera;
  camera.Multiply(player_->View().GetMatrix(), toPlayer);
  const CMatrix& arms = rifle_->GetTMLocalToParent();
  // Makes sure there is a lean to follow: with a level view the comparisons below could hold even
  // if the arms ignored it.
  EXPECT_GT(std::fabs(camera.GetRight().z), 0.01f) << "the view rolls";
  for (const auto& [armsAxis, cameraAxis] : {std::pair{arms.GetRight(), camera.GetRight()},
                                             std::pair{arms.GetFront(), camera.GetFront()},
                                             std::pair{arms.GetUp(), camera.GetUp()}}) {
    EXPECT_NEAR((armsAxis - cameraAxis).Length(), 0.0f, 1e-5f);
  }
  const CVector3 eye = player_->View().CameraJointMatrix().GetPos();
  // A turn about the eye alone would leave this point in place. It has to land on the leaned
  // camera's position, which shows that the arms are moved as well as turned.
  EXPECT_NEAR((arms.TransformPoint(eye) - camera.GetPos()).Length(), 0.0f, 1e-5f);
  player_->Disable(IAvatarContext::kAimingFlag | Player::kLeanModeFlag);
  player_->View().SetLeanValues(0.0f, 0.0f);
}

// Entering aim mode: the limits centre on where the pointer aims (a tenth of the way
// when fine, not at all within the weapon's minimum radius), and reach 35 degrees
// either side and 20 up and down, shared out by where the crosshair sits.
TEST_F(WeaponPointerAiming, TheAimingLimitsCentreOnThePointerAndShareTheirRangeByTheCrosshair) {
  ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
  Look({0.0f, -30.0f, 6.0f});
  const float savedScale[2] = {CScreen::m_2dXScale, CScreen::m_2dYScale};
  // With both scales at 1 a crosshair position counts in the same pixels as the screen set up by
  // the fixture, so 320, 240 is its middle and 640, 480 its lower right corner.
  CScreen::m_2dXScale = CScreen::m_2dYScale = 1.0f;
  player_->SetYaw(0.5f);
  player_->SetPitch(0.1f);
  // The factor from the pointer's angle to the shift of the centre: 0.3, scaled by how far the
  // present view is wider than the rifle's zoomed one. It must be above 0, or the edge cases would
  // expect the same centre as the middle one.
  const float s = 0.3f * player_->GetFOV() / rifle_->GetZoomFOV();
  ASSERT_GT(s, 0.0f);
  const float right = std::atan(camera_.GetXExtent());
  const float up = std::atan(camera_.GetYExtent());
  const float side = 0.6108652f;
  const float rise = 0.34906584f;
  struct Case {
    const char* name;
    CVector2 pointer;
    bool fine;
    CVector2 crosshair;
    float yawCentre, pitchCentre;
    bool inside;
    float yawLeft, yawRight, pitchDown, pitchUp;  // the limits' reach from the centre
  };
  // The order of the rows matters, because the extension keeps its inside mark from one to the
  // next: the coarse right edge expects the true left by the fine row before it. With the
  // crosshair in the lower right corner the whole 70 degrees of yaw lie to the left and the whole
  // 40 of pitch upward, so the range is moved and not cut. The pointer at 322 lands 4 pixels from
  // the middle, which is close enough to leave the centre alone.
  const Case cases[] = {
      {"the centre less the offsets", {318, 234}, false, {320, 240}, 0.5f, 0.1f, false, side, side, rise, rise},
      {"the right edge", {638, 234}, false, {320, 240}, 0.5f - right * s, 0.1f, false, side, side, rise, rise},
      {"the top edge", {318, -6}, false, {320, 240}, 0.5f, 0.1f + up * s, false, side, side, rise, rise},
      {"the crosshair in the lower right corner", {318, 234}, false, {640, 480}, 0.5f, 0.1f, false, 2.0f * side, 0.0f,
       0.0f, 2.0f * rise},
      // Only a fine calculation writes whether the pointer lies within the radius.
      {"finely, within the radius", {322, 234}, true, {320, 240}, 0.5f, 0.1f, true, side, side, rise, rise},
      {"coarsely, the right edge", {638, 234}, false, {320, 240}, 0.5f - right * s, 0.1f, true, side, side, rise, rise},
      {"finely, the right edge", {638, 234}, true, {320, 240}, 0.5f - right * s * 0.1f, 0.1f, false, side, side, rise,
       rise},
  };
  HudObject& crosshair = camera_.GetHUD().GetCrosshair();
  for (const Case& c : cases) {
    g_inputMgr.SetPointerCoords(0, c.pointer);
    crosshair.m_position.x = c.crosshair.x;
    crosshair.m_position.y = c.crosshair.y;
    PlayerExtension& extension = player_->GetExtension();
    extension.CalculateAimingLimits(c.fine);
    // The six values are two groups of three: the yaw's centre, right and left limits, then the
    // pitch's centre, lower and upper limits. A pointer to the right lowers the yaw's centre,
    // hence the minus signs in the rows above.
    const float* limits = extension.GetAimingLimits();
    EXPECT_NEAR(limits[0], c.yawCentre, 1e-6f) << c.name;
    EXPECT_NEAR(limits[3], c.pitchCentre, 1e-6f) << c.name;
    EXPECT_EQ(extension.IsInsideMinimumRadius(), c.inside) << c.name;
    // Yaw grows to the left, pitch upward.
    EXPECT_NEAR(limits[2] - limits[0], c.yawLeft, 1e-6f) << c.name;
    EXPECT_NEAR(limits[0] - limits[1], c.yawRight, 1e-6f) << c.name;
    EXPECT_NEAR(limits[3] - limits[4], c.pitchDown, 1e-6f) << c.name;
    EXPECT_NEAR(limits[5] - limits[3], c.pitchUp, 1e-6f) << c.name;
  }
  crosshair.m_position = CVector3{0.0f, 0.0f, 0.0f};
  CScreen::m_2dXScale = savedScale[0];
  CScreen::m_2dYScale = savedScale[1];
}

TEST_F(WeaponPointerAiming, HitsWithinTheFirstTwentiethOfTheRayDoNotCount) {
  // From the muzzle in the mounted gun's view, the point hit changes the direction.
  player_->SetViewMode(Player::kViewMountedGun);
  // The muzzle sits 1 to the left of the camera at the same depth, so the direction tells how far
  // away the aim point is: for a point d ahead its x is 1 / sqrt(1 + d * d). That is about 0.01 at
  // the far plane, 0.0995 at 10 and 0.24 at 4.
  rifle_->GetWeapon()->SetMuzzlePosition(CVector3(0.0f, -31.0f, 6.0f));
  Look({1.0f, -31.0f, 6.0f});
  // A wall 4 ahead: 3/99 of the way from the near plane to the far plane.
  const kestrel::physics::ObjectId wall = playertest::Box({5, 0.1f, 5}, {1, -27.0f + 0.1f, 6});
  const CVector3 through = rifle_->GetExtension().CalculateDirectionFromScreenCoords(318.0f, 234.0f);
  // The wall does not count: the aim point is the far plane's, 100 ahead.
  EXPECT_NEAR(through.x, 1.0f / std::sqrt(1.0f + 100.0f * 100.0f), 1e-5f);
  // The near wall has to go before the second half, or it would still stand in front of the
  // farther one.
  kestrel::physics::RemoveEntity(wall);
  // A wall 10 ahead (9/99 of the way) counts.
  const kestrel::physics::ObjectId far = playertest::Box({5, 0.1f, 5}, {1, -21.0f + 0.1f, 6});
  const CVector3 stopped = rifle_->GetExtension().CalculateDirectionFromScreenCoords(318.0f, 234.0f);
  EXPECT_NEAR(stopped.x, 1.0f / std::sqrt(1.0f + 10.0f * 10.0f), 1e-4f);
  kestrel::physics::RemoveEntity(far);
  player_->SetViewMode(Player::kViewFirstPerson);
}

TEST_F(WeaponPointerAiming, TheDistanceUnderTheViewCentreCountsFromOneUnit) {
  // Starts at -1 so that the 0 expected below proves that the call writes the distance even when
  // it finds nothing.
  float distance = -1.0f;
  // Straight up from high above: nothing.
  CMatrix up(true);
  up.SetRight(CVector3(1.0f, 0.0f, 0.0f));
  up.SetFront(CVector3(0.0f, 0.0f, 1.0f));
  up.SetUp(CVector3(0.0f, -1.0f, 0.0f));
  up.SetPos(CVector3(0.0f, 0.0f, 50.0f));
  camera_.SetTMLocalToWorld(up);
  EXPECT_FALSE(rifle_->GetExtension().AimModeCalculateDistanceToObject(distance));
  EXPECT_EQ(distance, 0.0f);
  struct Case {
    float wall;
    bool result;
  };
  // The refused wall is still measured: at 0.5 the distance comes out just under 0.8, which is
  // below 1, so the answer is false although the value is written. At 5 it is just under 5.3.
  for (const Case& c : {Case{5.0f, true}, Case{0.5f, false}}) {
    Look({1.0f, -31.0f, 6.0f});
    const kestrel::physics::ObjectId wall = playertest::Box({5, 0.1f, 5}, {1, -31.0f + c.wall + 0.1f, 6});
    EXPECT_EQ(rifle_->GetExtension().AimModeCalculateDistanceToObject(distance), c.result) << c.wall;
    // The ray behaves as if it began 0.299 behind the camera. The hit's share of that longer ray,
    // (wall + 0.299) / (length + 0.299), is then multiplied by the plain length, so the result is
    // a little more than the true gap to the wall.
    const float expected = PlayerWeaponObjectExtension::CROSSHAIR_RAYCAST_LENGTH * (c.wall + 0.299f) /
                           (PlayerWeaponObjectExtension::CROSSHAIR_RAYCAST_LENGTH + 0.299f);
    EXPECT_NEAR(distance, expected, 1e-2f) << c.wall;
    kestrel::physics::RemoveEntity(wall);
  }
}

TEST(WeaponPointerAimingNormalise, ZeroStaysAndSubnormalLengthsBecomeZero) {
  const CVector3 zero = PlayerWeaponObjectExtension::Normalised(CVector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(zero.x, 0.0f);
  // 1e-39 is below the smallest normal float and its square underflows to 0. Dividing by such a
  // length would give infinities or NaN in place of a direction, so the result has to be 0.
  const CVector3 tiny = PlayerWeaponObjectExtension::Normalised(CVector3(1e-39f, 0.0f, 0.0f));
  EXPECT_EQ(tiny.x, 0.0f);
  const CVector3 unit = PlayerWeaponObjectExtension::Normalised(CVector3(3.0f, 4.0f, 0.0f));
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
}

}  // namespace player_aiming_test

namespace player_aiming_test {

// Reports the events a test holds down.
class HeldEvents : public IHookInput {
 public:
  // Answers from the event number alone; an event that is not in the map reads as 0, the same as a
  // released button.
  int32_t Execute(int32_t, uint8_t, uint16_t event, uint32_t, uint8_t) override {
    auto held = values.find(event);
    return held != values.end() ? held->second : 0;
  }
  // A test replaces the whole map between frames, so leaving an event out is how it lets go of a
  // button.
  std::map<uint16_t, int32_t> values;
};

TEST_F(PlayerAiming, TheControllersZoomButtonsStepTheScopeAndItsGrenadeButtonTakesTheGrenade) {
  HeldEvents events;
  g_inputMgr.SetHook(&events);
  ASSERT_TRUE(player_->AddController(new CPlayerController(0)));
  player_->Inventory().SetCurrent(scope_);
  scope_->SetStateFlags(PlayerWeaponObject::kZoomFlag);
  // A held value of 1 is enough to raise the scope, though Aim itself wants more than 32: the
  // controller does not hand the raw value on.
  events.values = {{CPlayerController::kEventAim, 1}};
  Frames(1);
  ASSERT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_FALSE(player_->Aiming().IsZoomSoundPlaying());
  // The aim event stays in the map beside the zoom, since leaving it out would lower the scope in
  // the same frame. The step is made within the frame, so its sound outlasts that frame.
  events.values = {{CPlayerController::kEventAim, 1}, {CPlayerController::kEventZoomIn, 1}};
  Frames(1);
  EXPECT_TRUE(player_->Aiming().IsZoomSoundPlaying()) << "a zoom step";
  EXPECT_EQ(player_->GetLastContextSound(), 25);
  events.values = {};
  Frames(1);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));

  // The scope carries no launcher: the grenade button takes the grenade, once the gun
  // is ready for a new action.
  scope_->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  // The button stays held over both frames that follow. The first is refused while the gun is
  // busy, and the second switches with no new press as soon as the ready flag is back.
  events.values = {{CPlayerController::kEventGrenade, 1}};
  Frames(1);
  EXPECT_NE(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::SwitchWeaponId());
  scope_->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  Frames(1);
  EXPECT_EQ(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::SwitchWeaponId());
  EXPECT_EQ(PlayerState::Of(*player_)->GetIncomingModel(), grenade_);
  // The input manager holds the address of a local object, so the hook is taken out before that
  // object goes out of scope.
  g_inputMgr.SetHook(nullptr);
}

}  // namespace player_aiming_test
