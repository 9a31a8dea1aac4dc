// The level's placed characters come from its property records: a soldier's record's
// trigger (matrix and properties) is the soldier constructor's definition, one made
// only when asked for included, the body record names the players' skin, a restart
// hands the same records again, and records that cannot be placed are refused with a
// message: an unknown role, no type, and records beyond what a level keeps.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/SpawnNpc.h"
#include "script/services/PlacedCharacterFields.h"
#include "script/services/PlacedCharacters.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PlacedCharacterWriter.h"

namespace {

using kestrel::tools::LevelStreamId;
using kestrel::tools::PropertyRecordSource;

class PlacedCharactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    PlacedCharacters::InitClass();
    FillScriptObjectServices();
  }
  void TearDown() override {
    PlacedCharacters::Shutdown();
    PlacedTriggers::Shutdown();
  }

  static PropertyRecordSource Soldier(const std::string& name, const std::vector<std::string>& words) {
    PropertyRecordSource record;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakePlacedSoldierRecord(name, "Guard", words, record, error)) << error;
    return record;
  }
  // The record's value of a field, by its id.
  static kestrel::tools::PropertyValueSource* Value(PropertyRecordSource& record, uint32_t field) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", field);
    for (auto& value : record.values) {
      if (value.field == id) return &value;
    }
    return nullptr;
  }
  // The records as the level's property data, their triggers created as a level start does.
  void Place(const std::vector<PropertyRecordSource>& records) {
    m_objects.Unload();
    for (const PropertyRecordSource& record : records) m_objects.Add(record);
    ASSERT_TRUE(m_objects.Load()) << m_objects.Error();
    PlacedTriggers::CreateScriptObjects();
  }

  testsupport::PlacedObjectsData m_objects;
};

TEST_F(PlacedCharactersTest, ASoldiersRecordBecomesHisTriggerAndBadRecordsAreRefused) {
  PropertyRecordSource noRole = Soldier("NoRole", {"0", "0", "0", "0"});
  ASSERT_NE(Value(noRole, PlacedCharacterField::kRole), nullptr);
  Value(noRole, PlacedCharacterField::kRole)->word = 7;
  PropertyRecordSource noType = Soldier("NoType", {"0", "0", "0", "0"});
  ASSERT_NE(Value(noType, ZQ::CRC32::CalcString(NpcProperty::kType)), nullptr);
  Value(noType, ZQ::CRC32::CalcString(NpcProperty::kType))->word = 0;
  PropertyRecordSource body;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakePlayerBodyRecord("Body", "Skin", body, error)) << error;
  Place({Soldier("Guard1", {"4", "18", "2", "90", "team=axis", "parachute=Chute", "drop=Ammo", "lookat=yes",
                             "groups=0x51,Squad2", "archetype=Sentinel", "grenade=StickBomb", "rig=Post1"}),
         noRole, noType, body,
         Soldier("Later1", {"1", "2", "0", "0", "spawn=later"})});

  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 3);  // Guard1, the body and Later1
  const TriggerObject* trigger = PlacedCharacters::FindSoldierTrigger(LevelStreamId("Guard1"));
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(SoldierObjectFactory::Definitions().at(LevelStreamId("Guard1")), trigger);
  CMatrix matrix;
  trigger->GetMatrix(matrix);
  EXPECT_FLOAT_EQ(matrix.GetPos().x, 4.0f);
  EXPECT_FLOAT_EQ(matrix.GetPos().y, 18.0f);
  EXPECT_FLOAT_EQ(matrix.GetPos().z, 2.0f);
  CMatrix turned;
  turned.BuildRotZ(1.5707963f);  // 90 degrees
  EXPECT_NEAR(matrix.GetFront().x, turned.GetFront().x, 1e-5f);
  EXPECT_NEAR(matrix.GetFront().y, turned.GetFront().y, 1e-5f);
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kType)), LevelStreamId("Guard"));
  EXPECT_EQ(trigger->GetProperty().GetInt(NpcProperty::kTeam), 2);
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kParachuteType)), LevelStreamId("Chute"));
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kOnDeathDrop)), LevelStreamId("Ammo"));
  EXPECT_EQ(trigger->GetProperty().GetInt(NpcProperty::kLookAtTarget), 1);
  const FlexPropList groups = trigger->GetList(BSObject::kBroadcastGroupsField);
  ASSERT_EQ(groups.GetCount(), 2u);
  EXPECT_EQ(groups.Get(0), 0x51u);
  EXPECT_EQ(groups.Get(1), LevelStreamId("Squad2"));
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kArchetype)), LevelStreamId("Sentinel"));
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kGrenade)), LevelStreamId("StickBomb"));
  EXPECT_EQ(trigger->GetEnum(ZQ::CRC32::CalcString(NpcProperty::kRigPoint)), LevelStreamId("Post1"));
  for (const char* refused : {"NoRole", "NoType"}) {
    EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId(refused)), nullptr) << refused;
    EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId(refused)), 0u) << refused;
  }
  EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId("Body")), nullptr);  // not a soldier
  // A soldier made only when asked for is defined all the same.
  const TriggerObject* later = PlacedCharacters::FindSoldierTrigger(LevelStreamId("Later1"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->GetProperty().GetInt(PlacedCharacterField::kRole), PlacedCharacterField::kRoleSoldierDefinition);
  EXPECT_EQ(SoldierObjectFactory::Definitions().at(LevelStreamId("Later1")), later);

  // A restart hands the same records again: each keeps its one place.
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 3);
  EXPECT_EQ(SoldierObjectFactory::Definitions().at(LevelStreamId("Guard1")),
            PlacedCharacters::FindSoldierTrigger(LevelStreamId("Guard1")));

  // The level's end takes its soldiers out of the constructor's definitions.
  PlacedCharacters::Shutdown();
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 0);
  EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId("Guard1")), 0u);
  EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId("Later1")), 0u);
}

TEST_F(PlacedCharactersTest, RecordsBeyondWhatALevelKeepsAreRefused) {
  std::vector<PropertyRecordSource> records;
  for (int i = 0; i < PlacedCharacters::kMaxPlaced + 2; ++i) {
    records.push_back(Soldier("Guard" + std::to_string(i), {"0", "0", "0", "0"}));
  }
  Place(records);
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), PlacedCharacters::kMaxPlaced);
  const std::string lastKept = "Guard" + std::to_string(PlacedCharacters::kMaxPlaced - 1);
  const std::string firstRefused = "Guard" + std::to_string(PlacedCharacters::kMaxPlaced);
  EXPECT_NE(PlacedCharacters::FindSoldierTrigger(LevelStreamId(lastKept.c_str())), nullptr);
  EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId(firstRefused.c_str())), nullptr);
  EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId(firstRefused.c_str())), 0u);
}

}  // namespace
