// The archetype records of the level stream: field values stored as the AI reads them,
// lookups by id falling back to the first record, and a stream that brings more
// records than it announced.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/ArchetypeFields.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/TacticManager.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

using AI::Archetype::CArchetypeManager;
using kestrel::tools::LevelStreamId;

// Builds small level streams in memory, runs them through the level stream parser and checks the
// records the archetype manager ends up with. In the stream tests Archetype turns text pairs into
// a resource, the test adds it to a description, Parse builds and feeds the bytes, and lookups on
// the singleton read the result. The manager is shared by the whole process, so SetUp creates it
// and TearDown shuts it down, which keeps the records of one test out of the next. The last test
// needs no manager, since it checks only what the writer refuses.
class ArchetypeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    ASSERT_TRUE(CArchetypeManager::InitClass());
  }
  void TearDown() override {
    CArchetypeManager::Shutdown();
    // The second type entry of a test below reaches the tactic manager when a test
    // before registered it.
    if (TacticManager::GetInstance() != nullptr) TacticManager::Shutdown();
  }

  // A writer error fails the running test but does not stop it, and the resource is returned even
  // then. The check is an EXPECT because the ASSERT forms work only in functions that return void.
  static kestrel::tools::LevelStreamResource Archetype(const char* name, const std::vector<std::string>& pairs) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakeArchetypeResource(name, pairs, resource, error)) << error;
    return resource;
  }
  // Building and parsing happen in one call, so the singleton can be queried as soon as this
  // returns.
  static void Parse(const kestrel::tools::LevelStreamDescription& description) {
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
};

TEST_F(ArchetypeManagerTest, FieldsAreStoredAsTheAgentReadsThemAndUnknownIdsGiveTheFirstRecord) {
  kestrel::tools::LevelStreamDescription description;
  // Rifleman has to be added first: the fallback checks at the end expect the first record of the
  // stream.
  description.resources.push_back(Archetype("Rifleman", {"health=80", "fov=90", "range=35"}));
  description.resources.push_back(
      Archetype("Paratrooper", {"fov=120", "min-descent=4", "max-descent=6.5", "horizontal-speed=3", "parachute-fade=2"}));
  Parse(description);

  CArchetypeManager& manager = *CArchetypeManager::GetSingleton();
  ASSERT_EQ(manager.GetNumArchetypes(), 2);
  // The name is passed once and left null once; the id alone has to find the record.
  const AI::Archetype::Record* rifleman = manager.GetArchetype(LevelStreamId("Rifleman"), "Rifleman");
  const AI::Archetype::Record* paratrooper = manager.GetArchetype(LevelStreamId("Paratrooper"), nullptr);
  ASSERT_NE(rifleman, nullptr);
  ASSERT_NE(paratrooper, nullptr);
  EXPECT_EQ(rifleman->archetypeId, LevelStreamId("Rifleman"));
  EXPECT_EQ(rifleman->type, ArchetypeField::kType);
  EXPECT_EQ(rifleman->maxHealth, 80);
  EXPECT_FLOAT_EQ(rifleman->targetingRange, 35.0f);
  // The full view angle is kept as the cosine of its half.
  EXPECT_NEAR(rifleman->fieldOfViewCosine, std::cos(3.14159265f / 4.0f), 1e-6f);
  // Half of 120 degrees is 60, whose cosine is 0.5.
  EXPECT_NEAR(paratrooper->fieldOfViewCosine, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteMinDescentSpeed, 4.0f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteMaxDescentSpeed, 6.5f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteHorizontalSpeed, 3.0f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteFadeTime, 2.0f);
  EXPECT_EQ(paratrooper->maxHealth, 0);  // a missing field is 0
  // The comparison is by pointer: a miss hands back the first record itself, whether the id is
  // unknown or 0.
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("NoSuchArchetype"), "NoSuchArchetype"), rifleman);
  EXPECT_EQ(manager.GetArchetype(0, nullptr), rifleman);
}

TEST_F(ArchetypeManagerTest, RecordsBeyondTheAnnouncedCountAreSkippedAndNoRecordsGiveNone) {
  // Nothing has been parsed yet, so there is no first record to fall back on.
  EXPECT_EQ(CArchetypeManager::GetSingleton()->GetArchetype(LevelStreamId("Rifleman"), nullptr), nullptr);
  kestrel::tools::LevelStreamDescription description;
  // One announced, two in the stream (its total takes the second from another entry).
  description.types.push_back({LevelStreamId("ArchetypeType"), 1});
  // The two entries add up to 2, the number of resources below, while ArchetypeType alone
  // announces 1, so the second archetype is the surplus one.
  description.types.push_back({LevelStreamId("TacticsListType"), 1});
  description.resources.push_back(Archetype("Rifleman", {"health=80"}));
  description.resources.push_back(Archetype("Paratrooper", {"health=90"}));
  // The complaint goes to stdout, so the capture has to start before the parse.
  testing::internal::CaptureStdout();
  Parse(description);
  const std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("beyond the 1 the level stream announced"), std::string::npos) << messages;
  CArchetypeManager& manager = *CArchetypeManager::GetSingleton();
  EXPECT_EQ(manager.GetNumArchetypes(), 1);
  // The record of Paratrooper was skipped, so its id misses and the fallback answers with the 80
  // of Rifleman, not with 90.
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("Paratrooper"), nullptr)->maxHealth, 80);
}

