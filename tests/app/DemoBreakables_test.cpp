// The demo level's breakable smart objects as the program runs the level: the
// spawners make the explosive barrel and the crate at level start with a body that the
// player's bullets strike; each shot lowers the object's health, and the health
// falling through the definition's thresholds moves the barrel to burning, then
// wrecked, and the crate to pieces. Burning, the barrel glows; wrecked, its statements
// put the glow out, flash the screen through the level's flash trigger, set off its
// blast, which hurts an Allied soldier and the player
// standing near it, and throw its pieces, which fly, fall and come to rest. The side
// door opens half a second after the player walks into its trigger. The run is played
// twice and gives the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "game/Services.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/GameObjectFactory.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/LiveLights.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolObjects.h"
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

float Health(const CSoldierObject& soldier) { return soldier.GetAgent().GetHealthController().GetHealth(); }

// The barrel stands at (130, -40); the soldier and the player wait 3 units from it.
const CVector3 kSoldierSpot(130.0f, -43.0f, 0.0f);
const CVector3 kPlayerSpot(127.0f, -40.0f, 0.0f);
// Within the side door's trigger, 4 north of the door.
const CVector3 kDoorTriggerSpot(130.0f, -46.0f, 0.0f);

struct Piece {
  CVector3 position;
  bool physics = false;  // moved by its physics body
};

struct Frame {
  float barrelHealth = 0.0f;
  float crateHealth = 0.0f;
  int barrelStage = -1;
  int crateStage = -1;
  int doorStage = -1;
  int fireLights = 0;  // live lights of the barrel's fire
  float ticks = 0.0f;  // game ticks at the frame's end
  CVector3 barrelPosition;
  float soldierHealth = 0.0f;
  float playerHealth = 0.0f;
  std::vector<Piece> pieces;  // the thrown barrel pieces, in pool order
  int flashes = 0;  // screen flashes asked for since start-up
};

// The live thrown objects of the type, in pool order.
std::vector<Piece> ThrownPieces() {
  std::vector<Piece> pieces;
  for (IGameObject* object : testsupport::LiveObjects(StaticObjectFactory::GetThrownObjectPool())) {
    auto* thrown = dynamic_cast<CThrownObject*>(object);
    if (thrown == nullptr) continue;
    pieces.push_back({thrown->GetPosition(), thrown->m_motionMode == CThrownObject::kPhysicsBody});
  }
  return pieces;
}

// The Allied sentry nearest (-30, -20).
CSoldierObject* AlliedSentry() {
  CSoldierObject* nearest = nullptr;
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    if (soldier->GetTeam() != CSoldierObject::kAllied || soldier->IsParachuting()) continue;
    const float d = soldier->GetPosition().Distance(CVector3(-30.0f, -20.0f, 0.0f));
    if (nearest == nullptr || d < nearest->GetPosition().Distance(CVector3(-30.0f, -20.0f, 0.0f))) nearest = soldier;
  }
  return nearest;
}

