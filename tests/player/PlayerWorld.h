#pragma once
// A physics world for the player to walk: a floor at z 0 from x -30 to 10, a lower
// floor 3 below beyond the ledge at x 10, a 20-degree ramp rising toward +y in the lane
// x = -10, a 60-degree slope rising toward +y in the lane x = -20, and a low ceiling
// (its underside 1.2 above the floor) over the square x 0..4, y 20..24. The player, of
// 100 health, is made and started as the level load does, without a controller, and driven by
// writing its input and running its two updates a frame at a time; its steps are filled
// as the game's start-up fills them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/ControllerTuning.h"
#include "platform/physics/Physics.h"
#include "player/control/CPlayerController.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"
#include "scene/CollisionGroups.h"
#include "tests/player/FilledPlayerSteps.h"
#include "world/HavokBase.h"
#include "world/PlayerCharacterProxy.h"

namespace playertest {

namespace kit = kestrel::physics;

constexpr float kPi = 3.14159265f;

// A fixed box of the world; angle turns it about the x axis (positive: its +y end up).
inline kit::ObjectId Box(const kit::Vec3& half, const kit::Vec3& position, float angle = 0.0f) {
  const kit::ShapeId shape = kit::CreateBoxShape(half, 0.0f);
  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.position = position;
  cinfo.rotation = {std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f)};
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = CLSN_ID_WORLD;
  kit::SetShapeVolumeMassProperties(shape, 0.0f, cinfo);
  const kit::ObjectId body = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  kit::AddEntity(Physics::g_phkWorld, body);
  return body;
}

// A slope of the angle whose foot lies on the floor at y = footY in the lane x, 8 long.
inline void Slope(float x, float footY, float angle) {
  const float half = 4.0f;
  Box({1.5f, half, 0.1f}, {x, footY + half * std::cos(angle), half * std::sin(angle) - 0.1f}, angle);
}

class PlayerWorld : public testing::Test {
 protected:
  void SetUp() override {
    savedTuning_ = g_playerTuning;
    savedControllerTuning_ = g_controllerTuning;
    // A level's tuning gives the player health to lose.
    for (float& maximum : g_playerTuning.maximumHealth) maximum = 100.0f;
    // A fresh profile in a core settings block of the test's own.
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    core_.profile.controllerOptions.TotalReset();
    g_GameSettings.AttachCoreSettings(&core_);
    ASSERT_TRUE(CreateHavokWorld(HavokWorldSettings{}));
    Box({20, 40, 0.5f}, {-10, 0, -0.5f});
    Box({20, 40, 0.5f}, {30, 0, -3.5f});
    Slope(-10.0f, 0.0f, 20.0f * kPi / 180.0f);
    Slope(-20.0f, 0.0f, 60.0f * kPi / 180.0f);
    Box({2, 2, 1}, {2, 22, 2.2f});
    player_.reset(new PlayerSP);
    ASSERT_NE(player_, nullptr);
    player_->Init_Create(0);
  }
  void TearDown() override {
    player_.reset();
    // The player's low-health view effects push bloom and blur settings that his end
    // does not pop; a level's end resets them, and so does the test.
    CBloomFilter::GetSingleton()->ResetSettings();
    CBlurFilter::GetSingleton()->ResetSettings();
    ReleaseHavokWorld();
    g_playerTuning = savedTuning_;
    g_controllerTuning = savedControllerTuning_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  // Starts the player standing at the place, facing +y (yaw 0), and lets it settle.
  void StartAt(const CVector3& position) {
    CMatrix place(true);
    place.SetPos(position);
    player_->SetTMLocalToWorld(place);
    player_->Init_GameStart();
    Frames(10);
  }
  // Frames of play with the movement input held.
  void Frames(int count, float forward = 0.0f, float side = 0.0f, float up = 0.0f) {
    for (int i = 0; i < count; ++i) {
      player_->SetMovementInput(forward, side, up);
      player_->BeginUpdate(1.0f);
      player_->PostUpdate(1.0f);
    }
  }

  FilledPlayerSteps steps_;
  std::unique_ptr<Player> player_;
  PlayerTuning savedTuning_;
  ControllerTuning savedControllerTuning_;
  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
};

}  // namespace playertest
