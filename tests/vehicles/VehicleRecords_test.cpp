// The level's vehicle records and the vehicles its placed properties make: the writer's
// "VehicleType" record read back keeps every value by its field, refuses what it cannot
// write; the factory makes a placed vehicle of a known type where it is placed, bound
// to its property, and makes none (with a message) for a type the level has no record
// of or when its pool is full; a vehicle whose record names no behaviour of its kind,
// or whose type would be one more than its kind's shared data holds, is refused too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "core/VOP.h"
#include "game/IEvent.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/RecordTriggers.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/VehicleTypeWriter.h"
#include "game/IEvent.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CVehicle.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/FindById.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/XmlVehicleHandler.h"

namespace vehicle_records_test {

using ResourceManager::SVehicleData;
using ResourceManager::VehicleDataHandler;
using kestrel::tools::LevelStreamId;

class VehicleRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    VehicleDataHandler::Instance().Shutdown();
    VehicleFactory::ForgetBehaviours();
  }
  void TearDown() override {
    VehicleFactory::Shutdown();
    VehicleFactory::ForgetBehaviours();
    CScene::g_scene.Reset();
    CVehicle::Reset();
  }
  // Reads records written from (name, pairs) sources.
  static void Read(const std::vector<std::pair<std::string, std::vector<std::string>>>& sources) {
    kestrel::tools::LevelStreamDescription description;
    for (const auto& [name, pairs] : sources) {
      kestrel::tools::LevelStreamResource resource;
      std::string error;
      ASSERT_TRUE(kestrel::tools::MakeVehicleTypeResource(name, pairs, resource, error)) << error;
      description.resources.push_back(resource);
    }
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
};

