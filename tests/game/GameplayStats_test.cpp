// Level statistics records: the 300-byte console layout (big-endian words, slots
// holding console addresses of the record's own counters), counting by category and
// sub-category, indices outside the record refused, the name tables Startup fills and
// the weapon-to-kills mapping.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/GameplayStatManager.h"
#include "game/NameManager.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"

namespace {

// Records as the core settings block holds them: console memory (the program image).
GameplayStatManager g_records[4];

// Shares one static array of records between the tests, so counts left by one test are still there
// when the next begins unless SetUp clears them.
class GameplayStats : public testing::Test {
 protected:
  // The name tables are static too and one test renames a rally entry, so Startup runs before each
  // test to fill them again.
  void SetUp() override {
    GameplayStatManager::Startup();
    for (GameplayStatManager& record : g_records) record.Reset();
  }
  // A reference rather than a copy: the slots hold addresses of counters inside the record itself,
  // so a bytewise copy would still point into the original.
  GameplayStatManager& record = g_records[0];
};

// Raw bytes bypass the record's accessors, which would hide the stored byte order and offsets.
const uint8_t* Bytes(const GameplayStatManager& r) { return reinterpret_cast<const uint8_t*>(&r); }

TEST_F(GameplayStats, ResetPointsTheFourSlotsAtTheRecordsOwnCountersBigEndian) {
  const uint32_t base = kestrel::ToConsole(&record);
  struct Slot {
    int category;
    uint32_t offset;  // of the counters inside the record
  };
  // The counters follow one another after the slot table, which ends at 32 + 15 * 4 = 92. With
  // 4-byte counters, 5 end at 112, 8 at 144, 31 at 268 and the last 8 at 300, the record size.
  for (const Slot slot : {Slot{0, 92}, Slot{1, 112}, Slot{2, 144}, Slot{8, 268}}) {
    EXPECT_EQ(kestrel::LoadBE32(Bytes(record) + 32 + 4 * slot.category), base + slot.offset)
        << "category " << slot.category;
  }
  // Categories without sub-category counters must keep a null slot.
  for (int category : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) {
    EXPECT_EQ(record.m_SubCategories[category].address(), 0u) << "category " << category;
  }
}

TEST_F(GameplayStats, CountersAreBigEndianAtTheirRecordOffsets) {
  // Four different bytes make a wrong byte order visible: a little-endian store would read back as
  // 0x04030201. Index 30 is the last kills counter, at 144 + 120 = 264.
  ASSERT_TRUE(record.Notify(GAMEPLAY_STAT_KILLS, 30, 0x01020304));
  EXPECT_EQ(kestrel::LoadBE16(Bytes(record) + 2 * 2), 0x0304u);  // the total is 16 bits
  EXPECT_EQ(kestrel::LoadBE32(Bytes(record) + 144 + 4 * 30), 0x01020304u);
  ASSERT_TRUE(record.Notify(GAMEPLAY_STAT_RALLY, 7, 5));
  EXPECT_EQ(kestrel::LoadBE32(Bytes(record) + 268 + 4 * 7), 5u);
  EXPECT_EQ(kestrel::LoadBE32(Bytes(record) + 296), 5u);  // last word of the record
}

TEST_F(GameplayStats, NotifyCountsTheTotalAndTheSubCategory) {
  struct Case {
    int category, subCategory, amount;
    int counterCategory;  // -1: no sub-category counter changes
  };
  const Case cases[] = {
      {1, 0, 1, 1},      // a head shot: "Hits" and "Head Shots"
      {3, 0, 2, -1},     // "Nemesis Eliminated" has no sub-categories
      {12, 99, 1, -1},   // the sub-category of such a category is not looked at
      {0, 4, 3, 0},      {2, 30, 1, 2}, {8, 7, 4, 8}, {14, 0, 1, -1},
  };
  for (const Case& c : cases) {
    record.Reset();
    EXPECT_TRUE(record.Notify(c.category, c.subCategory, c.amount));
    for (int category = 0; category < GameplayStatManager::kCategoryCount; ++category) {
      EXPECT_EQ(record.GetTotal(category), category == c.category ? uint32_t(c.amount) : 0u)
          << c.category << "/" << c.subCategory << " total " << category;
    }
    uint32_t counted = 0;
    // Index 30 is valid only for category 2, so the shorter categories are deliberately read past
    // their end and must yield 0. If index 5 of category 0 ran on into the next counters, the head
    // shot case would be counted twice, giving 2 instead of 1.
    for (int category : {0, 1, 2, 8}) {
      for (int i = 0; i < 31; ++i) counted += record.GetSubCategoryValue(category, i);
    }
    EXPECT_EQ(counted, c.counterCategory < 0 ? 0u : uint32_t(c.amount));
    if (c.counterCategory >= 0) {
      EXPECT_EQ(record.GetSubCategoryValue(c.counterCategory, c.subCategory), uint32_t(c.amount));
    }
  }
}

TEST_F(GameplayStats, NotifyOutsideTheRecordCountsNothing) {
  struct Case {
    int category, subCategory;
  };
  // Just-outside indices would land on a neighbour: {0, 5} on the first hit counter at 112, {2,
  // 31} on the first rally counter at 268, {2, -1} on the last hit counter at 140. 1 << 30 times 4
  // wraps to 0 in 32 bits, so a check made on the byte offset would accept it.
  const Case cases[] = {{-1, 0}, {15, 0}, {1000, 0}, {0, 5},  {0, -1},
                        {1, 8},  {2, 31}, {2, -1},   {8, 8}, {8, 1 << 30}};
  // Gives the snapshot a nonzero count, so a refused call that cleared counters would also show
  // up.
  ASSERT_TRUE(record.Notify(GAMEPLAY_STAT_KILLS, 3, 2));
  uint8_t before[sizeof(GameplayStatManager)];
  std::memcpy(before, &record, sizeof before);
  for (const Case& c : cases) {
    EXPECT_FALSE(record.Notify(c.category, c.subCategory, 1)) << c.category << "/" << c.subCategory;
    EXPECT_EQ(std::memcmp(before, &record, sizeof before), 0) << c.category << "/" << c.subCategory;
  }
  // The neighbouring records are untouched too.
  EXPECT_EQ(g_records[1].GetTotal(0), 0u);
}

TEST_F(GameplayStats, TotalsWrapAtSixteenBits) {
  ASSERT_TRUE(record.Notify(GAMEPLAY_STAT_PLAYER_DEATHS, 0, 0xFFFF));
  // 0xFFFF + 2 = 0x10001, of which the low 16 bits are kept; Notify still reports success.
  ASSERT_TRUE(record.Notify(GAMEPLAY_STAT_PLAYER_DEATHS, 0, 2));
  EXPECT_EQ(record.GetTotal(GAMEPLAY_STAT_PLAYER_DEATHS), 1u);
}

TEST_F(GameplayStats, ResetClearsCountsAndTheNameTableFlag) {
  GameplayStatManager::InitClass();
  ASSERT_NE(GameplayStatManager::s_pNameManager, nullptr);
  // The flag is reached through a static pointer, so it belongs to no single record, yet resetting
  // one record clears it.
  GameplayStatManager::s_pNameManager->SetFlag(1);
  record.Notify(GAMEPLAY_STAT_HITS, 6, 9);
  record.Notify(GAMEPLAY_STAT_DOCUMENT_COLLECTED, 0, 1);
  record.Reset();
  EXPECT_EQ(record.GetTotal(GAMEPLAY_STAT_HITS), 0u);
  EXPECT_EQ(record.GetTotal(GAMEPLAY_STAT_DOCUMENT_COLLECTED), 0u);
  EXPECT_EQ(record.GetSubCategoryValue(GAMEPLAY_STAT_HITS, 6), 0u);
  EXPECT_EQ(GameplayStatManager::s_pNameManager->GetFlag(), 0);
}

TEST_F(GameplayStats, StartupNamesCategoriesAndSubCategories) {
  struct Case {
    int category;
    const char* name;
    int count;
    int index;  // a sub-category to look at, -1 for none
    const char* displayName;
  };
  const Case cases[] = {
      {0, "Shots Fired", 5, 4, "Other Shots"},
      {1, "Hits", 8, 0, "Head Shots"},
      {1, "Hits", 8, 7, ""},  // the eighth hit counter has no name
      {2, "Kills", 31, 22, "Vickers Machine-Gun Mk3 (Naval)"},  // 31 characters, kept whole
      {2, "Kills", 31, 30, "Number of Tanks Killed"},
      {3, "Nemesis Eliminated", 0, 0, ""},
      {4, "Secondary Objective Succeeded", 0, -1, nullptr},
      {8, "Rally", 8, 7, "Tank Kills"},
      {10, "", 0, -1, nullptr},
      {13, "Document Collected", 0, -1, nullptr},
      {14, "", 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GameplayStatManager::GetCategoryName(c.category), c.name);
    EXPECT_EQ(GameplayStatManager::GetSubCategoryCount(c.category), c.count) << c.name;
    if (c.index >= 0) {
      EXPECT_STREQ(GameplayStatManager::GetDisplayName(c.category, c.index), c.displayName);
    }
  }
  // 15 and 31 are the first indices past the end; lookups there give an empty string, not null.
  EXPECT_STREQ(GameplayStatManager::GetCategoryName(15), "");
  EXPECT_STREQ(GameplayStatManager::GetDisplayName(2, 31), "");
}

TEST_F(GameplayStats, SetupBeyondTheRecordIsRefused) {
  // Each count here is one more than the record has counters for: none in category 3, five in
  // category 0.
  EXPECT_FALSE(GameplayStatManager::SetupCategory(15, "Extra", 0));
  EXPECT_FALSE(GameplayStatManager::SetupCategory(3, "Nemesis Eliminated", 1));
  EXPECT_FALSE(GameplayStatManager::SetupCategory(0, "Shots Fired", 6));
  EXPECT_FALSE(GameplayStatManager::SetDisplayName(3, 0, "None"));
  EXPECT_FALSE(GameplayStatManager::SetDisplayName(1, 8, "Ninth"));
  // The refused call with 6 must leave the earlier count in place.
  EXPECT_EQ(GameplayStatManager::GetSubCategoryCount(0), 5);
  // A name longer than the table's 32 characters is cut, terminated.
  ASSERT_TRUE(GameplayStatManager::SetDisplayName(8, 0, "A rally name well over thirty-one characters"));
  EXPECT_STREQ(GameplayStatManager::GetDisplayName(8, 0), "A rally name well over thirty-o");
}

TEST_F(GameplayStats, WeaponIdsMapToKillsSubCategories) {
  struct Case {
    uint32_t weaponId;
    int index;
  };
  // The last three ids are unknown and fall back to index 1. 0x8D5FCA15 differs from the first id
  // by one, which shows that only an exact match counts.
  const Case cases[] = {{0x8D5FCA14u, 2},  {976395946u, 4}, {0xF509B477u, 8}, {0x04FCDE02u, 11},
                        {0x10736232u, 16}, {0x8ABB7B20u, 17}, {0x1B347A87u, 29},
                        {0u, 1},           {0xFFFFFFFFu, 1}, {0x8D5FCA15u, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GameplayStatManager::MatchWeaponCRCToEnum(c.weaponId), c.index) << std::hex << c.weaponId;
  }
}

}  // namespace
