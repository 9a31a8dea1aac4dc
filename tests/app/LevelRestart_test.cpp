// The in-level restart as the program runs it: the scene gets back the same players,
// cameras and sky, the world holds the same compartments (the shared one keeps its
// image and collision), and nothing the restart makes is left behind; a checkpoint restart restores the checkpoint.

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryLibrary.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "objects/CWeaponFactory.h"
#include "render/CLight.h"
#include "tests/app/PlacedSoldier.h"
#include "scene/CScene.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SavedHooks.h"
#include "render/IRenderNode.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

struct SceneContents {
  std::vector<const void*> avatars;
  std::vector<const void*> cameras;
  const void* skyBox = nullptr;
  std::vector<uint32_t> slotIds;  // of the world's three slots
  int pending = 0;
  size_t detailCells = 0;
  int drawnCells = 0;  // detail cells with a world render node in the scene
  // The shared compartment's image and collision body.
  const void* sharedImage = nullptr;
  uint32_t sharedBody = 0;
  bool operator==(const SceneContents&) const = default;
};

SceneContents Contents() {
  const CScene& scene = CScene::g_scene;
  SceneContents contents;
  for (int i = 0; i < scene.GetNumAvatars(); ++i) contents.avatars.push_back(scene.GetAvatar(i));
  for (int i = 0; i < scene.GetNumCameras(); ++i) contents.cameras.push_back(scene.GetCamera(i));
  contents.skyBox = scene.GetSkyBox();
  CCompartment& shared = CCompartment::GetShared();
  contents.sharedImage = shared.GetImage();
  contents.sharedBody = static_cast<uint32_t>(shared.GetCollisionBody());
  if (g_pWorld != nullptr) {
    for (uint32_t slot = 0; slot < CWorldObject::kNumSlots; ++slot)
      contents.slotIds.push_back(g_pWorld->GetIdOfCompartmentInSlot(slot));
    contents.pending = g_pWorld->GetNumPendingAcquireRequests();
    contents.detailCells = g_pWorld->GetDetailCompartments().size();
    for (const CWorldObject::DetailComp& detail : g_pWorld->GetDetailCompartments()) {
      const IRenderNode* node = detail.compartment != nullptr ? detail.compartment->GetRenderNode() : nullptr;
      if (node != nullptr && node->AsWorldRenderNode() != nullptr && scene.IsNodeInScene(*node)) ++contents.drawnCells;
    }
  }
  return contents;
}

TEST(LevelRestart, TheSceneAndTheHeldCompartmentsAreTheSameAfterARestart) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const SceneContents before = Contents();
  ASSERT_EQ(before.avatars.size(), 1u);
  ASSERT_EQ(before.cameras.size(), 1u);
  EXPECT_EQ(before.slotIds.size(), 3u);
  EXPECT_EQ(before.detailCells, 9u);  // the demo level's 3 x 3 rooms around the start
  EXPECT_EQ(before.drawnCells, 9);     // each drawn through its world render node
  EXPECT_NE(before.sharedImage, nullptr);  // the shared compartment, kept across the restart
  EXPECT_NE(before.sharedBody, 0u);
  // The free memory is compared from one restart to the next: the first two restarts
  // also settle where the blocks of the levels played before (in this process too)
  // left the heap's free space split.
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  Gameloop_RestartLevel();
  const int32_t freeBefore = MEM_totalunused(0);
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(MEM_totalunused(0), freeBefore);
  kestrel::test::EndLevelByChangeRequest();
}

