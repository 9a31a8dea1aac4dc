// Dropped items beyond their fading: the difficulty that makes no health or
// ammunition drops, and the container's part of a checkpoint across a restart.

#include <gtest/gtest.h>

#include "core/CMatrix.h"
#include "game/CheckpointMgr.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/ObjectSteps.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "StaticObjectFixture.h"

namespace {

using objects_test::Id;
using DroppedItems = objects_test::StaticObjectLevel;

const char* kDropTypes = R"(
mesh crate crate.msh
object Health mesh=crate pickup=@0x071D3027
object Ammunition mesh=crate pickup=@0x780A2792
object Rifle mesh=crate pickup=Weapon item=7 amount=30
)";

CStaticObject* Drop(const char* type, const CVector3& at, bool keep = false, BSObject* owner = nullptr,
                    int32_t value = 0, int32_t kind = 0) {
  CMatrix matrix(true);
  matrix.SetPos(at);
  return CreateDumpObject(matrix, Id(type), keep, false, owner, value, kind, false, nullptr, true, -1);
}

TEST_F(DroppedItems, DifficultyThreeMakesNoHealthOrAmmunitionDrops) {
  struct Case {
    int32_t difficulty;
    const char* type;
    bool made;
  };
  const Case cases[] = {
      {3, "Health", false}, {3, "Ammunition", false}, {3, "Rifle", true},
      {2, "Health", true},  {2, "Ammunition", true},
  };
  LoadLevel(kDropTypes);
  for (const Case& c : cases) {
    CDumpObjectContainer::GetSingleton().Reset();
    m_core.difficulty = c.difficulty;
    CStaticObject* item = Drop(c.type, CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(item != nullptr, c.made) << c.type << " at difficulty " << c.difficulty;
    EXPECT_EQ(CDumpObjectContainer::GetSingleton().GetCount(), c.made ? 1 : 0);
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
  CDumpObjectContainer::Destroy();
}

// A stand-in for the dropped weapon's smart object of two states.
struct Look {
  static bool AmmunitionFirst() { return ammunitionFirst; }
  static int32_t States(SceneNode&) { return 2; }
  static void Enter(SceneNode&, int32_t state) { entered = state; }
  static inline bool ammunitionFirst = false;
  static inline int32_t entered = -1;
};

// A dropped weapon's smart object shows ammunition while the player carries a weapon of
// its type and the weapon otherwise, refreshed when asked; the looks' state numbers
// follow the name of the smart object's first state.
TEST_F(DroppedItems, ADroppedWeaponShowsAmmunitionWhenThePlayerCarriesItsType) {
  struct Case {
    bool ammunitionFirst;
    uint32_t primary;
    bool refresh;
    int32_t entered;  // -1: no look set
  };
  const Case cases[] = {
      {false, 7, true, 1}, {false, 9, true, 0}, {true, 7, true, 0}, {true, 9, true, 1}, {false, 7, false, -1},
  };
  const kestrel::objects::Steps saved = kestrel::objects::g_steps;
  kestrel::objects::g_steps.droppedWeaponAmmunitionLookFirst = &Look::AmmunitionFirst;
  kestrel::objects::g_steps.smartObjectStateCount = &Look::States;
  kestrel::objects::g_steps.enterSmartObjectState = &Look::Enter;
  LoadLevel(kDropTypes);
  SceneNode look;
  for (const Case& c : cases) {
    Look::ammunitionFirst = c.ammunitionFirst;
    Look::entered = -1;
    CDumpObjectContainer& items = CDumpObjectContainer::GetSingleton();
    items.Reset();
    ASSERT_NE(Drop("Rifle", CVector3(0.0f, 0.0f, 0.0f)), nullptr);
    items.GetFirstDumpObject()->attachedObject = &look;
    items.GetFirstDumpObject()->collisionFlags = 1;
    items.UpdateDumpObjectFlags(c.refresh, c.primary, 3);
    EXPECT_EQ(Look::entered, c.entered) << c.ammunitionFirst << " " << c.primary;
    EXPECT_EQ(items.GetFirstDumpObject()->collisionFlags, 0u);
    items.GetFirstDumpObject()->attachedObject = nullptr;
  }
  kestrel::objects::g_steps = saved;
  CDumpObjectContainer::Destroy();
}

// Items lying at the checkpoint come back after a restart with their place, flags and
// creator's values; an item a script owns is left for its script to make again.
TEST_F(DroppedItems, ACheckpointBringsBackTheItemsNoScriptOwns) {
  CheckpointMgr::DestroyForTests();
  CheckpointMgr::InitClass();
  CDumpObjectContainer::Destroy();
  CDumpObjectContainer::InitClass();
  LoadLevel(kDropTypes);
  CDumpObjectContainer& before = CDumpObjectContainer::GetSingleton();
  before.Reset();
  BSObject owner(nullptr, 0);
  ASSERT_NE(Drop("Rifle", CVector3(1.0f, 2.0f, 3.0f), true, nullptr, 12, 4), nullptr);
  ASSERT_NE(Drop("Health", CVector3(4.0f, 5.0f, 6.0f), false, &owner), nullptr);
  ASSERT_NE(Drop("Ammunition", CVector3(7.0f, 8.0f, 9.0f)), nullptr);
  before.GetFirstDumpObject()->collisionState = 0x5;

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  // The restart: the scene gives every item back and the level starts afresh.
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
  CDumpObjectContainer::GetSingleton().Reset();
  ASSERT_EQ(CDumpObjectContainer::GetSingleton().GetCount(), 0);
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  CDumpObjectContainer& after = CDumpObjectContainer::GetSingleton();
  ASSERT_EQ(after.GetCount(), 2) << "the owned item is not made twice";
  const DumpObject* rifle = after.GetFirstDumpObject();
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->type, Id("Rifle"));
  EXPECT_TRUE(rifle->keep);
  EXPECT_EQ(rifle->value, 12);
  EXPECT_EQ(rifle->pickupInfo.amount, 12);
  EXPECT_EQ(rifle->powerupType, 4);
  EXPECT_TRUE(rifle->phantom);
  EXPECT_EQ(rifle->collisionState, 0x5u);
  EXPECT_EQ(rifle->owner, nullptr);
  EXPECT_FLOAT_EQ(rifle->staticObject->GetTMLocalToWorld().GetPos().y, 2.0f);
  const DumpObject* ammunition = rifle->next;
  ASSERT_NE(ammunition, nullptr);
  EXPECT_EQ(ammunition->type, Id("Ammunition"));
  EXPECT_FALSE(ammunition->keep);
  EXPECT_FLOAT_EQ(ammunition->staticObject->GetTMLocalToWorld().GetPos().z, 9.0f);

  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
  CDumpObjectContainer::Destroy();
  manager.ForgetCheckpointForTests();
}

}  // namespace
