// The archetype records of the level stream: field values stored as the AI reads them,
// lookups by id falling back to the first record, and a stream that brings more
// records than it announced.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ArchetypeFields.h"
#include "ai/CArchetypeManager.h"
#include "ai/TacticManager.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

using AI::Archetype::CArchetypeManager;
using kestrel::tools::LevelStreamId;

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

  static kestrel::tools::LevelStreamResource Archetype(const char* name, const std::vector<std::string>& pairs) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakeArchetypeResource(name, pairs, resource, error)) << error;
    return resource;
  }
  static void Parse(const kestrel::tools::LevelStreamDescription& description) {
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
};

TEST_F(ArchetypeManagerTest, FieldsAreStoredAsTheAgentReadsThemAndUnknownIdsGiveTheFirstRecord) {
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(Archetype("Rifleman", {"health=80", "fov=90", "range=35"}));
  description.resources.push_back(
      Archetype("Paratrooper", {"fov=120", "min-descent=4", "max-descent=6.5", "horizontal-speed=3", "parachute-fade=2"}));
  Parse(description);

  CArchetypeManager& manager = *CArchetypeManager::GetSingleton();
  ASSERT_EQ(manager.GetNumArchetypes(), 2);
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
  EXPECT_NEAR(paratrooper->fieldOfViewCosine, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteMinDescentSpeed, 4.0f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteMaxDescentSpeed, 6.5f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteHorizontalSpeed, 3.0f);
  EXPECT_FLOAT_EQ(paratrooper->parachuteFadeTime, 2.0f);
  EXPECT_EQ(paratrooper->maxHealth, 0);  // a missing field is 0
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("NoSuchArchetype"), "NoSuchArchetype"), rifleman);
  EXPECT_EQ(manager.GetArchetype(0, nullptr), rifleman);
}

TEST_F(ArchetypeManagerTest, RecordsBeyondTheAnnouncedCountAreSkippedAndNoRecordsGiveNone) {
  EXPECT_EQ(CArchetypeManager::GetSingleton()->GetArchetype(LevelStreamId("Rifleman"), nullptr), nullptr);
  kestrel::tools::LevelStreamDescription description;
  // One announced, two in the stream (its total takes the second from another entry).
  description.types.push_back({LevelStreamId("ArchetypeType"), 1});
  description.types.push_back({LevelStreamId("TacticsListType"), 1});
  description.resources.push_back(Archetype("Rifleman", {"health=80"}));
  description.resources.push_back(Archetype("Paratrooper", {"health=90"}));
  testing::internal::CaptureStdout();
  Parse(description);
  const std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("beyond the 1 the level stream announced"), std::string::npos) << messages;
  CArchetypeManager& manager = *CArchetypeManager::GetSingleton();
  EXPECT_EQ(manager.GetNumArchetypes(), 1);
  EXPECT_EQ(manager.GetArchetype(LevelStreamId("Paratrooper"), nullptr)->maxHealth, 80);
}

TEST(ArchetypeWriterTest, ValuesThatAreNotNumbersOrNotKnownAreRefused) {
  kestrel::tools::LevelStreamResource resource;
  std::string error;
  for (const char* bad : {"health=many", "health=2.5", "health=nan", "fov=inf", "fov=nan", "speed=3", "fov"}) {
    EXPECT_FALSE(kestrel::tools::MakeArchetypeResource("A", {bad}, resource, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
