// The demo level's rifleman fires his own rifle as the program runs the level: his
// side's collision id, given when the level placed him and before his rifle, goes with
// his bullets, which fly through the frames and hit a soldier of the other side. A
// rifle in the player's hands fires the player's bullets, which hit the rifleman.
// His shot, in the player's sight, makes his rifle's muzzle light, which reaches a
// room's lights.

#include <gtest/gtest.h>

#include "ai/agent/SoldierAI.h"
#include "core/MathRandom.h"
#include "game/Services.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/Player/Player.h"
#include "render/CAnimLightManager.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SoldierTuning.h"
#include "ui/CStaticScreen.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

// The light definition a rifle's muzzle light is made from.
constexpr uint32_t kRifleMuzzleLight = 0x15486397u;

float Health(const CSoldierObject& soldier) { return soldier.GetAgent().GetHealthController().GetHealth(); }

// True when a compartment's lights, as its methods read them this frame, hold a light
// within a unit of the rifle (its muzzle light).
bool MuzzleLightReachesACompartment(const CWeapon& rifle) {
  const CVector3 at = rifle.GetTMLocalToWorld().GetPos();
  for (const auto& detail : g_pWorld->GetDetailCompartments()) {
    const CCompartment::LightCacheSlot* slot = CCompartment::FindLightCacheSlot(detail.compartment);
    for (int32_t i = 0; slot != nullptr && i < slot->count; ++i) {
      const auto& light = slot->entries[i].values;
      const CVector3 position(light[4], light[5], light[6]);
      if (light[3] > 0.0f && (position - at).Length() < 1.0f) return true;
    }
  }
  return false;
}

TEST(DemoFire, TheRiflemansShotHitsASoldierOfTheOtherSide) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  // The rifle spreads a soldier's shots by a random angle: the run's seed makes the
  // shot the same whichever tests ran before.
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  ASSERT_NE(rifleman, nullptr);
  EXPECT_EQ(rifleman->GetCollisionId(), CSoldierObject::ProxyCollisionId(CSoldierObject::kAxis));
  CWeapon* rifle = rifleman->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
  ASSERT_NE(rifle, nullptr);

  // The Allied soldier the level defines four units ahead of him (he stands at (4, 18)
  // facing south).
  // The level's start did not make him.
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    EXPECT_GT((soldier->GetPosition() - CVector3(4.0f, 14.0f, 0.0f)).Length(), 1.0f);
  }
  CSoldierObject* target = testsupport::CreateLevelSoldier("Target1");
  ASSERT_NE(target, nullptr);
  for (int frame = 0; frame < 2; ++frame) Gameloop_Update(&g_StaticScreen);
  const float before = Health(*target);
  ASSERT_GT(before, 0.0f);

  // The level's flash record gives the light definition his rifle's muzzle light asks
  // for.
  const CAnimLightDef* flash = CAnimLightManager::GetSingleton().FindDef(kRifleMuzzleLight);
  EXPECT_NE(flash, nullptr);
  if (flash != nullptr) {
    EXPECT_EQ(flash->radius, 6.0f);
  }
  rifle->SetMuzzlePosition(CVector3(4.0f, 17.0f, 1.3f));
  rifle->SetFiringDirection(CVector3(0.0f, -1.0f, 0.0f));
  const int lightsBefore = CAnimLightManager::GetSingleton().GetLightCount();
  rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  // The shot, in the player's sight (he stands at the origin looking north), flashes
  // at the rifle's muzzle marker and makes the muzzle light in the frame that fires it;
  // the frame hands it to the lights of the rooms it reaches, and it goes once its
  // tenth of a second has passed.
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), lightsBefore + 1);
  EXPECT_TRUE(MuzzleLightReachesACompartment(*rifle)) << "no room's lights hold the muzzle light";
  for (int frame = 1; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), lightsBefore);
  EXPECT_LT(Health(*target), before);

  target->MarkForDestruction(1);
  kestrel::game::g_services.playerTuning = savedTuning;
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoFire, ThePlayersShotHitsASoldierOfTheOtherSide) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  ASSERT_NE(SceneNodeCast<Player>(avatar), nullptr);
  EXPECT_EQ(avatar->GetCollisionId(), CLSN_ID_PLAYER);
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  ASSERT_NE(rifleman, nullptr);

  CWeapon::InitStruct init;
  init.weaponId = testsupport::NameId("Rifle");
  init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
  ASSERT_NE(init.properties, nullptr);
  init.owner = avatar;
  init.initialAmmo = 10;
  CWeapon* rifle = CWeapon::Create(init);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetBulletCollisionId(), static_cast<uint32_t>(CLSN_ID_PLAYER_BULLET));
  for (int frame = 0; frame < 2; ++frame) Gameloop_Update(&g_StaticScreen);
  const float before = Health(*rifleman);
  ASSERT_GT(before, 0.0f);

  // From four units south of the rifleman (he stands at (4, 18)), aimed at him.
  rifle->SetMuzzlePosition(CVector3(4.0f, 14.0f, 1.3f));
  rifle->SetFiringDirection(CVector3(0.0f, 1.0f, 0.0f));
  rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_LT(Health(*rifleman), before);

  CWeaponFactory::DestroyWeapon(rifle);
  kestrel::game::g_services.playerTuning = savedTuning;
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
