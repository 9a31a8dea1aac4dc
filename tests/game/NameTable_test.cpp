// The level's name table: "NameTableType" resources read from a level stream into at
// most 60 records sorted by their first id, the mission's first index from the
// current campaign cell, short name fields refused, and the table emptied at shutdown.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "game/GameplayStatManager.h"
#include "game/NameManager.h"
#include "game/Services.h"
#include "platform/arena/ByteSwap.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamDescription;
using kestrel::tools::LevelStreamField;
using kestrel::tools::LevelStreamResource;

// The current cell as the hook below reports it, counted from 0, with -1 for none.
int g_campaign = -1;
int g_mission = -1;
void CurrentCampaignMission(int* campaign, int* mission) {
  *campaign = g_campaign;
  *mission = g_mission;
}

// A name field holding the given 32-bit words.
LevelStreamField NameField(std::vector<uint32_t> words, uint32_t id = NameManager::kNameFieldId) {
  LevelStreamField field;
  field.id = id;
  field.kind = RM::kFieldKindArray5;
  // The length is the only sign of how many words there are, and an empty list gives a field of no
  // bytes, which the refusal test uses.
  field.data.resize(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i) kestrel::StoreBE32(field.data.data() + 4 * i, words[i]);
  return field;
}

// Each resource may carry several name fields, and fields from separate resources end up in the
// same table.
LevelStreamResource NameTableResource(uint32_t resourceId, std::vector<LevelStreamField> fields) {
  LevelStreamResource resource;
  resource.id = resourceId;
  resource.type = kestrel::tools::LevelStreamId("NameTableType");
  resource.fields = std::move(fields);
  return resource;
}

// The name manager is shared and outlives a test, so it is emptied both before and after each one.
class NameTable : public testing::Test {
 protected:
  void SetUp() override {
    GameplayStatManager::InitClass();
    // Taken after InitClass, which sets the pointer. Shutdown empties the manager but leaves it in
    // place, so this stays usable throughout a test.
    names = GameplayStatManager::s_pNameManager;
    ASSERT_NE(names, nullptr);
    GameplayStatManager::Shutdown();
    kestrel::game::g_services.currentCampaignMission = CurrentCampaignMission;
    g_campaign = g_mission = -1;
  }
  void TearDown() override {
    GameplayStatManager::Shutdown();
  }

  // Parses the stream to its end; false when it failed.
  static bool Load(const LevelStreamDescription& description) {
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()),
                                  "data/1/1_2/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // Bounded, so a stream that makes no progress ends the loop. Such a stream is neither complete
    // nor failed, and only the false return tells the caller.
    for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 100000; ++calls) {
      RM::ReadStream(stream);
    }
    // Read before Terminate, after which the stream must not be asked any more.
    const bool complete = RM::IsComplete(stream);
    EXPECT_FALSE(RM::IsFailed(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
    return complete;
  }

  std::vector<uint32_t> FirstIds() const {
    std::vector<uint32_t> ids;
    for (int i = 0; i < names->GetCount(); ++i) ids.push_back(names->GetRecord(i)->firstId);
    return ids;
  }

  NameManager* names = nullptr;
  // Members are built before SetUp runs, so the services are saved before the hook is replaced and
  // put back when the fixture is destroyed.
  kestrel::test::SavedHooks<kestrel::game::Services> gameHooks_{kestrel::game::g_services};
};

// The handler list must lead to the very manager the fixture holds, also after InitClass has run
// twice.
TEST_F(NameTable, InitClassRegistersOneHandlerForTheType) {
  GameplayStatManager::InitClass();  // a second call changes nothing
  EXPECT_EQ(GameplayStatManager::s_pNameManager, names);
  const RM::HandlerList::Entry* entry = RM::g_Handlers.Find(RM::Id("NameTableType"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->handler, names);
}

// A field holds the second id first: {0xA1, 0x80000000} gives a first id of 0x80000000 and a
// second of 0xA1. The order is by first id as unsigned, since a signed comparison would put
// 0x80000000 in front. A third word such as 0x99 is ignored, and both resources are sorted as one
// table.
TEST_F(NameTable, RecordsAreLoadedSwappedAndSortedUnsigned) {
  LevelStreamDescription level;
  level.resources.push_back(NameTableResource(1, {NameField({0xA1, 0x80000000u}), NameField({7, 8}, 0x1234),
                                          NameField({0xB2, 0x00000005u, 0x99})}));
  level.resources.push_back(NameTableResource(2, {NameField({0xC3, 0x40000000u})}));
  ASSERT_TRUE(Load(level));

  ASSERT_EQ(names->GetCount(), 3);  // the field 0x1234 is not a name
  EXPECT_EQ(FirstIds(), (std::vector<uint32_t>{0x5u, 0x40000000u, 0x80000000u}));
  // The second ids move along with their first ids, so the 0xA1 read first ends up last.
  const uint32_t secondIds[] = {0xB2, 0xC3, 0xA1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names->GetRecord(i)->secondId, secondIds[i]);
    EXPECT_EQ(names->GetRecord(i)->loaded, 1);
  }
  EXPECT_EQ(names->GetRecord(3), nullptr);
  EXPECT_EQ(names->GetRecord(-1), nullptr);
}

