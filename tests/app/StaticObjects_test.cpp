// Static objects as the program runs them: the object-type handler registered at
// start-up, the demo level's types read by its stream and the pool sized by its load
// phase, an object made from a type, emptied by a restart, and the types gone with the
// level's end.

#include <gtest/gtest.h>

#include "core/ResourceManager.h"
#include "game/flow/GameLoop.h"
#include "objects/CStaticObject.h"
#include "scene/GameObjectFactory.h"
#include "objects/StaticObjectFactory.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "tests/app/ProgramStartUp.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

TEST(StaticObjects, TheDemoLevelsTypesAreLoadedUsedAndDroppedWithTheLevel) {
  StartProgramOnDemoDisc();
  const auto& handlers = kestrel::test::HandlersAfterStartUp().byType;
  const auto handler = handlers.find(Vantor::ResourceManager::Id("StaticObjectType").GetValue());
  ASSERT_NE(handler, handlers.end());
  EXPECT_EQ(handler->second, StaticObjectFactory::StaticObjectHandler::GetSingleton());

  Gameloop_BeginLevel();
  const uint32_t ammoBox = Vantor::ResourceManager::Id("AmmoBox").GetValue();
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(ammoBox), 3);
  EXPECT_EQ(StaticObjectFactory::GetDumpTypeFromStaticObjectDef(ammoBox), 11);
  GameObjectFactory& pool = StaticObjectFactory::GetStaticObjectPool();
  EXPECT_EQ(pool.GetCapacity(), 24);

  PickupInfo pickup;
  CStaticObject* box = StaticObjectFactory::CreateStaticObject(ammoBox, 0, &pickup, nullptr, -1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(pickup.amount, 5);
  EXPECT_EQ(pickup.kind, 11);
  ASSERT_NE(box->GetRenderNode(), nullptr);
  box->SetPosition(CVector3(1.0f, 2.0f, 3.0f));
  box->Init();
  CScene::g_scene.Add(*box, nullptr);
  // A restart empties the pool; the level goes on, its mounted gun's two models, the
  // muzzle flashes of its six riflemen's rifles, the flash of the player's first-person
  // rifle and the demolition charge's two models made again as it starts.
  Gameloop_RestartLevel();
  EXPECT_EQ(pool.GetUsed(), 11);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(ammoBox), 3);

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetNumDefinitions(), 0);
  EXPECT_EQ(StaticObjectFactory::GetPickupTypeFromDef(ammoBox), 0);
  EXPECT_EQ(pool.GetUsed(), 0);
}

}  // namespace
