// A soldier's agent starts from his placed record: the archetype his record names
// (not merely the level's first), his side, his aim error for the game's difficulty
// (none outside difficulties 0 to 3), his burst sizes and his grenade timing and reach.

#include <gtest/gtest.h>

#include <string>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "objects/SpawnNpc.h"
#include "scriptobjects/BSObject.h"
#include "tests/objects/SoldierTestSupport.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/RecordTriggers.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/TacticsListWriter.h"

namespace soldier_start_test {
namespace {

using namespace soldier_test;
using kestrel::tools::LevelStreamId;

// Builds a level with two archetypes and a tactics list on top of the soldier level, so that a
// soldier who follows his record can be told from one who merely gets the first archetype. SetUp
// brings up the archetype and tactics managers and then parses one stream holding all three
// resources. The test puts a script object on a soldier, prepares him, and reads the results back
// through his agent.
class SoldierStart : public Soldiers {
 protected:
  void SetUp() override {
    Soldiers::SetUp();
    // Both managers are set up before the stream that carries their resources is parsed.
    ASSERT_TRUE(AI::Archetype::CArchetypeManager::InitClass());
    TacticManager::InitClass();
    kestrel::tools::LevelStreamDescription description;
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    // Rookie goes into the stream first and differs from Veteran in health, so an agent that took
    // the first archetype would report 50 instead of 80.
    ASSERT_TRUE(kestrel::tools::MakeArchetypeResource("Rookie", {"health=50", "accuracy0=20"}, resource, error));
    // The vector keeps a copy, so the same local can be filled again for the next resource.
    description.resources.push_back(resource);
    // The four accuracies differ, so each difficulty from 0 to 3 has an answer of its own.
    ASSERT_TRUE(kestrel::tools::MakeArchetypeResource(
        "Veteran",
        {"health=80", "accuracy0=1", "accuracy1=2", "accuracy2=3", "accuracy3=4", "burst-min=2", "burst-max=4",
         "throw-min=3", "throw-max=6", "throw-range=20", "tactics=Defend"},
        resource, error))
        << error;
    description.resources.push_back(resource);
    // The list has no entries, yet the agent must still end up with tactics, because Veteran names
    // it.
    ASSERT_TRUE(kestrel::tools::MakeTacticsListResource("Defend", {}, resource, error)) << error;
    description.resources.push_back(resource);
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
  void TearDown() override {
    TacticManager::Shutdown();
    AI::Archetype::CArchetypeManager::Shutdown();
    Soldiers::TearDown();
  }
};

// The soldier is prepared as axis while his record says allied, so the side read back can come
// only from the record.
TEST_F(SoldierStart, TheAgentTakesTheArchetypeAndSideHisRecordNamesAndTheAimErrorOfTheDifficulty) {
  // Prepare hands InitAI the CRC of this same name, so the record's field has to be stored under
  // it.
  const uint32_t archetypeField = ZQ::CRC32::CalcString(NpcProperty::kArchetype);
  testsupport::RecordTriggers records(
      {{"", "Soldier",
        {testsupport::IntField(archetypeField, static_cast<int32_t>(LevelStreamId("Veteran"))),
         testsupport::IntField(NpcProperty::kTeam, CSoldierObject::kAllied)}}});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  BSObject script(&records[0], 0);
  // Pi / 180: the archetype gives its aim error in degrees and the agent answers in radians, so
  // accuracy1=2 becomes about 0.0349.
  constexpr float kDegree = 0.0174532924f;
  struct Case {
    int32_t difficulty;
    float accuracy;  // radians
  };
  for (const Case& c : {Case{0, 1.0f * kDegree}, Case{1, 2.0f * kDegree}, Case{2, 3.0f * kDegree},
                        Case{3, 4.0f * kDegree}, Case{4, 0.0f}, Case{-2, 0.0f}}) {
    SCOPED_TRACE(c.difficulty);
    s_core.difficulty = c.difficulty;
    CSoldierObject soldier;
    // The script goes on before Prepare, because Prepare runs InitAI, which is told the field that
    // names the archetype.
    soldier.SetScript(&script);
    Prepare(soldier, CSoldierObject::kAxis);
    SoldierAI& agent = soldier.GetAgent();
    ASSERT_NE(agent.GetArchetype(), nullptr);
    EXPECT_EQ(agent.GetArchetype()->archetypeId, LevelStreamId("Veteran"));
    EXPECT_EQ(agent.GetTeam(), CSoldierObject::kAllied);
    EXPECT_FLOAT_EQ(agent.GetHealthController().GetMaxHealth(), 80.0f);
    EXPECT_FLOAT_EQ(agent.GetAccuracy(), c.accuracy);
    // The modifier scales the aim error: at difficulty 1, half of 2 degrees is 1 degree, and at
    // difficulty 4 zero stays zero.
    agent.SetAccuracyModifier(0.5f);
    EXPECT_FLOAT_EQ(agent.GetAccuracy(), 0.5f * c.accuracy);
    EXPECT_EQ(agent.GetBurstMin(), 2);
    EXPECT_EQ(agent.GetBurstMax(), 4);
    EXPECT_FLOAT_EQ(agent.GetThrowIntervalMin(), 3.0f);
    EXPECT_FLOAT_EQ(agent.GetThrowIntervalMax(), 6.0f);
    EXPECT_FLOAT_EQ(agent.GetThrowRange(), 20.0f);
    EXPECT_NE(agent.Tactics(), nullptr);
    // One script object serves every case, so it is taken off before this soldier goes out of
    // scope.
    soldier.SetScript(nullptr);
  }
}

}  // namespace
}  // namespace soldier_start_test

namespace soldier_position_test {
namespace {

using namespace soldier_test;

// Soldier and rig share no coordinate, so a position taken from the wrong one fails on x, y and z
// alike.
TEST_F(Soldiers, DistancesToASoldierAreMeasuredFromTheRigHeHoldsAndHisCharacterStateIsHisAnimations) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  soldier.SetPosition(CVector3(1.0f, 2.0f, 0.0f));
  SoldierAI& agent = soldier.GetAgent();
  TestRig rig(0x1234, 0);  // at (4, 5, 6)
  struct Case {
    bool inRig;
    CVector3 stable;
  };
  for (const Case& c : {Case{false, {1.0f, 2.0f, 0.0f}}, Case{true, {4.0f, 5.0f, 6.0f}}}) {
    SCOPED_TRACE(c.inRig ? "in a rig" : "in none");
    agent.GetRigController().SetRig(c.inRig ? rig.Get() : nullptr);
    CVector3 stable;
    agent.GetStablePosition(stable);
    EXPECT_FLOAT_EQ(stable.x, c.stable.x);
    EXPECT_FLOAT_EQ(stable.y, c.stable.y);
    EXPECT_FLOAT_EQ(stable.z, c.stable.z);
    // In no squad there is no place he has to reach.
    EXPECT_EQ(agent.GetDistanceToMicroObjectiveSquared(), 0.0f);
  }
  // The rig is declared after the soldier and is therefore destroyed before him; clearing it here
  // keeps his agent from holding a pointer to a dead rig.
  agent.GetRigController().SetRig(nullptr);
  // The addresses are compared: it must be the choreographer's own state, not an equal copy.
  EXPECT_EQ(agent.GetCharacterState(), &soldier.GetChoreographer().GetCharacterState());
}

}  // namespace
}  // namespace soldier_position_test