TEST_F(VehicleRecords, ARecordKeepsEachValueByItsField) {
  Read({{"Panzer",
         {"sob=PanzerHull", "behaviourId=Heavy", "npcMachineGun=MG", "centerOfMassOffsetZ=-0.5",
          "collisionBoxSizeY=6", "frontDamageDotThreshold=0.7", "rearDamageMultiplier=2",
          "soundAliasHeader=PZ_", "enginePitchMultiplier=1.25", "strip=Tracks"}},
        {"Jeep", {"sob=JeepBody"}}});
  ASSERT_EQ(VehicleDataHandler::Instance().GetCount(), 2);
  const SVehicleData* panzer = VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Panzer"));
  ASSERT_NE(panzer, nullptr);
  EXPECT_EQ(panzer->sobId, LevelStreamId("PanzerHull"));
  EXPECT_EQ(panzer->behaviourId, LevelStreamId("Heavy"));
  EXPECT_EQ(panzer->npcMachineGunId, LevelStreamId("MG"));
  EXPECT_EQ(panzer->stripId, LevelStreamId("Tracks"));
  EXPECT_FLOAT_EQ(panzer->centerOfMassOffset[2], -0.5f);
  EXPECT_FLOAT_EQ(panzer->collisionBoxSize[1], 6.0f);
  EXPECT_FLOAT_EQ(panzer->frontDamageDotThreshold, 0.7f);
  EXPECT_FLOAT_EQ(panzer->rearDamageMultiplier, 2.0f);
  EXPECT_FLOAT_EQ(panzer->enginePitchMultiplier, 1.25f);
  EXPECT_STREQ(panzer->soundAliasHeader, "PZ_");
  EXPECT_EQ(panzer->npcWeaponId, 0u);  // not given
  const SVehicleData* jeep = VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Jeep"));
  ASSERT_NE(jeep, nullptr);
  EXPECT_EQ(jeep->sobId, LevelStreamId("JeepBody"));
  EXPECT_FLOAT_EQ(jeep->enginePitchMultiplier, 0.0f);
  EXPECT_EQ(VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Tiger")), nullptr);
  // The level's end forgets them.
  VehicleDataHandler::Instance().Shutdown();
  EXPECT_EQ(VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Panzer")), nullptr);
}

TEST_F(VehicleRecords, TheWriterRefusesWhatTheRecordCannotHold) {
  struct Case {
    std::vector<std::string> pairs;
    const char* said;
  };
  const Case cases[] = {
      {{"behaviourId=Heavy"}, "needs sob="},
      {{"sob=Hull", "turret=Big"}, "turret=Big"},
      {{"sob=Hull", "soundBehaviourType=Loud"}, "soundBehaviourType"},
      {{"sob=Hull", "particleStartSpeed=fast"}, "is no number"},
      {{"sob=Hull", "soundAliasHeader=" + std::string(33, 'A')}, "longer than 32"},
      {{"sob="}, "empty"},
  };
  for (const Case& c : cases) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_FALSE(kestrel::tools::MakeVehicleTypeResource("Panzer", c.pairs, resource, error)) << c.said;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

TEST_F(VehicleRecords, APlacedPropertyOfAKnownTypeMakesItsVehicleWhereItIsPlaced) {
  Read({{"Panzer", {"sob=PanzerHull", "behaviourId=Heavy"}}});
  STreadedVehicleBehaviour heavy;
  heavy.id = LevelStreamId("Heavy");
  VehicleFactory::AddVehicleBehaviour(heavy);
  CMatrix placed(true);
  placed.SetPos(CVector3(5.0f, -7.0f, 1.0f));
  testsupport::RecordTriggers triggers({{"", "Tank", {testsupport::TextField(VehicleFactory::kVehicleTypeField, "Panzer")}, placed},
                                        {"", "Ghost", {testsupport::TextField(VehicleFactory::kVehicleTypeField, "Tiger")}, placed}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("TestVehicles", static_cast<int32_t>(sizeof(CTreadedVehicle)), 1, 0.0f));
  using AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy;
  ObjectAvoidanceMovementStrategy::InitClass();
  testing::internal::CaptureStdout();
  CVehicle* tank = VehicleFactory::CreateVehicle(pool, &triggers[0]);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->GetAssociatedTrigger(), &triggers[0]);
  EXPECT_EQ(tank->GetPosition(), CVector3(5.0f, -7.0f, 1.0f));
  EXPECT_EQ(pool.GetUsed(), 1);
  // Walkers' avoidance knows it as a vehicle, to turn wide of its box.
  EXPECT_EQ(ObjectAvoidanceMovementStrategy::GetNumRegistered(), 1);
  EXPECT_EQ(VehicleFactory::CreateVehicle(pool, &triggers[1]), nullptr);  // no such type
  EXPECT_EQ(VehicleFactory::CreateVehicle(pool, &triggers[0]), nullptr);  // the pool is full
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("has no record of"), std::string::npos) << said;
  EXPECT_NE(said.find("no room for placed vehicle Tank"), std::string::npos) << "[" << said << "]";
  EXPECT_EQ(pool.GetUsed(), 1);
  CScene::g_scene.Reset();
  pool.Shutdown();
  ObjectAvoidanceMovementStrategy::ResetClass();
}

// Three wheeled types with one behaviour: two are made, the third type is refused
// (the shared data holds two), a second vehicle of a made type shares its entry; a
// record naming a behaviour the tuning lacks makes nothing.
TEST_F(VehicleRecords, AVehicleWithoutItsBehaviourOrPastItsKindsTypesIsRefused) {
  Read({{"Kubel", {"sob=Body", "behaviourId=Car"}},
        {"Willys", {"sob=Body", "behaviourId=Car"}},
        {"Truck", {"sob=Body", "behaviourId=Car"}},
        {"Ghost", {"sob=Body", "behaviourId=Nothing"}}});
  SWheeledVehicleBehaviour car;
  car.id = LevelStreamId("Car");
  VehicleFactory::AddVehicleBehaviour(car);
  GameObjectFactory& pool = VehicleFactory::GetWheeledPool();
  ASSERT_TRUE(pool.Init("WheeledVehicles", static_cast<int32_t>(sizeof(CWheeledVehicle)), 4, 0.0f));
  CMatrix placed(true);
  auto typed = [&](const char* name, const char* type) {
    return testsupport::RecordTrigger{"", name, {testsupport::TextField(VehicleFactory::kVehicleTypeField, type)}, placed};
  };
  testsupport::RecordTriggers triggers({typed("A", "Kubel"), typed("B", "Willys"), typed("C", "Truck"),
                                        typed("D", "Kubel"), typed("E", "Ghost")});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  testing::internal::CaptureStdout();
  EXPECT_NE(VehicleFactory::CreateVehicle(pool, &triggers[0]), nullptr);
  EXPECT_NE(VehicleFactory::CreateVehicle(pool, &triggers[1]), nullptr);
  EXPECT_EQ(VehicleFactory::CreateVehicle(pool, &triggers[2]), nullptr);
  EXPECT_NE(VehicleFactory::CreateVehicle(pool, &triggers[3]), nullptr);
  EXPECT_EQ(VehicleFactory::CreateVehicle(pool, &triggers[4]), nullptr);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("placed vehicle C: vehicle type"), std::string::npos) << said;
  EXPECT_NE(said.find("more than the 2 a level holds"), std::string::npos) << said;
  EXPECT_NE(said.find("placed vehicle E:"), std::string::npos) << said;
  EXPECT_NE(said.find("gives no wheeled record"), std::string::npos) << said;
  EXPECT_EQ(pool.GetUsed(), 3);
  EXPECT_EQ(VehicleFactory::GetWheeledRuntimeData().size(), 2u);
  EXPECT_NE(FindById(VehicleFactory::GetWheeledRuntimeData(),
                     &SWheeledVehicleRuntimeData::key, LevelStreamId("Kubel")), nullptr);
  CScene::g_scene.Reset();
  VehicleFactory::Reset();
  pool.Shutdown();
}

// A vehicle placed parked is held 35 below its placed matrix until the reveal, which
// puts it at the placed matrix itself.
TEST_F(VehicleRecords, AVehiclePlacedParkedIsRevealedAtItsPlacedMatrix) {
  Read({{"Panzer", {"sob=PanzerHull", "behaviourId=Heavy"}}});
  STreadedVehicleBehaviour heavy;
  heavy.id = LevelStreamId("Heavy");
  VehicleFactory::AddVehicleBehaviour(heavy);
  CMatrix placed(true);
  placed.SetPos(CVector3(5.0f, -7.0f, 1.0f));
  testsupport::RecordTriggers triggers({{"", "Tank",
                                         {testsupport::TextField(VehicleFactory::kVehicleTypeField, "Panzer"),
                                          testsupport::IntField(CVehicle::kStartParkedField, 1)},
                                         placed}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("TestVehicles", static_cast<int32_t>(sizeof(CTreadedVehicle)), 1, 0.0f));
  CVehicle* tank = VehicleFactory::CreateVehicle(pool, &triggers[0]);
  ASSERT_NE(tank, nullptr);
  EXPECT_TRUE(tank->IsParked());
  EXPECT_FLOAT_EQ(tank->GetParkedMatrix().GetPos().z, 1.0f - CVehicle::kParkedDrop);
  SimpleEvent reveal(ScriptMessage::kActivate);
  tank->HandleEventOrMessage(reveal);
  EXPECT_FALSE(tank->IsParked());
  EXPECT_EQ(tank->GetPosition(), CVector3(5.0f, -7.0f, 1.0f));
  CScene::g_scene.Reset();
  pool.Shutdown();
}

// The sound alias header keeps at most 32 characters and always ends.
TEST_F(VehicleRecords, TheSoundAliasHeaderIsBoundedAndTerminated) {
  kestrel::tools::LevelStreamDescription description;
  kestrel::tools::LevelStreamResource resource;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeVehicleTypeResource("Panzer", {"sob=Hull", "soundAliasHeader=" + std::string(32, 'B')},
                                                      resource, error))
      << error;
  description.resources.push_back(resource);
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  const SVehicleData* panzer = VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Panzer"));
  ASSERT_NE(panzer, nullptr);
  EXPECT_EQ(std::string(panzer->soundAliasHeader), std::string(32, 'B'));
}

// Two records where the stream's header announces one (the stream's total counts the
// second under an empty entry of another type): the second is skipped with a message.
TEST_F(VehicleRecords, ARecordPastTheAnnouncedCountIsSkippedWithAMessage) {
  kestrel::tools::LevelStreamDescription description;
  description.types = {{LevelStreamId("VehicleType"), 1}, {LevelStreamId("UnhandledType"), 1}};
  for (const char* name : {"Panzer", "Jeep"}) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    ASSERT_TRUE(kestrel::tools::MakeVehicleTypeResource(name, {"sob=Hull"}, resource, error)) << error;
    description.resources.push_back(resource);
  }
  testing::internal::CaptureStdout();
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(VehicleDataHandler::Instance().GetCount(), 1);
  EXPECT_NE(VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Panzer")), nullptr);
  EXPECT_EQ(VehicleDataHandler::Instance().GetVehicleData(LevelStreamId("Jeep")), nullptr);
  EXPECT_NE(said.find("beyond the 1 the level stream announced"), std::string::npos) << said;
}

}  // namespace vehicle_records_test
