// The demo disc's two levels one after the other in one process, as the outer level
// loop plays them with --level-frames: level 2_1, its next level 2_2, then 2_1 again.
// Each level's end gives back all the level took (the heaps' free bytes after every
// end are the same) and a level loaded again reads its data afresh, under the
// sanitizers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/CRC32.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/PointerProcessing.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/GameObjectFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "platform/host/HostOptions.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "world/CSkyBox.h"

// This file's names stay its own when test files are compiled together.
namespace level_sequence_test {

namespace {

using kestrel::test::StartProgramOnDemoDisc;

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

bool HasModel(const CStaticMesh* mesh) { return mesh != nullptr && mesh->GetModel(0) != nullptr; }

// What the memory holds free: the free bytes of every heap, then the blocks of every
// small-block pool in use (small requests never reach the heaps).
std::vector<int32_t> FreeMemory() {
  std::vector<int32_t> free;
  for (int id = 0; id < kMemClassCount; ++id) {
    if (memclass[id] != nullptr) free.push_back(MEM_totalunused(id));
  }
  for (const MemPool& pool : g_smallPool) free.push_back(-static_cast<int32_t>(pool.UsedCount()));
  return free;
}

// Level 2_1 as it starts: its sky drawn by its mesh, its rifle's model linked.
void ExpectTheFieldsData() {
  ASSERT_NE(CSkyBox::GetInstance(), nullptr);
  EXPECT_TRUE(HasModel(CSkyBox::GetInstance()->GetMesh(0)));
  const ResourceManager::EnemyWeaponDefStruct* rifle = CWeapon::GetEnemyWeaponHandler()->FindDefinition(Id("Rifle"));
  ASSERT_NE(rifle, nullptr);
  EXPECT_TRUE(HasModel(rifle->mesh));
  EXPECT_EQ(testsupport::LiveSoldiers().size(), 9u);  // the guard, the sentry, the patrol, the picket and the two squads' five
}

// Level 2_2 as it starts: the player's start from the level's property data, the guard
// with the carbine in his hand, casting his shadow through the level's shadow
// projector, the cart's type of two meshes (the first drawn), the wagon's of mesh count
// two (none), the lamp's mesh actor.
void ExpectTheYardsData() {
  const propertydata::FlexProp start = propertydata::FlexPropDatabase::FindProperty(ZQ::CRC32::CalcString("PlayerStart"));
  ASSERT_TRUE(start.IsValid());
  EXPECT_STREQ(start.GetTheClassName(), "Player");
  const TriggerObject* startTrigger = GetTrigger(0);
  ASSERT_NE(startTrigger, nullptr);
  EXPECT_TRUE(startTrigger->IsPlayerSpawnPoint());
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  ASSERT_EQ(soldiers.size(), 1u);
  const CWeapon* carbine = soldiers[0]->GetWeaponSlot(CSoldierObject::kPrimaryWeapon);
  ASSERT_NE(carbine, nullptr);
  EXPECT_EQ(carbine->GetWeaponId(), Id("Carbine"));
  EXPECT_TRUE(HasModel(carbine->GetProperties().mesh));
  CSkinnedRenderNode* body = soldiers[0]->GetBodyRenderNode();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->GetCharacterShadow().IsEnabled());
  EXPECT_NE(body->GetCharacterShadow().GetProjector(), nullptr);
  StaticObjectFactory::StaticObjectHandler* types = StaticObjectFactory::StaticObjectHandler::GetSingleton();
  const StaticObjectFactory::StaticObjectDef* cart = types->GetStaticObjectDef(Id("Cart"));
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->meshAssetCount, 2);
  EXPECT_TRUE(HasModel(cart->mesh));
  const StaticObjectFactory::StaticObjectDef* wagon = types->GetStaticObjectDef(Id("Wagon"));
  ASSERT_NE(wagon, nullptr);
  EXPECT_EQ(wagon->meshAssetCount, 2);
  EXPECT_EQ(wagon->mesh, nullptr);
  EXPECT_TRUE(HasModel(MeshActor::Manager::GetStaticMesh(Id("Lamp"))));
  EXPECT_EQ(CWeapon::GetEnemyWeaponHandler()->FindDefinition(Id("Rifle")), nullptr);
}

TEST(LevelSequence, TheDemoLevelsTakeTurnsAndEachEndGivesBackAllItsLevelTook) {
  StartProgramOnDemoDisc();
  const kestrel::host::HostOptions saved = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = saved;
  options.levelFrames = {20};
  kestrel::host::SetHostOptions(options);

  const struct {
    const char* level;
    void (*expect)();
  } sequence[] = {{"2_1", ExpectTheFieldsData}, {"2_2", ExpectTheYardsData}, {"2_1", ExpectTheFieldsData}};
  std::vector<std::vector<int32_t>> freeAfterEachEnd;
  for (const auto& step : sequence) {
    Gameloop_BeginLevel();
    ASSERT_EQ(Game::s_Game.levelInfo.GetCurrentLevel()->nameCrc, ZQ::CRC32::CalcIString(step.level));
    step.expect();
    Gameloop_PlayLevel();  // until the level has played its frames
    Gameloop_EndLevel();
    freeAfterEachEnd.push_back(FreeMemory());
  }
  for (size_t end = 1; end < freeAfterEachEnd.size(); ++end) {
    EXPECT_EQ(freeAfterEachEnd[end], freeAfterEachEnd[0]) << "after the end of level " << end + 1;
  }

  kestrel::host::SetHostOptions(saved);
  Game::s_Game.levelInfo.SelectLevel(0);
  resetPointerRecovery();  // the pointers the levels' play placed
}

}  // namespace

}  // namespace level_sequence_test
