// The demo level as the program loads it from the disc the build made from its level
// source: nine room compartments with their floor and wall models, the base
// compartment with the level's collision (floors, walls, the crates), the props'
// object types with their meshes, and the bullet-hole decal type.

#include <gtest/gtest.h>

#include "core/ResourceManager.h"
#include "game/flow/GameLoop.h"
#include "objects/CStaticObject.h"
#include "objects/GameObjectFactory.h"
#include "objects/StaticObjectFactory.h"
#include "render/CDecalManager.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "tests/app/ProgramStartUp.h"
#include "world/CCompartment.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

TEST(DemoLevel, EveryRoomStreamsInWithItsFloorAndWallModels) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(g_pWorld, nullptr);
  ASSERT_EQ(g_pWorld->GetDetailCompartments().size(), 9u);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      const CCompartment* room = g_pWorld->GetDetailCompartment(x, y);
      ASSERT_NE(room, nullptr) << x << "," << y;
      ASSERT_EQ(room->GetNumModels(), 1) << x << "," << y;
      EXPECT_NE(room->GetModel(0), nullptr) << x << "," << y;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
}

// Rays of the world's group meet the floors, the outer walls and a crate where the
// level source put them, and pass where nothing stands.
TEST(DemoLevel, TheBaseCompartmentCarriesTheLevelsCollision) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(g_pWorld, nullptr);
  const CCompartment* base = g_pWorld->GetCompartmentInSlot(0);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base->GetCollisionBody(), 0u);
  struct Case {
    const char* what;
    CVector3 from, to;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {"the floor of a corner room", {-50, -50, 5}, {-50, -50, -5}, true, 0.5f},
      {"the floor of the middle room", {3, -4, 1}, {3, -4, -1}, true, 0.5f},
      {"the top of the small crate", {10, 10, 5}, {10, 10, -5}, true, 0.3f},
      {"the west outer wall", {-60, 0, 5}, {-80, 0, 5}, true, 0.75f},
      {"the north outer wall", {20, 65, 5}, {20, 85, 5}, true, 0.5f},
      {"open air between the rooms", {-30, 0, 5}, {30, 0, 5}, false, 1.0f},
      {"above the walls", {-60, 0, 15}, {-80, 0, 15}, false, 1.0f},
  };
  for (const Case& c : cases) {
    float fraction = 1.0f;
    EXPECT_EQ(Physics::CastRay(c.from, c.to, fraction, 0x4001), c.hit) << c.what;
    if (c.hit) {
      EXPECT_NEAR(fraction, c.fraction, 1e-3f) << c.what;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoLevel, ThePropsAreObjectTypesWithMeshesAndTheWallsTakeBulletHoles) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetNumDefinitions(), 4);
  for (const char* name : {"Crate", "BigCrate", "Target"}) {
    PickupInfo pickup;
    CStaticObject* prop =
        StaticObjectFactory::CreateStaticObject(Vantor::ResourceManager::Id(name).GetValue(), 0, &pickup, nullptr, -1);
    ASSERT_NE(prop, nullptr) << name;
    ASSERT_NE(prop->GetRenderNode(), nullptr) << name;
    const CStaticMesh* mesh = prop->GetRenderNode()->GetMesh();
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_NE(mesh->GetModel(0), nullptr) << name;
    StaticObjectFactory::DeallocateStaticObject(prop);
  }
  EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), 0);

  CDecalManagerPrivate* decals = CDecalManager::GetSingleton();
  ASSERT_NE(decals, nullptr);
  int bulletHoles = 0;
  for (int i = 0; i < decals->GetSetCount(); ++i) {
    if (decals->GetSet(i).identifier != Vantor::ResourceManager::Id("BulletHole").GetValue()) continue;
    ++bulletHoles;
    EXPECT_NE(decals->GetSet(i).texture, nullptr);
  }
  EXPECT_EQ(bulletHoles, 1);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