// The player's rifle fires `shots` single shots from two units north of each object at
// its middle, one every ten frames, the barrel first, while the Allied sentry and the
// player stand by the barrel; after the barrel's last shot the pieces have
// `restFrames` frames to settle. Then the player steps into the side door's trigger
// for `doorFrames` frames. Every frame is kept.
std::vector<Frame> Play(int shots, int restFrames, int doorFrames) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  std::vector<Frame> run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  const Player* player = kestrel::test::LocalPlayerOfPort(0);
  SmartObject::Instance* barrel = Named("ExplosiveBarrel");
  SmartObject::Instance* crate = Named("BreakableCrate");
  SmartObject::Instance* door = Named("SideDoor");
  CSoldierObject* soldier = AlliedSentry();
  EXPECT_NE(avatar, nullptr);
  EXPECT_NE(player, nullptr);
  EXPECT_NE(barrel, nullptr);
  EXPECT_NE(crate, nullptr);
  EXPECT_NE(door, nullptr);
  EXPECT_NE(soldier, nullptr);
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
  auto step = [&](const CVector3* playerAt) {
    if (playerAt != nullptr) avatar->SetPosition(*playerAt);
    Gameloop_Update(&g_StaticScreen);
    Frame seen;
    seen.barrelHealth = barrel->GetHitPoints();
    seen.crateHealth = crate->GetHitPoints();
    seen.barrelStage = StageOf(*barrel);
    seen.crateStage = StageOf(*crate);
    seen.doorStage = StageOf(*door);
    seen.ticks = g_GameTicks;
    seen.fireLights = kestrel::test::LiveLightsOf("BarrelFire");
    seen.barrelPosition = barrel->GetPosition();
    seen.soldierHealth = Health(*soldier);
    seen.playerHealth = player->GetHealth();
    seen.pieces = ThrownPieces();
    seen.flashes = CFader::GetNumFlashes();
    run.push_back(seen);
  };
  if (barrel != nullptr && crate != nullptr && door != nullptr && soldier != nullptr && player != nullptr &&
      rifle != nullptr) {
    soldier->SetPosition(kSoldierSpot);
    for (int shot = 0; shot < 2 * shots; ++shot) {
      const SmartObject::Instance& target = shot < shots ? *barrel : *crate;
      const CVector3 at = target.GetPosition();
      rifle->SetMuzzlePosition(CVector3(at.x, at.y + 2.0f, 0.5f));
      rifle->SetFiringDirection(CVector3(0.0f, -1.0f, 0.0f));
      rifle->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
      const int frames = shot == shots - 1 ? 10 + restFrames : 10;
      for (int frame = 0; frame < frames; ++frame) step(shot < shots ? &kPlayerSpot : nullptr);
    }
    for (int frame = 0; frame < doorFrames; ++frame) step(&kDoorTriggerSpot);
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
  constexpr int kRestFrames = 240;
  constexpr int kDoorFrames = 60;
  const std::vector<Frame> run = Play(kShots, kRestFrames, kDoorFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(2 * kShots * 10 + kRestFrames + kDoorFrames));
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
  const size_t blast = static_cast<size_t>(wrecked);
  EXPECT_LE(run[blast].barrelHealth, 0.0f);
  // It glows while it burns, from the frame it catches fire; the blast puts the light
  // out, and the light is gone by the next frame.
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(run[i].fireLights, i >= static_cast<size_t>(burning) && i <= static_cast<size_t>(wrecked) ? 1 : 0) << i;
  }
  // The key-framed barrel stays where its spawner stands.
  EXPECT_NEAR(run.back().barrelPosition.x, 130.0f, 1e-4f);
  EXPECT_NEAR(run.back().barrelPosition.y, -40.0f, 1e-4f);

  // The blast hurts the soldier and the player 3 units away in its frame, not before;
  // the crate, 8 away, is out of its reach.
  ASSERT_GT(blast, 0u);
  EXPECT_FLOAT_EQ(run[blast - 1].soldierHealth, run[0].soldierHealth);
  EXPECT_FLOAT_EQ(run[blast - 1].playerHealth, run[0].playerHealth);
  EXPECT_LT(run[blast].soldierHealth, run[blast - 1].soldierHealth);
  EXPECT_LT(run[blast].playerHealth, run[blast - 1].playerHealth);
  EXPECT_FLOAT_EQ(run[blast].crateHealth, 60.0f);

  // The blast flashes the screen in its frame (the player's shell shock flashes too),
  // the barrel's orange flash last; nothing flashes before or after.
  EXPECT_EQ(run[blast - 1].flashes, run[0].flashes);
  EXPECT_GT(run[blast].flashes, run[0].flashes);
  EXPECT_EQ(run.back().flashes, run[blast].flashes);
  EXPECT_EQ(CFader::GetLastFlash().color.g, 160);
  EXPECT_EQ(CFader::GetLastFlash().times[1], 30.0f);

  // Six pieces are thrown in the blast's frame, none before; they fly off and lie
  // still on the floor by the end of the rest.
  EXPECT_TRUE(run[blast - 1].pieces.empty());
  ASSERT_EQ(run[blast].pieces.size(), 6u);
  const size_t rested = kShots * 10 + kRestFrames - 1;
  ASSERT_EQ(run[rested].pieces.size(), 6u);
  float highest = 0.0f;
  float farthest = 0.0f;
  for (size_t i = blast; i <= rested; ++i) {
    for (const Piece& piece : run[i].pieces) {
      EXPECT_TRUE(piece.physics);
      highest = std::max(highest, piece.position.z);
      farthest = std::max(farthest, piece.position.Distance(CVector3(130.0f, -40.0f, piece.position.z)));
    }
  }
  // Thrown from at most 1.0 up (the top's 0.8 and half the box's 0.4), they rise
  // above it and land well clear of the barrel.
  EXPECT_GT(highest, 1.0f);
  EXPECT_GT(farthest, 1.5f);
  for (size_t p = 0; p < 6; ++p) {
    const CVector3 at = run[rested].pieces[p].position;
    EXPECT_LT(at.z, 0.5f) << p;
    EXPECT_GT(at.z, -0.05f) << p;
    EXPECT_LT(at.Distance(run[rested - 1].pieces[p].position), 1e-3f) << p;
  }

  // The crate falls to pieces at its second shot, none before.
  const size_t crateShots = kShots * 10 + kRestFrames;
  EXPECT_EQ(run[crateShots - 1].crateStage, 0);
  EXPECT_EQ(run[crateShots + 9].crateStage, 0);
  EXPECT_EQ(run[crateShots + 19].crateStage, 1);
  EXPECT_LE(run[crateShots + kShots * 10 - 1].crateHealth, 0.0f);

  // The side door stays shut until the player stands in its trigger, unlocks at once
  // and opens half a second (30 ticks) later, within a frame.
  const size_t doorStart = 2 * kShots * 10 + kRestFrames;
  EXPECT_EQ(run[doorStart - 1].doorStage, 0);
  int unlocked = -1, opened = -1;
  for (size_t i = doorStart; i < run.size(); ++i) {
    if (unlocked < 0 && run[i].doorStage == 1) unlocked = static_cast<int>(i);
    if (opened < 0 && run[i].doorStage == 2) opened = static_cast<int>(i);
  }
  ASSERT_GE(unlocked, static_cast<int>(doorStart));
  EXPECT_LE(unlocked, static_cast<int>(doorStart) + 4);
  ASSERT_GT(opened, unlocked);
  const float frameTicks = run[doorStart].ticks - run[doorStart - 1].ticks;
  EXPECT_NEAR(run[static_cast<size_t>(opened)].ticks - run[static_cast<size_t>(unlocked)].ticks, 30.0f, frameTicks);
  EXPECT_EQ(run.back().doorStage, 2);

  const std::vector<Frame> again = Play(kShots, kRestFrames, kDoorFrames);
  ASSERT_EQ(again.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(std::memcmp(&again[i].barrelHealth, &run[i].barrelHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(std::memcmp(&again[i].crateHealth, &run[i].crateHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(std::memcmp(&again[i].soldierHealth, &run[i].soldierHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(std::memcmp(&again[i].playerHealth, &run[i].playerHealth, sizeof(float)), 0) << i;
    EXPECT_EQ(again[i].barrelStage, run[i].barrelStage) << i;
    EXPECT_EQ(again[i].doorStage, run[i].doorStage) << i;
    EXPECT_EQ(again[i].fireLights, run[i].fireLights) << i;
    ASSERT_EQ(again[i].pieces.size(), run[i].pieces.size()) << i;
    for (size_t p = 0; p < run[i].pieces.size(); ++p) {
      EXPECT_EQ(std::memcmp(&again[i].pieces[p].position, &run[i].pieces[p].position, sizeof(CVector3)), 0) << i;
    }
  }
}

}  // namespace demo_breakables_test
