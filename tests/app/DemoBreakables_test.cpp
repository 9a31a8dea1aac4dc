// The demo level's breakable smart objects as the program runs the level: the
// spawners make the explosive barrel and the crate at level start with a body that the
// player's bullets strike; each shot lowers the object's health, and the health
// falling through the definition's thresholds moves the barrel to burning, then
// wrecked, and the crate to pieces. The run is played twice and gives the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SoldierTuning.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "world/HavokBase.h"

namespace demo_breakables_test {

SmartObject::Instance* Named(const char* name) {
  return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString(name));
}

// The state's position in its definition's list: 0 whole, then the stages.
int StageOf(const SmartObject::Instance& object) {
  return object.GetDefinition() != nullptr ? object.GetDefinition()->IndexOf(object.GetState()) : -1;
}

struct Frame {
  float barrelHealth = 0.0f;
  float crateHealth = 0.0f;
  int barrelStage = -1;
  int crateStage = -1;
  CVector3 barrelPosition;
};

// The player's rifle fires `shots` single shots from two units north of each object at
// its middle, one every ten frames, the barrel first; the frames after each shot.
std::vector<Frame> ShootBoth(int shots) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  std::vector<Frame> run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  SmartObject::Instance* barrel = Named("ExplosiveBarrel");
  SmartObject::Instance* crate = Named("BreakableCrate");
  EXPECT_NE(avatar, nullptr);
  EXPECT_NE(barrel, nullptr);
  EXPECT_NE(crate, nullptr);
  CWeapon* rifle = nullptr;
  if (avatar != nullptr) {
    CWeapon::InitStruct init;
    init.weaponId = ZQ::CRC32::CalcString("Rifle");
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    init.owner = avatar;
    init.initialAmmo = 2 * shots;
    if (init.properties != nullptr) rifle = CWeapon::Create(init);
  }
  EXPECT_NE(rifle, nullptr);
  if (barrel != nullptr && crate != nullptr && rifle != nullptr) {
    for (int shot = 0; shot < 2 * shots; ++shot) {
      const SmartObject::Instance& target = shot < shots ? *barrel : *crate;
      const CVector3 at = target.GetPosition();
      rifle->SetMuzzlePosition(CVector3(at.x, at.y + 2.0f, 0.5f));
      rifle->SetFiringDirection(CVector3(0.0f, -1.0f, 0.0f));
      rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
      for (int frame = 0; frame < 10; ++frame) {
        Gameloop_Update(&g_StaticScreen);
        Frame seen;
        seen.barrelHealth = barrel->GetHitPoints();
        seen.crateHealth = crate->GetHitPoints();
        seen.barrelStage = StageOf(*barrel);
        seen.crateStage = StageOf(*crate);
        seen.barrelPosition = barrel->GetPosition();
        run.push_back(seen);
      }
    }
  }
  if (rifle != nullptr) CWeaponFactory::DestroyWeapon(rifle);
  kestrel::game::g_services.playerTuning = savedTuning;
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoBreakables, ShotsBreakTheBarrelAndTheCrateByTheirDefinitionsTwiceAlike) {
  // A rifle shot takes 40 hit points: the barrel (100) burns after the second and is
  // wrecked by the third; the crate (60) falls to pieces at the second.
  constexpr int kShots = 3;
  const std::vector<Frame> run = ShootBoth(kShots);
  ASSERT_EQ(run.size(), static_cast<size_t>(2 * kShots * 10));
  // Each shot at the barrel lowers its health; the crate is untouched meanwhile.
  const Frame& firstShot = run[9];
  EXPECT_LT(firstShot.barrelHealth, 100.0f);
  EXPECT_EQ(firstShot.barrelStage, 0);
  EXPECT_FLOAT_EQ(firstShot.crateHealth, 60.0f);
  int burning = -1, wrecked = -1;
  for (size_t i = 0; i < run.size(); ++i) {
    if (burning < 0 && run[i].barrelStage == 1) burning = static_cast<int>(i);
    if (wrecked < 0 && run[i].barrelStage == 2) wrecked = static_cast<int>(i);
    if (burning >= 0 && wrecked < 0) {
      EXPECT_LE(run[i].barrelHealth, 50.0f) << i;
      EXPECT_GT(run[i].barrelHealth, 0.0f) << i;
    }
  }
  ASSERT_GE(burning, 0);
  ASSERT_GT(wrecked, burning);
  EXPECT_LE(run[static_cast<size_t>(wrecked)].barrelHealth, 0.0f);
  // The key-framed barrel stays where its spawner stands.
  EXPECT_NEAR(run.back().barrelPosition.x, 130.0f, 1e-4f);
  EXPECT_NEAR(run.back().barrelPosition.y, -40.0f, 1e-4f);
  // The crate falls to pieces at its second shot, none before.
  EXPECT_EQ(run[kShots * 10 - 1].crateStage, 0);
  EXPECT_EQ(run[kShots * 10 + 9].crateStage, 0);
  EXPECT_EQ(run[kShots * 10 + 19].crateStage, 1);
  EXPECT_LE(run.back().crateHealth, 0.0f);

  const std::vector<Frame> again = ShootBoth(kShots);
  ASSERT_EQ(again.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(std::memcmp(&again[i].barrelHealth, &run[i].barrelHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(std::memcmp(&again[i].crateHealth, &run[i].crateHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(again[i].barrelStage, run[i].barrelStage) << i;
  }
}

}  // namespace demo_breakables_test
