// The demo level's Axis tank as the game loop runs the level: the level makes it from
// its placed property, the AxisPanzer type and the Panzer tuning, parked until the
// reveal message brings it into play with its cannon and machine gun from the type's
// weapons. The player, stood 17 units to its side, is seen by its crew: the turret turns toward him at the tuning's traverse rate, the cannon fires and
// its shells burst near him, taking his health; two runs give the same frames. Blasts
// (the player's grenades' way of hurting it) wreck it at its maximum damage: its crew
// stops and its turret holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/CVehicleAI.h"
#include "ai/TargetableObject.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/IEvent.h"
#include "game/flow/GameLoop.h"
#include "objects/CExplosion.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/VehicleFactory.h"

namespace demo_tank_fight_test {
namespace {

// The Axis tank of the tracked vehicles' pool; null for none.
CTreadedVehicle* AxisTank() {
  GameObjectFactory& pool = VehicleFactory::GetTreadedPool();
  GameObjectFactory::Cursor cursor = pool.Begin();
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    auto* tank = dynamic_cast<CTreadedVehicle*>(cursor.Header()->object);
    const auto* crew = tank != nullptr ? static_cast<const CVehicleAI*>(tank->GetAIObject()) : nullptr;
    if (crew != nullptr && crew->GetTeam() == TargetableObject::kAxis) return tank;
  }
  return nullptr;
}

// Where the level places it, facing south, and where the player stands: 17 units east
// of it, square to the turret's left, with the level's east wall 3 units behind him.
const CVector3 kPlaced(130.0f, 55.0f, 0.0f);
const CVector3 kPlayerSpot(147.0f, 55.0f, 0.0f);
constexpr int kPlayerFrame = 5;
constexpr int kFrames = 400;

struct Frame {
  float turretAzimuth = 0.0f;
  float recoil = 0.0f;        // the barrel's recoil timer: 78 on a shot's frame
  float playerHealth = 0.0f;
  friend bool operator==(const Frame&, const Frame&) = default;
};

void Reveal(CTreadedVehicle& tank) {
  SimpleEvent reveal(ScriptMessage::kActivate);
  tank.HandleEventOrMessage(reveal);
}

void StartLevel() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
}

std::vector<Frame> FightLevel() {
  StartLevel();
  std::vector<Frame> run;
  CTreadedVehicle* tank = AxisTank();
  EXPECT_NE(tank, nullptr) << "the level made no Axis tank";
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  IAvatarContext* player = avatar != nullptr ? PlayerContextOf(avatar) : nullptr;
  EXPECT_NE(player, nullptr);
  for (int frame = 0; frame < kFrames && tank != nullptr && player != nullptr; ++frame) {
    if (frame == kPlayerFrame) {
      Reveal(*tank);
      kestrel::test::PoseAvatar(*avatar, kPlayerSpot, 0.0f);
      player->PlayerTeleported();
    }
    Gameloop_Update(&g_StaticScreen);
    run.push_back({tank->GetTurretAzimuth(), tank->GetRecoilTimer(), player->GetHealth()});
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoTankFight, TheLevelMakesTheAxisTankWithItsCannon) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  EXPECT_TRUE(tank->IsParked());
  ASSERT_TRUE(tank->HasBehaviour());
  EXPECT_FLOAT_EQ(tank->GetBehaviour().turretTraverseSpeed, 0.6f);
  // The main gun turns about the turret's attach point on the hull's roof.
  EXPECT_EQ(*tank->GetMainGunPivot(), CVector3(0.0f, 0.0f, 1.5f));
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(tank->GetMainGun(), nullptr) << "a parked tank's cannon was made";
  Reveal(*tank);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(tank->GetPosition(), kPlaced);
  EXPECT_NE(tank->GetMainGun(), nullptr) << "the type's cannon was not made";
  EXPECT_NE(tank->GetMachineGun(), nullptr) << "the type's machine gun was not made";
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoTankFight, TheTurretTurnsToThePlayerTheCannonHitsNearHimAndTwoRunsMatch) {
  const std::vector<Frame> first = FightLevel();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  // The player stands square to the left of the tank's front: the turret turns left
  // (its azimuth grows), never faster than its traverse rate of 0.6 times the crew's
  // largest input (the Panzer's turret coefficient, 5), and comes to him.
  const float frameSeconds = 2.0f * kSecondsPerTick;
  float most = 0.0f;
  for (int frame = 1; frame < kFrames; ++frame) {
    const float turned = first[frame].turretAzimuth - first[frame - 1].turretAzimuth;
    EXPECT_LE(std::fabs(turned), 5.0f * 0.6f * frameSeconds + 1e-5f) << "frame " << frame;
    most = std::max(most, first[frame].turretAzimuth);
  }
  EXPECT_FLOAT_EQ(first[kPlayerFrame].turretAzimuth, 0.0f);
  EXPECT_NEAR(most, kestrel::core::kHalfPi, 0.01f);
  int shots = 0;
  for (int frame = 1; frame < kFrames; ++frame) {
    if (first[frame].recoil > first[frame - 1].recoil) ++shots;
  }
  EXPECT_GE(shots, 1) << "the cannon never fired";
  EXPECT_LT(first.back().playerHealth, first[kPlayerFrame].playerHealth) << "no shell burst near the player";
  EXPECT_EQ(FightLevel(), first);
}

TEST(DemoTankFight, BlastsWreckTheTankAtItsMaximumDamageAndItsCrewStops) {
  StartLevel();
  CTreadedVehicle* tank = AxisTank();
  ASSERT_NE(tank, nullptr);
  Reveal(*tank);
  Gameloop_Update(&g_StaticScreen);
  // Six blasts beside its hull a frame apart: each counts at most the tuning's 200 a
  // hit, and the fifth reaches its 1000.
  int blastsToWreck = 0;
  for (int blast = 1; blast <= 6 && !tank->IsDestroyed(); ++blast) {
    CExplosion explosion(0, tank->GetPosition() + CVector3(3.0f, 0.0f, 1.0f));
    explosion.m_blastRadius = 6.0f;
    explosion.m_fullDamageRadius = 5.0f;
    explosion.m_damage = 500.0f;
    explosion.Activate();
    blastsToWreck = blast;
    Gameloop_Update(&g_StaticScreen);
  }
  EXPECT_TRUE(tank->IsDestroyed());
  EXPECT_EQ(blastsToWreck, 5);
  EXPECT_FLOAT_EQ(tank->GetAccumulatedDamage(), 1000.0f);
  const float azimuth = tank->GetTurretAzimuth();
  for (int frame = 0; frame < 30; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_FLOAT_EQ(tank->GetTurretAzimuth(), azimuth);
  const auto* crew = static_cast<const CVehicleAI*>(tank->GetAIObject());
  ASSERT_NE(crew, nullptr);
  EXPECT_FALSE(crew->HasSwitch(CVehicleAI::kMainGunOn));
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_tank_fight_test