// The first ids run down from 1000 to 940. The 61st, 940, would sort to the front, but a full
// table takes nothing more and throws nothing out.
TEST_F(NameTable, TheTableKeepsTheFirstSixtyRecords) {
  std::vector<LevelStreamField> fields;
  for (uint32_t i = 0; i < 61; ++i) fields.push_back(NameField({i, 1000 - i}));  // 61st: smallest id
  LevelStreamDescription level;
  level.resources.push_back(NameTableResource(1, fields));
  ASSERT_TRUE(Load(level));

  ASSERT_EQ(names->GetCount(), NameManager::kMaxRecords);
  // The smallest id kept is that of the 60th field, 941.
  EXPECT_EQ(names->GetRecord(0)->firstId, 1000u - 59u);
  EXPECT_EQ(names->GetRecord(59)->firstId, 1000u);
  EXPECT_FALSE(names->AddNewNPCID(1, 2));
}

// The fields are 0, 4, 8 and 4 bytes long, and a name needs eight. The short ones are skipped
// without failing the stream, so the good one between them is still read.
TEST_F(NameTable, NameFieldsShorterThanTwoIdsAreRefused) {
  LevelStreamDescription level;
  level.resources.push_back(NameTableResource(
      1, {NameField({}), NameField({0x11}), NameField({0x22, 0x33}), NameField({0x44})}));
  ASSERT_TRUE(Load(level));
  ASSERT_EQ(names->GetCount(), 1);
  EXPECT_EQ(names->GetRecord(0)->firstId, 0x33u);
  EXPECT_EQ(names->GetRecord(0)->secondId, 0x22u);
}

// The index is 3 times the mission, plus 12 in campaign 1 alone: (1,2) gives 6 + 12 = 18, while
// (4,4) gives just 12. Without a cell, mission -1 gives -3.
TEST_F(NameTable, FirstIndexIsThreePerMissionPlusTwelveInCampaignOne) {
  struct Case {
    int campaign, mission, firstIndex;
  };
  const Case cases[] = {{0, 0, 0}, {0, 3, 9}, {1, 0, 12}, {1, 2, 18}, {4, 4, 12}, {-1, -1, -3}};
  for (const Case& c : cases) {
    GameplayStatManager::Shutdown();
    // Set before the load, because the index is worked out from the current cell while the table
    // is read.
    g_campaign = c.campaign;
    g_mission = c.mission;
    LevelStreamDescription level;
    level.resources.push_back(NameTableResource(1, {NameField({1, 2})}));
    ASSERT_TRUE(Load(level));
    EXPECT_EQ(names->GetFirstIndex(), c.firstIndex) << c.campaign << ":" << c.mission;
  }
}

// Campaign 1 and mission 1 make the first index 3 + 12 = 15, and the flag is set to 1, so the
// zeros checked at the end can only come from Shutdown.
TEST_F(NameTable, ShutdownEmptiesTheTable) {
  LevelStreamDescription level;
  level.resources.push_back(NameTableResource(1, {NameField({1, 2})}));
  g_campaign = 1;
  g_mission = 1;
  ASSERT_TRUE(Load(level));
  names->SetFlag(1);
  GameplayStatManager::Shutdown();
  EXPECT_EQ(names->GetCount(), 0);
  EXPECT_EQ(names->GetFirstIndex(), 0);
  EXPECT_EQ(names->GetFlag(), 0);
}

}  // namespace
