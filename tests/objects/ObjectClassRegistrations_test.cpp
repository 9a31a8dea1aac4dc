// The object classes' start-up step: its fixed order, what it leaves registered and
// empty before the first level, that it runs once, and that its teardown takes the
// pools out of the list of all pools and the registrations out of their registries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "objects/CAvatarBody.h"
#include "objects/CWeaponFactory.h"
#include "objects/CameraAttachNode.h"
#include "objects/HeadLip.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "render/CCamera.h"
#include "scene/CSimNodeFactory.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"

namespace {

uint32_t CalcStringOf(const char* text) { return ZQ::CRC32::CalcString(text); }

// The pools the step builds, in the order the list of all pools holds them from its
// head: the step links each new pool in front of the ones before it.
std::vector<GameObjectFactory*> StepPoolsFromTheHead() {
  return {&StaticObjectFactory::GetRecycledThrownObjectPool(), &StaticObjectFactory::GetThrownObjectPool(),
          &StaticObjectFactory::GetStaticObjectPool(), &CWeaponFactory::GetPool()};
}

bool InPoolList(const GameObjectFactory* pool) {
  for (const GameObjectFactory* entry = GameObjectFactory::GetList(); entry != nullptr; entry = entry->GetNextPool()) {
    if (entry == pool) return true;
  }
  return false;
}

TEST(ObjectClassRegistrations, StepsRunInTheirFixedOrder) {
  const std::vector<std::string> expected = {
      "DEFAULT_HALF_HFOV_WIDE",
      "ResourceManager::EnemyWeaponHandler field ids",
      "g_TracerRenderer",
      "CWeaponFactory::m_Factory",
      "CThrownBullet::sThrownBulletHandler",
      "g_SoldierObjectFactory",
      "s_SoldierObjectConstructor",
      "StaticObjectFactory pools",
      "CAvatarBody partitions",
      "CGameVarNamespace::s_Namespaces",
      "g_SoldierLipsyncHandles",
      "g_setOfLipSyncSoldiers",
      "CameraAttachNode::s_aCameraAttachNodes",
      "CameraAttachNode property",
  };
  std::vector<std::string> names;
  for (const ObjectClassRegistrations::Step& step : ObjectClassRegistrations::Steps()) names.emplace_back(step.name);
  EXPECT_EQ(names, expected);
}

// What the first level finds: constants and field ids set, pools linked in the step's
// order and empty, every registration in its registry. The step is run afresh: other
// tests of this program size the pools.
TEST(ObjectClassRegistrations, StartUpLeavesEveryRegistrationInPlaceAndTheObjectsEmpty) {
  ObjectClassRegistrations::Shutdown();
  ObjectClassRegistrations::StartUp();
  ASSERT_TRUE(ObjectClassRegistrations::HasStartedUp());
  EXPECT_NEAR(DEFAULT_HALF_HFOV_WIDE, 43.0335f, 1e-4f);
  EXPECT_EQ(ResourceManager::EnemyWeaponHandler::sDroppedPlayerWeaponFieldID, CalcStringOf("DroppedPlayerWeapon"));

  const std::vector<GameObjectFactory*> pools = StepPoolsFromTheHead();
  const GameObjectFactory* entry = GameObjectFactory::GetList();
  while (entry != nullptr && entry != pools.front()) entry = entry->GetNextPool();
  for (GameObjectFactory* pool : pools) {
    ASSERT_EQ(entry, pool);
    EXPECT_EQ(pool->GetCapacity(), 0);
    EXPECT_EQ(pool->GetUsed(), 0);
    GameObjectSlotHeader* slot = nullptr;
    EXPECT_EQ(pool->GetMemoryForInstance(&slot), nullptr);
    entry = entry->GetNextPool();
  }

  EXPECT_EQ(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), &g_SoldierObjectFactory);
  EXPECT_TRUE(SoldierObjectFactory::Definitions().empty());
  EXPECT_EQ(PropertyCreationCallbackObject::Find(CalcStringOf("CameraAttachNode")),
            &CameraAttachNode::LoadCameraAttachNodePropertiesTrigger);
  EXPECT_EQ(CameraAttachNode::GetAttachNode(0), nullptr);
  for (const HeadLip::Handle& entry : HeadLip::g_SoldierLipsyncHandles) EXPECT_FALSE(entry.speaker);
  for (const SoldierJawInfo& slot : HeadLip::g_setOfLipSyncSoldiers) {
    EXPECT_EQ(slot.handle.load(), -1);
    EXPECT_EQ(slot.jaw.load(), 0.0f);
  }
}

TEST(ObjectClassRegistrations, ASecondStartUpBuildsNothingAgain) {
  ObjectClassRegistrations::StartUp();
  const std::vector<GameObjectFactory*> pools = StepPoolsFromTheHead();
  std::vector<uint32_t> ids;
  for (GameObjectFactory* pool : pools) ids.push_back(pool->GetId());
  ObjectClassRegistrations::StartUp();
  EXPECT_EQ(StepPoolsFromTheHead(), pools);
  for (size_t i = 0; i < pools.size(); ++i) EXPECT_EQ(pools[i]->GetId(), ids[i]);
}

// The exit chain's teardown, then the start-up again so that the other tests find the
// program's objects.
TEST(ObjectClassRegistrations, ShutdownUnlinksThePoolsAndRemovesTheRegistrations) {
  ObjectClassRegistrations::StartUp();
  const std::vector<GameObjectFactory*> pools = StepPoolsFromTheHead();
  ObjectClassRegistrations::Shutdown();
  EXPECT_FALSE(ObjectClassRegistrations::HasStartedUp());
  for (GameObjectFactory* pool : pools) EXPECT_FALSE(InPoolList(pool));
  EXPECT_EQ(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), nullptr);
  EXPECT_EQ(PropertyCreationCallbackObject::Find(CalcStringOf("CameraAttachNode")), nullptr);
  ObjectClassRegistrations::StartUp();
  EXPECT_TRUE(InPoolList(&CWeaponFactory::GetPool()));
  EXPECT_NE(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), nullptr);
}

}  // namespace