TEST_F(ArchetypeManagerTest, ATypeSplitOverTwoStreamEntriesKeepsEveryRecord) {
  kestrel::tools::LevelStreamDescription description;
  // Here both entries name the same type, so the counts have to add up to 2 and the second must
  // not replace the first.
  description.types.push_back({LevelStreamId("ArchetypeType"), 1});
  description.types.push_back({LevelStreamId("ArchetypeType"), 1});
  description.resources.push_back(Archetype("Rifleman", {"health=80"}));
  description.resources.push_back(Archetype("Paratrooper", {"health=90"}));
  Parse(description);
  CArchetypeManager& manager = *CArchetypeManager::GetSingleton();
  ASSERT_EQ(manager.GetNumArchetypes(), 2);
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("Rifleman"), nullptr)->maxHealth, 80);
  // The health tells the two apart: had the second record been lost, the fallback would answer 80
  // here.
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("Paratrooper"), nullptr)->maxHealth, 90);
}

TEST_F(ArchetypeManagerTest, FloatFieldsThatAreNoNumbersAreRefusedAndReadAsMissing) {
  const float nan = std::nanf("");
  const float infinity = INFINITY;
  kestrel::tools::LevelStreamDescription description;
  // This good range comes before the NaN appended for the same field, so the test can tell a
  // refused value from one that overwrote or cleared the earlier one.
  kestrel::tools::LevelStreamResource broken = Archetype("Broken", {"range=30"});
  // The bad values are appended to the resource directly, because the writer turns down text such
  // as fov=nan and fov=inf.
  broken.fields.push_back(kestrel::tools::LevelStreamFloats(ArchetypeField::kTargetingRange, {nan}));
  broken.fields.push_back(kestrel::tools::LevelStreamFloats(ArchetypeField::kFieldOfView, {infinity}));
  broken.fields.push_back(kestrel::tools::LevelStreamFloats(ArchetypeField::kAccuracy[2], {nan}));
  broken.fields.push_back(kestrel::tools::LevelStreamFloats(ArchetypeField::kLeadTime, {-infinity}));
  description.resources.push_back(broken);
  testing::internal::CaptureStdout();
  Parse(description);
  const std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("ArchetypeType"), std::string::npos) << messages;
  const AI::Archetype::Record* record = CArchetypeManager::GetSingleton()->GetArchetype(LevelStreamId("Broken"), nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->targetingRange, 30.0f);  // the earlier, good value stays
  // No earlier value was given for this field, so it reads as 0. That is the stored cosine itself,
  // not the cosine of a zero angle, which would be 1.
  EXPECT_EQ(record->fieldOfViewCosine, 0.0f);
  EXPECT_EQ(record->accuracy[2], 0.0f);
  EXPECT_EQ(record->leadTime, 0.0f);
}

TEST_F(ArchetypeManagerTest, EveryFieldTheWriterKnowsIsReadBack) {
  kestrel::tools::LevelStreamDescription description;
  // Neighbouring fields get different values, such as 2 and 5 for the bursts or 4, 9 and 25 for
  // the throws, so two fields read in each other's place would show.
  description.resources.push_back(Archetype(
      "Sniper", {"health=60", "burst-min=2", "burst-max=5", "prone=1", "nemesis=1", "flag=1", "throw-min=4",
                 "throw-max=9", "throw-range=25", "hearing=30", "accuracy0=8", "accuracy1=4", "accuracy2=2",
                 "accuracy3=1", "lead=1.5", "memory=12", "good-shot=3", "lag-at-range=2.5", "lag-at-zero=6"}));
  Parse(description);
  const AI::Archetype::Record* sniper = CArchetypeManager::GetSingleton()->GetArchetype(LevelStreamId("Sniper"), nullptr);
  ASSERT_NE(sniper, nullptr);
  EXPECT_EQ(sniper->maxHealth, 60);
  EXPECT_EQ(sniper->burstMin, 2);
  EXPECT_EQ(sniper->burstMax, 5);
  EXPECT_EQ(sniper->canGoProne, 1);
  EXPECT_EQ(sniper->nemesis, 1);
  EXPECT_EQ(sniper->flag, 1);
  EXPECT_EQ(sniper->throwIntervalMin, 4.0f);
  EXPECT_EQ(sniper->throwIntervalMax, 9.0f);
  EXPECT_EQ(sniper->throwRange, 25.0f);
  // The hearing=30 pair is read back through value1.
  EXPECT_EQ(sniper->value1, 30.0f);
  const float accuracy[4] = {8.0f, 4.0f, 2.0f, 1.0f};
  for (int difficulty = 0; difficulty < 4; ++difficulty) EXPECT_EQ(sniper->accuracy[difficulty], accuracy[difficulty]);
  // Exact comparison works for these floats because values such as 1.5 and 2.5 have an exact
  // binary form.
  EXPECT_EQ(sniper->leadTime, 1.5f);
  EXPECT_EQ(sniper->memoryTime, 12.0f);
  EXPECT_EQ(sniper->goodShotTolerance, 3.0f);
  EXPECT_EQ(sniper->aimLagAtRange, 2.5f);
  EXPECT_EQ(sniper->aimLagAtZeroRange, 6.0f);
}

TEST(ArchetypeWriterTest, ValuesThatAreNotNumbersOrNotKnownAreRefused) {
  kestrel::tools::LevelStreamResource resource;
  std::string error;
  // The list mixes kinds of bad input: text or a fraction where a whole number belongs, nan and
  // inf, an unknown key, a key without a value, and numbers outside the accepted range.
  for (const char* bad : {"health=many", "health=2.5", "health=nan", "fov=inf", "fov=nan", "speed=3", "fov",
                          "prone=2", "burst-min=-1", "burst-max=5000", "nemesis=yes"}) {
    EXPECT_FALSE(kestrel::tools::MakeArchetypeResource("A", {bad}, resource, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
