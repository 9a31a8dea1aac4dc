// The vehicle classes' start-up step: its fixed order, what it leaves registered and
// empty, that it runs once and brings the object classes up first, and that its
// teardown takes the pools and registrations out again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "objects/ObjectClassRegistrations.h"
#include "scene/GameObjectFactory.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "vehicles/VehicleClassRegistrations.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"

namespace {

bool InPoolList(const GameObjectFactory* pool) {
  for (const GameObjectFactory* entry = GameObjectFactory::GetList(); entry != nullptr; entry = entry->GetNextPool()) {
    if (entry == pool) return true;
  }
  return false;
}

TEST(VehicleClassRegistrations, StepsRunInTheirFixedOrder) {
  const std::vector<std::string> expected = {
      "vehicle pools",
      "vehicle trigger properties",
      "ResourceManager::VehicleDataHandler field ids",
      "vehicle script-object classes",
  };
  std::vector<std::string> names;
  for (const VehicleClassRegistrations::Step& step : VehicleClassRegistrations::Steps()) names.emplace_back(step.name);
  EXPECT_EQ(names, expected);
}

// Run afresh: the object classes come up first, the vehicle pools are linked at the
// head of the list (treaded before wheeled, each new pool in front) and empty, and
// every registration is in its registry once.
TEST(VehicleClassRegistrations, StartUpLeavesEveryRegistrationInPlaceOnce) {
  VehicleClassRegistrations::Shutdown();
  VehicleClassRegistrations::StartUp();
  VehicleClassRegistrations::StartUp();
  ASSERT_TRUE(VehicleClassRegistrations::HasStartedUp());
  EXPECT_TRUE(ObjectClassRegistrations::HasStartedUp());

  using Vehicle = ResourceManager::VehicleDataHandler;
  EXPECT_EQ(Vehicle::GetFieldId(Vehicle::kVehicleType), ZQ::CRC32::CalcString("VehicleType"));
  EXPECT_EQ(Vehicle::GetFieldId(Vehicle::kEnginePitchMultiplier), ZQ::CRC32::CalcString("enginePitchMultiplier"));

  GameObjectFactory& treaded = VehicleFactory::GetTreadedPool();
  GameObjectFactory& wheeled = VehicleFactory::GetWheeledPool();
  EXPECT_EQ(GameObjectFactory::GetList(), &treaded);
  EXPECT_EQ(treaded.GetNextPool(), &wheeled);
  for (GameObjectFactory* pool : {&treaded, &wheeled}) {
    EXPECT_EQ(pool->GetCapacity(), 0);
    EXPECT_EQ(pool->GetUsed(), 0);
  }

  EXPECT_EQ(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("WheeledVehicle")),
            &VehicleFactory::WheeledVehicleCreationCallback);
  EXPECT_EQ(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("TreadedVehicle")),
            &VehicleFactory::TreadedVehicleCreationCallback);
  const BSObjectClassInfo* wheeledClass = BSObjectClassInfo::Find(VehicleFactory::kWheeledVehicleClassId);
  const BSObjectClassInfo* treadedClass = BSObjectClassInfo::Find(VehicleFactory::kTreadedVehicleClassId);
  ASSERT_NE(wheeledClass, nullptr);
  ASSERT_NE(treadedClass, nullptr);
  EXPECT_EQ(wheeledClass->GetNext(), treadedClass);  // registered in that order
  EXPECT_EQ(treadedClass->GetNext(), nullptr);       // and once
  EXPECT_EQ(wheeledClass->GetObjectType(), VehicleFactory::kVehicleObjectType);
  EXPECT_EQ(wheeledClass->GetCallback(), nullptr);
}

// The exit chain's teardown, then the start-up again so that the other tests find the
// vehicles' objects.
TEST(VehicleClassRegistrations, ShutdownUnlinksThePoolsAndRemovesTheRegistrations) {
  VehicleClassRegistrations::StartUp();
  GameObjectFactory* pools[] = {&VehicleFactory::GetWheeledPool(), &VehicleFactory::GetTreadedPool()};
  VehicleClassRegistrations::Shutdown();
  EXPECT_FALSE(VehicleClassRegistrations::HasStartedUp());
  EXPECT_TRUE(ObjectClassRegistrations::HasStartedUp());  // the object classes stay
  for (GameObjectFactory* pool : pools) EXPECT_FALSE(InPoolList(pool));
  EXPECT_EQ(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("WheeledVehicle")), nullptr);
  EXPECT_EQ(BSObjectClassInfo::Find(VehicleFactory::kWheeledVehicleClassId), nullptr);
  EXPECT_EQ(BSObjectClassInfo::Find(VehicleFactory::kTreadedVehicleClassId), nullptr);
  VehicleClassRegistrations::StartUp();
  EXPECT_TRUE(InPoolList(&VehicleFactory::GetWheeledPool()));
}

}  // namespace