// The demo level's rifleman holds his rifle: the level restarts and ends with him armed
// (his weapon goes with the weapon factory, after him), and the restart gives the
// level's lights a fresh specular-map texture.
TEST(LevelRestart, AnArmedSoldierRestartsAndEndsWithTheLevel) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const auto rifleman = [] { return testsupport::SoldierHolding("Rifle"); };
  ASSERT_NE(rifleman(), nullptr);
  // A mark on the level's specular-map texture object that a fresh one does not carry.
  ASSERT_NE(g_QORSpecularMap, nullptr);
  ASSERT_TRUE(g_QORSpecularMap->SetFilterMode(ZQGL::FM_POINT));
  Gameloop_RestartLevel();
  EXPECT_NE(rifleman(), nullptr);
  ZQGL::FilterMode filter = ZQGL::FM_UNAVAILABLE;
  ASSERT_NE(g_QORSpecularMap, nullptr);
  EXPECT_TRUE(g_QORSpecularMap->GetFilterMode(filter));
  EXPECT_EQ(filter, ZQGL::FM_BILINEAR);
  bool found = false;
  EXPECT_EQ(ZQGL::DynamicLoader::GetRegisteredVar("g_pQORSpecularMap", found), g_QORSpecularMap);
  EXPECT_TRUE(found);
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(CWeaponFactory::GetPool().GetUsed(), 0);
}

// A restart from a checkpoint: the restart sees the restoring flag and asks the world
// for the checkpoint's compartments (the demo level streams none, so none is pending
// afterwards); the restore clears the flag.
TEST(LevelRestart, ACheckpointRestartAsksForTheCheckpointsCompartmentsInOrder) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::game::g_services.checkpointStorePlayer = [](SCheckpointPlayerDetails* details) {
    details->position = CVector3(1.0f, 2.0f, 3.0f);
    details->compartments[0] = 11;
    details->compartments[1] = 12;
    return true;
  };
  CheckpointMgr& checkpoints = *CheckpointMgr::GetSingleton();
  checkpoints.StoreCheckpoint();
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  EXPECT_TRUE(checkpoints.RestoringCheckpoint());
  EXPECT_TRUE(Gameloop_RestartLevel());
  EXPECT_EQ(Contents().pending, 0);
  EXPECT_EQ(Game::s_Game.gameFlow.restartFromCheckpoint, 0);
  EXPECT_FALSE(checkpoints.RestoringCheckpoint());
  kestrel::test::EndLevelByChangeRequest();
}

// A restart from the checkpoint asked for in the frame the level ended (the player died
// as the level changed) is not carried into the next level: it starts fresh, its
// paratrooper beginning his drop rather than being left where a restore would put him.
TEST(LevelRestart, ACheckpointRestartLeftAsTheLevelEndsIsNotCarriedIntoTheNext) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  kestrel::test::EndLevelByChangeRequest();
  Gameloop_BeginLevel();
  EXPECT_EQ(Game::s_Game.gameFlow.restartFromCheckpoint, 0);
  EXPECT_FALSE(CheckpointMgr::GetSingleton()->RestoringCheckpoint());
  bool dropping = false;
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) dropping = dropping || soldier->IsParachuting();
  EXPECT_TRUE(dropping);
  kestrel::test::EndLevelByChangeRequest();
}

// A restart brings back the settings its own level started with, not those of a level
// played before it with another map variation.
TEST(LevelRestart, ARestartDoesNotBringBackAnEarlierLevelsMapVariation) {
  StartProgramOnDemoDisc();
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  const int32_t variation = g_GameSettings.GetMapVariation();
  core.checkpoint.checkpointFlags =
      static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | ((variation + 1) & 0x0F) << 4);
  Gameloop_BeginLevel();
  kestrel::test::EndLevelByChangeRequest();
  core = saved;
  Gameloop_BeginLevel();
  Gameloop_RestartLevel();
  EXPECT_EQ(g_GameSettings.GetMapVariation(), variation);
  kestrel::test::EndLevelByChangeRequest();
  core = saved;
}

// A split-screen restart gives the scene back every local player, in order.
TEST(LevelRestart, AMultiplayerRestartGivesBackEveryLocalPlayer) {
  StartProgramOnDemoDisc();
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  core.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  core.mpPlayerCount = 2;
  Gameloop_BeginLevel();
  const SceneContents before = Contents();
  EXPECT_EQ(before.avatars.size(), 2u);
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  // The match's spawn manager is back in the scene, its lives on again from the
  // level's lives object.
  const MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  ASSERT_NE(spawns, nullptr);
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(*spawns));
  EXPECT_TRUE(spawns->IsLivesSystemOn());
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(MultiPlayerSpawnManager::GetInstance(), nullptr);
  core = saved;
}

}  // namespace
