// The level's placed characters read from its stream: a soldier's record becomes his
// trigger (matrix and properties) for the soldier constructor, the body record names
// the players' skin, and records that cannot be placed are refused with a message:
// an unknown role, no type, a soldier without a position or with a name another has,
// and records beyond what a level keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/SpawnNpc.h"
#include "script/PlacedCharacterFields.h"
#include "script/PlacedCharacters.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PlacedCharacterWriter.h"

namespace {

using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;

class PlacedCharactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedCharacters::InitClass();
  }
  void TearDown() override { PlacedCharacters::Shutdown(); }

  static LevelStreamResource Soldier(const std::string& name, const std::vector<std::string>& words) {
    LevelStreamResource resource;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakePlacedSoldierResource(name, "Guard", words, resource, error)) << error;
    return resource;
  }
  static void Parse(const std::vector<LevelStreamResource>& resources) {
    kestrel::tools::LevelStreamDescription description;
    description.resources = resources;
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
};

TEST_F(PlacedCharactersTest, ASoldiersRecordBecomesHisTriggerAndBadRecordsAreRefused) {
  LevelStreamResource noRole = Soldier("NoRole", {"0", "0", "0", "0"});
  noRole.fields[0] = kestrel::tools::LevelStreamWords(PlacedCharacterField::kRole, kestrel::tools::kLevelStreamNumberKind, {7});
  LevelStreamResource noPosition = Soldier("NoPosition", {"0", "0", "0", "0"});
  noPosition.fields.erase(noPosition.fields.begin() + 2);  // role, type, position, heading
  LevelStreamResource noType = Soldier("NoType", {"0", "0", "0", "0"});
  noType.fields.erase(noType.fields.begin() + 1);
  Parse({Soldier("Guard1", {"4", "18", "2", "90", "team=axis", "parachute=Chute", "drop=Ammo"}), noRole, noPosition,
         noType, Soldier("Guard1", {"1", "1", "0", "0"}), kestrel::tools::MakePlayerBodyResource("Body", "Skin")});

  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 2);  // Guard1 and the body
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
  const FlexProp& properties = trigger->GetProperty();
  EXPECT_EQ(properties.GetEnum(ZQ::CRC32::CalcString(NpcProperty::kType)), LevelStreamId("Guard"));
  EXPECT_EQ(properties.GetInt(NpcProperty::kTeam), 2);
  EXPECT_EQ(properties.GetEnum(ZQ::CRC32::CalcString(NpcProperty::kParachuteType)), LevelStreamId("Chute"));
  EXPECT_EQ(properties.GetEnum(ZQ::CRC32::CalcString(NpcProperty::kOnDeathDrop)), LevelStreamId("Ammo"));
  for (const char* refused : {"NoRole", "NoPosition", "NoType"}) {
    EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId(refused)), nullptr) << refused;
    EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId(refused)), 0u) << refused;
  }
  EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId("Body")), nullptr);  // not a soldier

  // The level's end takes its soldiers out of the constructor's definitions.
  PlacedCharacters::Shutdown();
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), 0);
  EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId("Guard1")), 0u);
}

TEST_F(PlacedCharactersTest, RecordsBeyondWhatALevelKeepsAreRefused) {
  std::vector<LevelStreamResource> resources;
  for (int i = 0; i < PlacedCharacters::kMaxPlaced + 2; ++i) {
    resources.push_back(Soldier("Guard" + std::to_string(i), {"0", "0", "0", "0"}));
  }
  Parse(resources);
  EXPECT_EQ(PlacedCharacters::GetNumPlaced(), PlacedCharacters::kMaxPlaced);
  EXPECT_NE(PlacedCharacters::FindSoldierTrigger(LevelStreamId("Guard31")), nullptr);
  EXPECT_EQ(PlacedCharacters::FindSoldierTrigger(LevelStreamId("Guard32")), nullptr);
  EXPECT_EQ(SoldierObjectFactory::Definitions().count(LevelStreamId("Guard32")), 0u);
}

}  // namespace
