// The alias and bus tables: the writer's images read back, bad images refused with
// the reason, and an alias resolving to the entries that play now (random groups,
// probability, banks present, voice limits, the 20-entry bound).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/BankMan.h"
#include "audio/SoundSchedule.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/UberColumns.h"
#include "audio/UberTable.h"
#include "core/CRC32.h"
#include "platform/arena/ByteSwap.h"
#include "tests/audio/AudioTableSupport.h"

namespace alias_tables_test {
namespace {

using kestrel::test::AliasTable;
using kestrel::test::AudioLevel;
using kestrel::test::BusTable;

// Tables written as text go through the table writer, and the resulting bytes are either opened
// directly or handed to an AudioLevel, which runs the one shared sound manager over them until it
// leaves scope. The tests then ask that manager for an alias by the CRC of its name and read the
// answer from an entry pool. Damage is done to the finished image, because the writer builds only
// well-formed ones. The manager's random state outlives a level, so the tests of random groups
// seed it first.
uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

// Streamed rows need no bank; their patch number tells the rows apart.
const char* kColumns = "columns Alias BankMask Patch VolMin VolMax Group Weight Probability VoiceLimit\n";

// The values must follow the order in kColumns, although the mask is the last argument here and
// the second value there: Row("pick", 2, 1, 3) gives "row pick stream 2 100 100 1 3 0 0".
std::string Row(const char* alias, int patch, int group = 0, int weight = 0, int probability = 0, int limit = 0,
                const char* mask = "stream") {
  return "row " + std::string(alias) + " " + mask + " " + std::to_string(patch) + " 100 100 " + std::to_string(group) +
         " " + std::to_string(weight) + " " + std::to_string(probability) + " " + std::to_string(limit) + "\n";
}

// Keeps the pool's own order, so comparing with a list checks the order of the entries as well as
// which rows were taken.
std::vector<int> Patches(Vantor::SoundEntryPool& pool) {
  std::vector<int> patches;
  for (int i = 0; i < pool.GetCount(); ++i) patches.push_back(pool.GetEntry(i)->GetPatchNumber());
  return patches;
}

TEST(AliasTables, WriterImageReadsBackSortedWithItsSlotsAndUsageBlock) {
  std::vector<uint8_t> image = AliasTable(std::string(kColumns) + Row("zeta", 1) + Row("alpha", 2) + Row("zeta", 3) +
                                          "slots 7 -2\nusage 31 28\n");
  Vantor::UberTableView view;
  std::string why;
  ASSERT_TRUE(Vantor::OpenUberTable(image.data(), image.size(), Vantor::UberReader::kAlias, view, why)) << why;
  EXPECT_EQ(view.rowCount, 3);
  EXPECT_EQ(view.slotOffsetCount, 2);
  // Slot offsets are big-endian 16-bit words, so the second starts at byte 2; without the signed
  // cast -2 would read as 65534.
  EXPECT_EQ(static_cast<int16_t>(kestrel::LoadBE16(view.slotOffsets + 2)), -2);
  ASSERT_NE(view.usageBlock, nullptr);
  // A usage number n is marked in word n - 1: 31 sets word 30, while 30, which the source does not
  // list, leaves word 29 at 0.
  EXPECT_EQ(kestrel::LoadBE32(view.usageBlock + 4 * 30), 1u);
  EXPECT_EQ(kestrel::LoadBE32(view.usageBlock + 4 * 29), 0u);
  AudioLevel level(image);
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const int first = manager->SearchForAlias(Crc("zeta"));
  ASSERT_GE(first, 0);
  // The search gives a row index in key order. With three rows, alpha is at 0 if its CRC is the
  // lower one, otherwise at 2, behind both zeta rows.
  EXPECT_EQ(manager->SearchForAlias(Crc("alpha")), Crc("alpha") < Crc("zeta") ? 0 : 2);
  EXPECT_EQ(manager->SearchForAlias(Crc("missing")), -1);
  Vantor::SoundEntryPool pool;
  EXPECT_EQ(manager->GetSoundEntries(pool, Crc("zeta")), 1);
  EXPECT_EQ(Patches(pool), (std::vector<int>{1, 3})) << "rows of one key stay in source order";
}

// Takes a good table and breaks one word of it.
struct BadTable {
  const char* what;
  size_t wordOffset;  // 0: truncate the image to `value` bytes instead
  uint32_t value;
  const char* reason;
};

TEST(AliasTables, DamagedAliasTablesAreRefusedWithTheirReason) {
  // The offsets below rest on the image's layout: a 32-byte header with the column count at byte
  // 16 and the row count at byte 20, then 12 bytes for each column. So 32 + 12 * 2 + 8 = 64 is the
  // last word of the third column's record.
  const std::vector<uint8_t> good = AliasTable(std::string(kColumns) + Row("a", 1) + Row("b", 2));
  const BadTable cases[] = {
      {"row count past the bytes", 20, 1000, "bytes"},
      {"column count past the bytes", 16, 0x4000, "bytes"},
      {"more than 8192 rows", 20, 9000, "8192"},
      {"a cell past its row", 32 + 12 * 2 + 8, 200, "past the row"},
      {"an alias-column type the reader ignores: no key", 32 + 4, 3, "no key"},
      {"truncated inside the rows", 0, 40, "bytes"},
      {"shorter than its header", 0, 20, "header"},
  };
  for (const BadTable& c : cases) {
    std::vector<uint8_t> image = good;
    // Offset 0 is taken as the mark for truncation, so a case cannot overwrite the image's first
    // word.
    if (c.wordOffset == 0) image.resize(c.value);
    else kestrel::StoreBE32(image.data() + c.wordOffset, c.value);
    Vantor::UberTableView view;
    std::string why;
    EXPECT_FALSE(Vantor::OpenUberTable(image.data(), image.size(), Vantor::UberReader::kAlias, view, why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    // A refused image must leave an empty view, so that code walking its rows finds none.
    EXPECT_EQ(view.rowCount, 0) << c.what;
  }
}

TEST(AliasTables, BusTablesOfAnotherKindOrWithoutKeysLeaveBusesDoingNothing) {
  const std::string source = "columns Name Target Volume VolumeTime\nrow Death Weapons -50 100\n";
  std::vector<uint8_t> wrongKind = BusTable(source);
  kestrel::StoreBE32(wrongKind.data() + 8, 2);
  std::vector<uint8_t> zeroKeys = BusTable("columns Name Target Volume VolumeTime\nrow 0 Weapons -50 100\n");
  for (std::vector<uint8_t>* bus : {&wrongKind, &zeroKeys}) {
    AudioLevel level(AliasTable(std::string(kColumns) + Row("a", 1)), *bus);
    // -1 says that no bus table is in use. Once one is loaded the answer is 1 for a known and an
    // unknown name alike, so it does not tell whether the bus exists.
    EXPECT_EQ(Vantor::SoundMan::Instance()->ActivateBus(Crc("Death")), -1);
  }
  AudioLevel level(AliasTable(std::string(kColumns) + Row("a", 1)), BusTable(source));
  EXPECT_EQ(Vantor::SoundMan::Instance()->ActivateBus(Crc("Death")), 1);
  EXPECT_EQ(Vantor::SoundMan::Instance()->ActivateBus(Crc("NoSuchBus")), 1) << "an unknown bus changes nothing";
  ActivateBus(Crc("Death"), 2);  // as gameplay switches it, in a slot
  EXPECT_EQ(Vantor::SoundMan::m_pScheduler->GetBusMan().GetLastActivated(), Crc("Death"));
  EXPECT_EQ(Vantor::SoundMan::m_pScheduler->GetBusMan().GetBuses().size(), 1u);
  // The slots are reached through free functions and are not part of the level object, so the test
  // empties the one it filled.
  DeactivateBus(Crc("Death"), 2);
}

// A cell takes a value only of its own width: a damaged table giving a byte column a
// word's type code (or the other way round) leaves the cell as it is.
TEST(AliasTables, ACellTakesAValueOnlyOfItsOwnWidth) {
  struct Row {
    uint32_t type;
    size_t bytes;
    bool written;
  };
  // Types 0 and 1 go with one byte, 2 with two, 4 and 8 with four. Types 3 and 9 are refused at
  // the widths tried here.
  for (const Row& row : {Row{0, 1, true}, Row{1, 1, true}, Row{2, 2, true}, Row{4, 4, true}, Row{8, 4, true},
                         Row{4, 1, false}, Row{2, 1, false}, Row{1, 4, false}, Row{3, 2, false}, Row{9, 4, false}}) {
    uint8_t cell[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    const uint8_t value[4] = {1, 2, 3, 4};
    Vantor::WriteUberCell(cell, row.type, value, row.bytes);
    EXPECT_EQ(cell[0] == 1, row.written) << "type " << row.type << ", " << row.bytes << " bytes";
    if (!row.written) {
      EXPECT_EQ(cell[0], 0xAA);
    }
  }
}

TEST(AliasTables, AnAliasOfTwentyFiveRowsGivesItsFirstTwenty) {
  std::string source = kColumns;
  // The rows share one alias and have group 0, so they are all wanted at once instead of one being
  // picked; the pool's bound then drops patches 20 to 24.
  for (int i = 0; i < 25; ++i) source += Row("many", i);
  AudioLevel level(AliasTable(source));
  Vantor::SoundEntryPool pool;
  EXPECT_EQ(Vantor::SoundMan::Instance()->GetSoundEntries(pool, Crc("many")), 1);
  ASSERT_EQ(pool.GetCount(), 20);
  EXPECT_EQ(pool.GetEntry(19)->GetPatchNumber(), 19);
}

TEST(AliasTables, VoiceLimitCountsUpToItsLimitThenFlagsTheEntry) {
  AudioLevel level(AliasTable(std::string(kColumns) + Row("limited", 1, 0, 0, 0, 0x02)));
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const int row = manager->SearchForAlias(Crc("limited"));
  EXPECT_EQ(manager->IncrementVoiceLimit(row), 0);
  // The byte holds the limit in its low four bits and the count of voices in its high four: 0x12
  // is one voice of two, 0x22 is two of two.
  EXPECT_EQ(manager->GetVoiceLimitByte(row), 0x12);
  EXPECT_EQ(manager->IncrementVoiceLimit(row), 0);
  EXPECT_EQ(manager->GetVoiceLimitByte(row), 0x22);
  Vantor::SoundEntryPool pool;
  // Reaching the limit does not hide the row: the entry still comes back, only flagged, and the
  // count stays at two.
  EXPECT_EQ(manager->GetSoundEntries(pool, Crc("limited")), 1);
  ASSERT_EQ(pool.GetCount(), 1);
  EXPECT_TRUE(pool.GetEntry(0)->AtVoiceLimit());
  EXPECT_EQ(manager->GetVoiceLimitByte(row), 0x22);
  pool.Clear();
  EXPECT_EQ(manager->GetVoiceLimitByte(row), 0x12) << "an entry never scheduled gives its voice back";
  manager->DecrementVoiceLimit(row);
  // The count is already 0 here; taking another 0x10 from 0x02 would wrap to 0xF2, a count of
  // fifteen.
  manager->DecrementVoiceLimit(row);
  EXPECT_EQ(manager->GetVoiceLimitByte(row), 0x02) << "the count stops at 0";
}

TEST(AliasTables, WeightedGroupNeverRepeatsItsLastChoice) {
  Vantor::SoundMan::Instance()->SeedRandom(7);
  AudioLevel level(AliasTable(std::string(kColumns) + Row("pick", 1, 1, 1) + Row("pick", 2, 1, 3)));
  Vantor::SoundEntryPool pool;
  int last = -1;
  std::set<int> seen;
  for (int i = 0; i < 30; ++i) {
    // The pool is not cleared between draws, yet it holds one entry each time, so a new request
    // replaces what the last one left. With two members and no repeats the patches must alternate.
    ASSERT_EQ(Vantor::SoundMan::Instance()->GetSoundEntries(pool, Crc("pick")), 1);
    ASSERT_EQ(pool.GetCount(), 1);
    const int patch = pool.GetEntry(0)->GetPatchNumber();
    EXPECT_NE(patch, last) << "choice " << i;
    last = patch;
    seen.insert(patch);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(AliasTables, ShuffleGroupPlaysEveryMemberOnceBeforeRepeating) {
  Vantor::SoundMan::Instance()->SeedRandom(11);
  AudioLevel level(AliasTable(std::string(kColumns) + Row("deck", 1, 2, -1) + Row("deck", 2, 2, -1) +
                              Row("deck", 3, 2, -1)));
  Vantor::SoundEntryPool pool;
  for (int round = 0; round < 3; ++round) {
    std::set<int> played;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(Vantor::SoundMan::Instance()->GetSoundEntries(pool, Crc("deck")), 1);
      played.insert(pool.GetEntry(0)->GetPatchNumber());
    }
    // Three draws giving three different patches leave no room for a repeat within a round. A
    // repeat across two rounds, such as 1 3 2 then 2 1 3, would pass.
    EXPECT_EQ(played.size(), 3u) << "round " << round;
  }
}

TEST(AliasTables, GroupProbabilityAndMissingBanksDecideWhatIsAdded) {
  AudioLevel level(AliasTable(std::string(kColumns) + Row("sure", 1, 1, 1, 0) + Row("never", 1, 1, 1, 0) +
                              Row("nobank", 1, 1, 1, 100, 0, "5") + Row("nobank", 2, 1, 1, 100, 0, "6")));
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  Vantor::SoundEntryPool pool;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(manager->GetSoundEntries(pool, Crc("sure")), 1) << "probability 0 reads as 100";
  EXPECT_EQ(manager->GetSoundEntries(pool, Crc("nobank")), -1) << "every member's bank is absent";
  // The pool still held the entry of the last "sure" request, so a failed request must empty it
  // too.
  EXPECT_EQ(pool.GetCount(), 0);
}

TEST(AliasTables, ManagerRefusesADamagedAliasTableAndPlaysNothingByAlias) {
  std::vector<uint8_t> image = AliasTable(std::string(kColumns) + Row("a", 1));
  // Byte 20 is the row count; 50 rows cannot fit in an image written with one.
  kestrel::StoreBE32(image.data() + 20, 50);
  AudioLevel level(image);
  EXPECT_FALSE(Vantor::SoundMan::Instance()->HasAliasTable());
  Vantor::SoundEntryPool pool;
  EXPECT_EQ(Vantor::SoundMan::Instance()->GetSoundEntries(pool, Crc("a")), -1);
}

}  // namespace
}  // namespace alias_tables_test
