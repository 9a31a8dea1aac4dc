// The multiplayer player: its class block, team names and territories, spawn
// invincibility, the jump cooldown, the kill it counts once, the death camera's
// placement among walls and its orbit, the avatar bodies' fade and the cries of a
// body's skin. The level's bodies are not loaded here (no body types): the player
// then sends its bodies nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/ControllerTuning.h"
#include "input/IHookInput.h"
#include "player/control/CPlayerController.h"
#include "player/Player/ContextSound.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/tuning/PlayerTuning.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/HudWidget.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/CommIntent.h"
#include "ui/hud/DPadMenu.h"

namespace player_mp_test {

using playertest::Box;
using playertest::kPi;
using playertest::PlayerWorld;

constexpr float kHeadingStep = PlayerMP::kDeathCameraHeadingStep;

class PlayerMultiplayer : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    player_.reset();
    core_.mpGameFlags |= SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    core_.mpPlayers[0].team = 0;
    core_.mpPlayers[1].team = 1;
    PlayerClassTuning& soldier = g_playerTuning.classes[PlayerMP::kClassSoldier];
    soldier.healthTotal = 100.0f;
    soldier.healthRegenerationRate = 20.0f;
    soldier.healthRegenerateDelay = 3.0f;
    soldier.moveSpeedFactor = 0.9f;
    // The player's view is slot 0's camera: a scene left with cameras is emptied.
    static CHudCamera camera;
    camera_ = &camera;
    CScene::g_scene.Reset();
    camera_->SetPlayerIndex(0);
    camera_->GetHUD().Initialize(0);
    kestrel::test::AddHudWidget<hud::DPadMenu>(camera_->GetHUD(), &CHeadsUpDisplay::SetDPadMenu)
        .Initialize(camera_->GetHUD().GetMainManager());
    CScene::g_scene.AddCamera(camera_);
    mp_ = new PlayerMP;
    player_.reset(mp_);
    mp_->SetPlayerIndex(0);
    mp_->Init_Create(0);
    StartAt({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    player_.reset();
    kestrel::test::EmptyHud(camera_->GetHUD());
    CScene::g_scene.Reset();
    PlayerWorld::TearDown();
  }

  PlayerMP* mp_ = nullptr;
  CHudCamera* camera_ = nullptr;
};

TEST(PlayerMultiplayerFade, TheBodyFadesWithinOneAndAQuarterOfTheViewerDownToATenth) {
  const struct {
    float distanceSquared, fade;
  } cases[] = {{4.0f, 1.0f}, {1.5625f, 1.0f}, {1.5f, 0.5f / 0.5625f}, {1.28125f, 0.5f},
               {1.05f, 0.1f}, {1.0f, 0.1f}, {0.0f, 0.1f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(PlayerMP::PenetrationFade(c.distanceSquared), c.fade) << c.distanceSquared;
}

TEST(PlayerMultiplayerSounds, TheListedSkinsCryTheFirstSetAndOthersTheSecond) {
  for (uint32_t skin : {0x234643EDu, 0xD3B29318u, 0xA3F7A0CDu, 0xF06CBFD9u, 0x34D37203u, 0x256BF40Bu, 0x61829B73u}) {
    EXPECT_EQ(PlayerMP::DeathSoundOfSkin(skin), ContextSound::kDeathCryMP1);
    EXPECT_EQ(PlayerMP::HitSoundOfSkin(skin), ContextSound::kHitCryMP1);
  }
  for (uint32_t skin : {0u, 0x12345678u}) {
    EXPECT_EQ(PlayerMP::DeathSoundOfSkin(skin), ContextSound::kDeathCryMP2);
    EXPECT_EQ(PlayerMP::HitSoundOfSkin(skin), ContextSound::kHitCryMP2);
  }
}

TEST_F(PlayerMultiplayer, TheSoldierClassGivesHealthRegenerationAndSpeed) {
  EXPECT_EQ(mp_->GetCurrentMPClass(), PlayerMP::kClassSoldier);  // every respawn
  EXPECT_FLOAT_EQ(mp_->GetHealth(), 100.0f);
  EXPECT_FLOAT_EQ(mp_->Health().GetRegenerateDelay(), 3.0f);
  EXPECT_FLOAT_EQ(mp_->Health().GetRegenerationRate(), 20.0f);
  EXPECT_FLOAT_EQ(mp_->GetMoveSpeedFactor(), 0.9f);
  PlayerMP unclassed;
  EXPECT_EQ(unclassed.GetCurrentMPClass(), PlayerMP::kNoClass);
  EXPECT_EQ(unclassed.GetHealthMax(), 0.0f);
}

TEST_F(PlayerMultiplayer, AimsAtOnePointThreeTimesTheTuningSpeedsAndAtThreeTenthsOfThatProne) {
  g_controllerTuning.leftRightAimingSpeed = 2.0f;
  g_controllerTuning.upDownAimingSpeed = 1.0f;
  PlayerMP fresh;
  EXPECT_FLOAT_EQ(fresh.GetAimingLeftRightSpeed(), 2.6f);
  EXPECT_FLOAT_EQ(fresh.GetAimingUpDownSpeed(), 1.3f);
  PlayerSP single;
  EXPECT_EQ(single.GetAimingLeftRightSpeed(), 2.0f) << "the single player keeps the tuning's speeds";
  EXPECT_EQ(single.GetAimingUpDownSpeed(), 1.0f);

  const float leftRight = mp_->GetAimingLeftRightSpeed();
  const float upDown = mp_->GetAimingUpDownSpeed();
  ASSERT_TRUE(mp_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  Frames(40);
  EXPECT_EQ(mp_->GetAimingLeftRightSpeed(), leftRight) << "crouched aims as standing";
  ASSERT_TRUE(mp_->ChangeStance(Player::kStanceProne, Player::kStanceNoTest));
  Frames(40);
  ASSERT_EQ(mp_->GetStance(), Player::kStanceProne);
  EXPECT_FLOAT_EQ(mp_->GetAimingLeftRightSpeed(), leftRight * 0.3f);
  EXPECT_FLOAT_EQ(mp_->GetAimingUpDownSpeed(), upDown * 0.3f);
}

// The level start respawns the player, which ends the menu's pause from his making
// (the ten frames of the start alone would not).
TEST_F(PlayerMultiplayer, TheStartsRespawnEndsTheIntentMenusPause) {
  EXPECT_EQ(mp_->GetCommIntentTimer(), 0.0f);
  EXPECT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
}

// The switch opens and closes the d-pad menu of the player's view with the flag, and
// reports a change only when it makes one; without a view nothing changes.
TEST_F(PlayerMultiplayer, TheIntentSwitchWorksTheViewsMenuAndReportsOnlyAChange) {
  const hud::DPadMenu& menu = *camera_->GetHUD().GetDPadMenu();
  EXPECT_FALSE(mp_->SetCommunicateIntentEnableFlag(false));
  EXPECT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
  EXPECT_TRUE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_TRUE(menu.IsEnabled());
  EXPECT_FALSE(mp_->SetCommunicateIntentEnableFlag(true));
  EXPECT_TRUE(mp_->SetCommunicateIntentEnableFlag(false));
  EXPECT_FALSE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_FALSE(menu.IsEnabled());

  PlayerMP unseen;
  unseen.SetPlayerIndex(1);
  unseen.HavokUpdate(PlayerMP::s_CommIntentDelayTicks);
  EXPECT_FALSE(unseen.SetCommunicateIntentEnableFlag(true)) << "no camera, no menu";
  EXPECT_FALSE(unseen.IsEnabled(Player::kCommunicateIntentFlag));
}

// A sub-menu keeps the menu open; a phrase closes it and starts the two seconds'
// pause, which the physics steps run down, never below zero: until it has run out the
// menu does not open again. A respawn closes the menu and ends the pause.
TEST_F(PlayerMultiplayer, AfterAPhraseTheMenuCannotReopenUntilThePauseRunsOut) {
  const hud::DPadMenu& menu = *camera_->GetHUD().GetDPadMenu();
  ASSERT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
  mp_->CommunicateIntent(CommIntent::Direction::kUp);  // "Requests"
  EXPECT_TRUE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_NE(menu.GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu());
  EXPECT_EQ(mp_->GetCommIntentTimer(), 0.0f);
  mp_->CommunicateIntent(CommIntent::Direction::kLeft);  // "Cover Me"
  EXPECT_FALSE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_FALSE(menu.IsEnabled());
  EXPECT_EQ(menu.GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu());
  EXPECT_FLOAT_EQ(mp_->GetCommIntentTimer(), 119.88f);

  EXPECT_FALSE(mp_->SetCommunicateIntentEnableFlag(true));
  mp_->HavokUpdate(119.0f);
  EXPECT_FALSE(mp_->SetCommunicateIntentEnableFlag(true)) << "a part of a frame is left";
  mp_->HavokUpdate(1.0f);
  EXPECT_EQ(mp_->GetCommIntentTimer(), 0.0f);
  EXPECT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
  EXPECT_TRUE(mp_->SetCommunicateIntentEnableFlag(false)) << "closing never waits";

  ASSERT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
  mp_->CommunicateIntent(CommIntent::Direction::kRight);  // "Taking Fire!"
  EXPECT_GT(mp_->GetCommIntentTimer(), 0.0f);
  mp_->PostRespawn();
  EXPECT_EQ(mp_->GetCommIntentTimer(), 0.0f);
  ASSERT_TRUE(mp_->SetCommunicateIntentEnableFlag(true));
  mp_->PostRespawn();
  EXPECT_FALSE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_FALSE(menu.IsEnabled());
}

// Reports the events of the key the test holds down.
class HeldIntentEvents : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t, uint16_t event, uint32_t, uint8_t) override {
    for (uint16_t held : key) {
      if (event == held) return 1;
    }
    return 0;
  }
  std::vector<uint16_t> key;
};

// The controller's keys: the open key, which is also direction 0's, opens the menu and,
// once it is open, picks direction 0; the close key closes it.
TEST_F(PlayerMultiplayer, TheOpenKeyOpensTheMenuThenPicksDirectionZeroAndTheCloseKeyClosesIt) {
  ASSERT_TRUE(mp_->AddController(new CPlayerController(0)));
  const hud::DPadMenu& menu = *camera_->GetHUD().GetDPadMenu();
  HeldIntentEvents events;
  g_inputMgr.SetHook(&events);
  const auto press = [&](std::vector<uint16_t> key) {
    events.key = std::move(key);
    Frames(1);
    events.key.clear();
  };
  const std::vector<uint16_t> openKey = {CPlayerController::kEventIntentOpen, CPlayerController::kEventIntentFirst};
  press(openKey);
  EXPECT_TRUE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_EQ(menu.GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu());
  press(openKey);
  EXPECT_TRUE(menu.IsEnabled());
  EXPECT_EQ(menu.GetCurrentItem(), CommIntent::BuildCommunicateIntentMenu()->GetMenuItem(0)) << "\"Chat\"";
  press({CPlayerController::kEventIntentClose});
  EXPECT_FALSE(mp_->IsEnabled(Player::kCommunicateIntentFlag));
  EXPECT_FALSE(menu.IsEnabled());
  g_inputMgr.SetHook(nullptr);
}

TEST_F(PlayerMultiplayer, TeamsNamesAndTerritoriesFollowTheSideByte) {
  const struct {
    int8_t side;
    const char* name;
    int32_t territoryOfSide0, territoryOfSide1;
  } cases[] = {{0, "Allied", PlayerMP::kTerritoryOwn, PlayerMP::kTerritoryEnemy},
               {1, "Axis", PlayerMP::kTerritoryEnemy, PlayerMP::kTerritoryOwn},
               {-1, "Neutral", PlayerMP::kTerritoryEnemy, PlayerMP::kTerritoryOwn},
               {5, "Unknown team!", PlayerMP::kTerritoryEnemy, PlayerMP::kTerritoryOwn}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core_.mpPlayers[0].team = c.side;
    EXPECT_EQ(mp_->GetTeamEnum(), c.side + 1);
    EXPECT_STREQ(mp_->GetTeamName(), c.name);
    mp_->SetTerritory(0);
    EXPECT_EQ(mp_->GetTerritory(), c.territoryOfSide0);
    mp_->SetTerritory(1);
    EXPECT_EQ(mp_->GetTerritory(), c.territoryOfSide1);
    mp_->SetTerritory(2);
    EXPECT_EQ(mp_->GetTerritory(), PlayerMP::kTerritoryNeutral);
  }
}

// Five seconds of invincibility after a respawn: a hit takes nothing, stepping back
// keeps it, stepping forward ends it.
TEST_F(PlayerMultiplayer, SpawnInvincibilityHoldsUntilThePlayerStepsForward) {
  EXPECT_TRUE(mp_->IsEnabled(Player::kInvincibleFlag));
  EXPECT_LE(mp_->Health().GetInvincibilityTime(), PlayerMP::kSpawnInvincibilityTicks);
  EXPECT_GT(mp_->Health().GetInvincibilityTime(), PlayerMP::kSpawnInvincibilityTicks - 20.0f);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, mp_, 60.0f);
  mp_->ModifyHealth(-60.0f, hit);
  EXPECT_FLOAT_EQ(mp_->GetHealth(), 100.0f);
  Frames(5, -1.0f, -0.5f);
  EXPECT_TRUE(mp_->IsEnabled(Player::kInvincibleFlag));
  Frames(1, 1.0f);
  EXPECT_FALSE(mp_->IsEnabled(Player::kInvincibleFlag));
  mp_->ModifyHealth(-60.0f, hit);
  EXPECT_FLOAT_EQ(mp_->GetHealth(), 40.0f);
}

TEST_F(PlayerMultiplayer, AJumpWaitsForTheCooldown) {
  ASSERT_TRUE(mp_->CanJump());
  g_playerTuning.jumpCooldown = 0.5f;
  mp_->HasJumped();
  EXPECT_FALSE(mp_->CanJump());
  Frames(20);  // 0.33 s
  EXPECT_FALSE(mp_->CanJump());
  Frames(12);  // 0.53 s
  EXPECT_TRUE(mp_->CanJump());
  EXPECT_EQ(mp_->GetJumpCooldown(), 0.0f);
}

// Hits on the fallen body after the fatal one count nothing more.
TEST_F(PlayerMultiplayer, TheFatalHitIsCountedOnceForTheKiller) {
  kestrel::game::Services& services = kestrel::game::g_services;
  const auto savedNodePlayer = services.mpNodePlayer;
  static const void* killerNode = nullptr;
  static const void* victimNode = nullptr;
  PlayerMP killer;
  killerNode = &static_cast<SceneNode&>(killer);
  victimNode = &static_cast<SceneNode&>(*mp_);
  services.mpNodePlayer = [](const void* node, int* team, int* index) {
    if (node != killerNode && node != victimNode) return false;
    *team = node == killerNode ? 1 : 0;
    *index = node == killerNode ? 1 : 0;
    return true;
  };
  Frames(1, 1.0f);  // no longer invincible
  DamageEvent fatal;
  fatal.InitializeAsGenericDamage(&killer, mp_, 150.0f);
  mp_->ModifyHealth(-150.0f, fatal);
  mp_->ModifyHealth(-150.0f, fatal);
  EXPECT_EQ(static_cast<int32_t>(core_.mpRoundStats[1].kills), 1);
  EXPECT_EQ(static_cast<int32_t>(core_.mpRoundStats[0].deaths), 1);
  services.mpNodePlayer = savedNodePlayer;
}

// The death camera among walls: the pivot 1.0 above the player, the orbit 0.785
// below the horizontal, eight headings 0.785 apart.
class PlayerDeathCamera : public PlayerMultiplayer {
 protected:
  // Starts the death camera with the player standing at the origin.
  void Start() {
    mp_->StartDeathCamera();
    ASSERT_TRUE(mp_->IsDeathCameraRunning());
  }
};

TEST_F(PlayerDeathCamera, WithEveryHeadingFreeTheOrbitStartsAtHeadingZeroAndDistanceOne) {
  Start();
  EXPECT_NEAR(mp_->GetDeathCameraPivot().z, mp_->GetPosition().z + 1.0f, 1e-5f);
  EXPECT_EQ(mp_->GetDeathCameraHeading(), 0.0f);
  EXPECT_EQ(mp_->GetDeathCameraDistance(), 1.0f);
  // The camera left the player and belongs to no view.
  EXPECT_EQ(camera_->GetPlayerIndex(), PlayerMP::kDeathCameraOwner);
}

// A wall 0.4 east of the pivot blocks the three headings that face east; the five
// free ones from heading 2 on are the longest run. West, the run wraps past 0 and
// starts at heading 6.
TEST_F(PlayerDeathCamera, TheOrbitStartsWhereTheLongestRunOfFreeHeadingsBegins) {
  const struct {
    float wallX;
    float heading;
  } cases[] = {{0.4f + 0.05f, 2.0f * kHeadingStep}, {-0.4f - 0.05f, 6.0f * kHeadingStep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wallX);
    const kestrel::physics::ObjectId wall = Box({0.05f, 5.0f, 5.0f}, {c.wallX, 0.0f, 1.0f});
    Start();
    EXPECT_NEAR(mp_->GetDeathCameraHeading(), c.heading, 1e-5f);
    EXPECT_EQ(mp_->GetDeathCameraDistance(), 1.0f);
    mp_->EndDeathCamera();
    kestrel::physics::RemoveEntity(wall);
  }
}

// Under a ceiling that rises towards +y every heading is blocked: the camera sits at
// the farthest hit, heading 2 (+y), at the distance the ray there reached.
TEST_F(PlayerDeathCamera, WithEveryHeadingBlockedTheCameraSitsAtTheFarthestHit) {
  const float slope = 20.0f * kPi / 180.0f;
  Box({5.0f, 5.0f, 0.05f}, {0.0f, 0.0f, 1.2f + 0.05f / std::cos(slope)}, slope);
  Start();
  EXPECT_NEAR(mp_->GetDeathCameraHeading(), 2.0f * kHeadingStep, 1e-5f);
  // Along +y the ray (0, 0.707, 0.707) t from the pivot meets z = 1.2 + y tan 20.
  const float reach = std::sin(0.785f);
  const float gap = 1.2f - mp_->GetDeathCameraPivot().z;
  const float t = gap / (reach - reach * std::tan(slope));
  EXPECT_NEAR(mp_->GetDeathCameraDistance(), t, 0.005f);
  EXPECT_LT(mp_->GetDeathCameraDistance(), 1.0f);
}

// In the open the orbit widens by 0.02 and turns by 0.005 a frame; the camera looks
// at the pivot from at least 0.1 away.
TEST_F(PlayerDeathCamera, InTheOpenTheOrbitWidensAndTurnsLookingAtThePivot) {
  Start();
  const CVector3 pivot = mp_->GetDeathCameraPivot();
  mp_->UpdateDeathCamera(1.0f);
  EXPECT_FLOAT_EQ(mp_->GetDeathCameraDistance(), 1.02f);
  EXPECT_FLOAT_EQ(mp_->GetDeathCameraHeading(), 0.005f);
  const CVector3 expected = pivot + PlayerMP::DeathCameraOffset(1.0f, PlayerMP::kDeathCameraElevation, 0.0f);
  const CVector3 position = camera_->GetPosition();
  EXPECT_NEAR(position.x, expected.x, 1e-4f);
  EXPECT_NEAR(position.z, expected.z, 1e-4f);
  EXPECT_GT(position.z, pivot.z);  // above, looking down
  CVector3 front;
  camera_->GetForward(front);
  CVector3 toPivot = pivot - position;
  toPivot.SetLength(1.0f);
  EXPECT_NEAR(front.Dot(toPivot), 1.0f, 1e-4f);
}

// Beneath a ceiling a little above the pivot the orbit closes in, but the camera
// never comes nearer than 0.1.
TEST_F(PlayerDeathCamera, TheCameraNeverComesNearerThanATenth) {
  Start();
  Box({5.0f, 5.0f, 0.05f}, {0.0f, 0.0f, 1.06f});
  for (int frame = 0; frame < 60; ++frame) mp_->UpdateDeathCamera(1.0f);
  EXPECT_LT(mp_->GetDeathCameraDistance(), 0.1f);
  const CVector3 between = camera_->GetPosition() - mp_->GetDeathCameraPivot();
  EXPECT_NEAR(std::sqrt(between.LengthSquared()), PlayerMP::kDeathCameraNearest, 1e-4f);
}

TEST_F(PlayerDeathCamera, TheRespawnEndsItAndGivesTheCameraBackToThePlayer) {
  Start();
  mp_->UpdateDeathCamera(1.0f);
  mp_->PreRespawn();
  EXPECT_FALSE(mp_->IsDeathCameraRunning());
  EXPECT_EQ(camera_->GetPlayerIndex(), 0);
  // A static camera taking over ends a running one too.
  Start();
  mp_->SetStaticCameraInUse(true, 0);
  EXPECT_FALSE(mp_->IsDeathCameraRunning());
  EXPECT_EQ(camera_->GetPlayerIndex(), 0);
  mp_->SetStaticCameraInUse(false, -1);
}

// A player without a view still finds his orbit, but no death camera runs: there is
// no camera to take.
TEST_F(PlayerDeathCamera, WithoutACameraTheOrbitIsFoundButNothingRuns) {
  CScene::g_scene.Reset();
  ASSERT_EQ(mp_->GetCamera(), nullptr);
  mp_->StartDeathCamera();
  EXPECT_FALSE(mp_->IsDeathCameraRunning());
  EXPECT_EQ(mp_->GetDeathCameraDistance(), 1.0f);
  mp_->UpdateDeathCamera(1.0f);
  EXPECT_EQ(mp_->GetDeathCameraDistance(), 1.0f);  // the orbit moves only while it runs
  mp_->EndDeathCamera();
  EXPECT_FALSE(mp_->IsDeathCameraRunning());
}

// Without bodies the player tells them nothing and fades nothing.
TEST_F(PlayerMultiplayer, WithoutBodiesNothingIsSentOrFaded) {
  EXPECT_FALSE(mp_->AreAvatarBodiesLoaded());
  mp_->SendAvatarEvent(7);
  mp_->SetAvatarStance(Player::kStanceCrouching);
  mp_->SetAvatarJumping(true);
  mp_->ComputePenetrationFading(mp_);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, mp_, 5.0f);
  mp_->SetAvatarDamageEvent(hit);
  mp_->AttachFlag(0x1234);
  mp_->DetachFlag();
  mp_->ActivateAnchor();
  EXPECT_EQ(mp_->GetAvatarBodies().GetActiveBody(), nullptr);
}

// The anchor orders are the player's own as well: a rig request reaches him through
// any caller's view of him, bodies or none.
TEST_F(PlayerMultiplayer, AnchorRequestsStayThePlayersOwnWithoutBodies) {
  Player& player = *mp_;
  player.RequestAnchor(CVector3(1.0f, 2.0f, 0.0f), 0.5f, 1, false);
  EXPECT_TRUE(mp_->IsAnchorRequested());
  EXPECT_EQ(mp_->GetAnchorPosition().y, 2.0f);
  EXPECT_EQ(mp_->GetAnchorPolicy(), 1);
  player.ResetRigIsRequested();
  EXPECT_FALSE(mp_->IsAnchorRequested());
}

}  // namespace player_mp_test
