// A checkpoint of the demo level's explosive barrel as the program runs the level:
// stored while the barrel is whole but hurt and restored after the player's shots
// wrecked it, the barrel stands whole again with the health it had, its whole mesh
// drawn, a target of the AI again and its body struck by the next shot; stored while
// it burns, a restore after it blew brings it back burning. The run is played twice
// and gives the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SoldierTuning.h"
#include "ui/CStaticScreen.h"
#include "ai/agent/TargetableObject.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace demo_breakables_checkpoint_test {

SmartObject::Instance* Barrel() {
  return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("ExplosiveBarrel"));
}

// The state's position in its definition's list: 0 whole, 1 burning, 2 wrecked.
int StageOf(const SmartObject::Instance* object) {
  return object != nullptr && object->GetDefinition() != nullptr ? object->GetDefinition()->IndexOf(object->GetState())
                                                                 : -1;
}

struct Seen {
  int stage = -1;
  float health = 0.0f;
  bool drawsItsStateMesh = false;
  bool hasBody = false;
  bool listedTarget = false;  // a target of the AI, among the level's targets
};

Seen Look() {
  Seen seen;
  SmartObject::Instance* barrel = Barrel();
  if (barrel == nullptr) return seen;
  seen.stage = StageOf(barrel);
  seen.health = barrel->GetHitPoints();
  seen.drawsItsStateMesh = barrel->GetStaticMesh() != nullptr && barrel->GetState() != nullptr &&
                           barrel->GetStaticMesh() == barrel->GetState()->staticMesh.get();
  seen.hasBody = barrel->GetCollisionInstance().HasBody();
  const TargetableObject* view = SceneNodeCast<TargetableObject>(barrel);
  seen.listedTarget = view != nullptr && view->IsInTargetList();
  return seen;
}

// The player's rifle for a few shots, each at the barrel's middle from two units north
// of it and followed by ten frames.
class Marksman {
 public:
  Marksman() {
    SceneNode* avatar = CScene::g_scene.GetAvatar(0);
    if (avatar == nullptr) return;
    CWeapon::InitStruct init;
    init.weaponId = ZQ::CRC32::CalcString("Rifle");
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    init.owner = avatar;
    init.initialAmmo = 10;
    if (init.properties != nullptr) rifle_ = CWeapon::Create(init);
  }
  ~Marksman() {
    if (rifle_ != nullptr) CWeaponFactory::DestroyWeapon(rifle_);
  }
  bool Ready() const { return rifle_ != nullptr; }
  void ShootBarrel() {
    SmartObject::Instance* barrel = Barrel();
    if (barrel == nullptr) return;
    const CVector3 at = barrel->GetPosition();
    rifle_->SetMuzzlePosition(CVector3(at.x, at.y + 2.0f, 0.5f));
    rifle_->SetFiringDirection(CVector3(0.0f, -1.0f, 0.0f));
    rifle_->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  }

 private:
  CWeapon* rifle_ = nullptr;
};

// Shots of a fresh rifle (the level's restart takes the player's weapons away).
bool Shoot(int shots) {
  Marksman marksman;
  if (!marksman.Ready()) return false;
  for (int shot = 0; shot < shots; ++shot) marksman.ShootBarrel();
  return true;
}

// The level restarted from its checkpoint, as the game loop restarts it.
bool RestartFromCheckpoint() {
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  const bool restored = Gameloop_RestartLevel();
  Gameloop_Update(&g_StaticScreen);
  return restored;
}

// One shot, a checkpoint, two shots that wreck the barrel, a restart from the
// checkpoint, a shot; then a checkpoint of the burning barrel, a shot that wrecks it,
// and a restart. What is seen after each step.
std::vector<Seen> ShootStoreAndRestore() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  const auto savedTuning = kestrel::game::g_services.playerTuning;
  kestrel::game::g_services.playerTuning = &testsupport::SoldierTuning;
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Seen> seen;
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  EXPECT_NE(checkpoints, nullptr);
  EXPECT_NE(Barrel(), nullptr);
  if (checkpoints != nullptr && Barrel() != nullptr && Shoot(1)) {
    seen.push_back(Look());  // 0: hurt, whole
    checkpoints->StoreCheckpoint();
    EXPECT_TRUE(checkpoints->IsCheckpointValid());
    Shoot(2);
    seen.push_back(Look());  // 1: wrecked
    EXPECT_TRUE(RestartFromCheckpoint());
    seen.push_back(Look());  // 2: whole again
    Shoot(1);
    seen.push_back(Look());  // 3: burning
    checkpoints->StoreCheckpoint();
    Shoot(1);
    seen.push_back(Look());  // 4: wrecked
    EXPECT_TRUE(RestartFromCheckpoint());
    seen.push_back(Look());  // 5: burning again
  }
  kestrel::game::g_services.playerTuning = savedTuning;
  kestrel::test::EndLevelByChangeRequest();
  return seen;
}

TEST(DemoBreakablesCheckpoint, ARestoreAfterTheBarrelBlewBringsBackTheBarrelAsStored) {
  const std::vector<Seen> run = ShootStoreAndRestore();
  ASSERT_EQ(run.size(), 6u);
  EXPECT_EQ(run[0].stage, 0);
  EXPECT_TRUE(run[0].listedTarget);
  EXPECT_LT(run[0].health, 100.0f);
  EXPECT_GT(run[0].health, 50.0f);
  EXPECT_EQ(run[1].stage, 2);
  EXPECT_FALSE(run[1].listedTarget);  // only the whole barrel is a target
  // Whole again, with the health stored, its whole mesh drawn and a body to hit.
  EXPECT_EQ(run[2].stage, 0);
  EXPECT_FLOAT_EQ(run[2].health, run[0].health);
  EXPECT_TRUE(run[2].drawsItsStateMesh);
  EXPECT_TRUE(run[2].hasBody);
  EXPECT_TRUE(run[2].listedTarget);
  EXPECT_EQ(run[3].stage, 1);
  EXPECT_LT(run[3].health, run[2].health);
  EXPECT_EQ(run[4].stage, 2);
  // Restored into its burning state without running the way there again.
  EXPECT_EQ(run[5].stage, 1);
  EXPECT_FLOAT_EQ(run[5].health, run[3].health);
  EXPECT_TRUE(run[5].drawsItsStateMesh);
  EXPECT_FALSE(run[5].listedTarget);

  const std::vector<Seen> again = ShootStoreAndRestore();
  ASSERT_EQ(again.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(again[i].stage, run[i].stage) << i;
    EXPECT_EQ(std::memcmp(&again[i].health, &run[i].health, sizeof(float)), 0) << i;
  }
}

}  // namespace demo_breakables_checkpoint_test
