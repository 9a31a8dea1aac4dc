// String tables: lookups and their search order, placeholders, pools, the string
// archives on a disc, and the formatting routines.

#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/CRC32.h"
#include "core/Registry.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::core::g_services;
using System::StringTable;

// The table ids the fixture clears before and after each test. The tables are static state, so
// texts left in one would be found by the next test.
constexpr uint32_t kTables[] = {StringTable::kPlinthLevelTable, StringTable::kPlinthGlobalTable,
                                StringTable::kGameLevelTable, StringTable::kGameGlobalTable};

class StringTableTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    for (uint32_t table : kTables) StringTable::RemoveAll(table);
  }
  void TearDown() override {
    for (uint32_t table : kTables) StringTable::RemoveAll(table);
  }
};

TEST_F(StringTableTest, FindSearchesTablesInOrderAndKeepsFirstText) {
  // Without a table id, Find tries the tables in turn: a text in the level table hides the game
  // global one for the same id.
  EXPECT_TRUE(StringTable::AddCopy(7, "game global", StringTable::kGameGlobalTable));
  EXPECT_STREQ(StringTable::Find(7), "game global");
  EXPECT_TRUE(StringTable::AddCopy(7, "level", StringTable::kPlinthLevelTable));
  EXPECT_STREQ(StringTable::Find(7), "level");
  EXPECT_STREQ(StringTable::Find(7, StringTable::kGameGlobalTable), "game global");

  // A second text for an id keeps the first and takes no pool space.
  const uint32_t used = StringTable::PoolUsed(StringTable::kPlinthLevelTable);
  EXPECT_EQ(used, sizeof "level");
  // True means that the id has a text in the table, not that this text was stored, so the result
  // cannot be used to detect a duplicate.
  EXPECT_TRUE(StringTable::AddCopy(7, "other", StringTable::kPlinthLevelTable));
  EXPECT_STREQ(StringTable::Find(7, StringTable::kPlinthLevelTable), "level");
  EXPECT_EQ(StringTable::PoolUsed(StringTable::kPlinthLevelTable), used);

  // Id 0, unknown tables and absent ids.
  EXPECT_FALSE(StringTable::AddCopy(0, "zero", StringTable::kGameGlobalTable));
  EXPECT_EQ(StringTable::Find(0), nullptr);
  EXPECT_FALSE(StringTable::AddCopy(8, "x", 0x12345678));
  EXPECT_EQ(StringTable::Find(8), nullptr);
  EXPECT_STREQ(StringTable::FindWithDefault(8, "default"), "default");

  // Clearing a table also gives back its pool space and uncovers the text for id 7 in the game
  // global table.
  StringTable::RemoveAll(StringTable::kPlinthLevelTable);
  EXPECT_EQ(StringTable::PoolUsed(StringTable::kPlinthLevelTable), 0u);
  EXPECT_STREQ(StringTable::Find(7), "game global");
}

TEST_F(StringTableTest, PoolOverflowIsRefusedWithDiagnostic) {
  const uint32_t table = StringTable::kGameLevelTable;  // 15,360 bytes
  const std::string chunk(1023, 'a');                   // 1,024 bytes with the terminator
  for (uint32_t id = 1; id <= 14; ++id) ASSERT_TRUE(StringTable::AddCopy(id, chunk.c_str(), table));
  const std::string tooBig(1024, 'b');  // 1,025 bytes; 1,024 are left
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StringTable::AddCopy(100, tooBig.c_str(), table));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("does not fit"), std::string::npos);
  // A refused text leaves neither an entry nor used bytes behind; the next AddCopy can still take
  // all 1,024 remaining bytes.
  EXPECT_EQ(StringTable::Find(100), nullptr);
  EXPECT_TRUE(StringTable::AddCopy(15, chunk.c_str(), table));  // exactly fills the pool
  EXPECT_EQ(StringTable::PoolUsed(table), StringTable::PoolSize(table));
  EXPECT_EQ(StringTable::Find(1, table), chunk);
  testing::internal::CaptureStdout();
  // Even an empty text needs one byte for its terminator, so a full pool refuses it.
  EXPECT_FALSE(StringTable::AddCopy(16, "", table));
  testing::internal::GetCapturedStdout();
}

struct FormatCase {
  const char* text;
  const char* a1;
  const char* a2;
  const char* a3;
  const char* a4;
  const char* expected;  // null: no result
};

// Localised texts are data: printf directives in them stay literal text.
TEST_F(StringTableTest, FormatLocalizedStringSubstitutesOnlyPlaceholders) {
  // In "%%1 and %1" the pair of percent signs is used up first and gives one sign, so the 1 after
  // it is plain text. A placeholder past the fourth gives the fourth argument, %0 gives the first,
  // and %2 falls back to the first when that is the only one, while %3 with two arguments gives
  // nothing. With no arguments at all the text comes back unchanged, percent pairs included.
  const FormatCase cases[] = {
      {"%2 %1", "X", "Y", nullptr, nullptr, "Y X"},
      {"%1 then %2", "X", "Y", nullptr, nullptr, "X then Y"},
      {"Got %1!", "X", nullptr, nullptr, nullptr, "Got X!"},
      {"100%% of %1", "X", nullptr, nullptr, nullptr, "100% of X"},
      {"%%1 and %1", "X", "Y", nullptr, nullptr, "%1 and X"},
      {"%4%3%2%1", "a", "b", "c", "d", "dcba"},
      {"%1 %2 %3 %4 %5", "a", "b", "c", "d", "a b c d d"},  // a fifth placeholder
      {"%0", "a", "b", nullptr, nullptr, "a"},
      {"%2 alone", "X", nullptr, nullptr, nullptr, "X alone"},  // %2 with one argument
      {"[%3]", "a", "b", nullptr, nullptr, "[]"},               // argument not given
      {"%d %s %n %x %1", "X", nullptr, nullptr, nullptr, "%d %s %n %x X"},
      {"%s%s%s%s%s%n", "X", "Y", nullptr, nullptr, "%s%s%s%s%s%n"},
      {"ends with %", "X", nullptr, nullptr, nullptr, "ends with %"},
      {"raw %1 %%", nullptr, nullptr, nullptr, nullptr, "raw %1 %%"},  // no arguments
  };
  uint32_t id = 1000;
  for (const FormatCase& c : cases) {
    // AddCopy keeps the first text of an id, so a reused id would format the first row's text
    // again. Ids start at 1001, which leaves 999 absent for the check after the loop.
    ++id;
    ASSERT_TRUE(StringTable::AddCopy(id, c.text, StringTable::kGameGlobalTable));
    const char* result = StringTable::FormatLocalizedString(id, c.a1, c.a2, c.a3, c.a4);
    ASSERT_NE(result, nullptr) << c.text;
    EXPECT_STREQ(result, c.expected) << c.text;
  }
  EXPECT_EQ(StringTable::FormatLocalizedString(999, "X"), nullptr);
}

TEST_F(StringTableTest, FormatLocalizedStringBoundsTextAndOutput) {
  // Longer than the 519 characters the work buffer holds: refused.
  const std::string overlong(520, 'x');
  ASSERT_TRUE(StringTable::AddCopy(1, overlong.c_str(), StringTable::kGameGlobalTable));
  testing::internal::CaptureStdout();
  EXPECT_EQ(StringTable::FormatLocalizedString(1, "X"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("at most 519"), std::string::npos);

  // Arguments that blow the result past 1,023 bytes are cut there, never mid-character.
  ASSERT_TRUE(StringTable::AddCopy(2, "%1%1%1", StringTable::kGameGlobalTable));
  std::string argument;
  while (argument.size() < 500) argument += "\xC3\xA9";  // 2-byte characters
  argument = "xy" + argument;                            // so 1,023 falls inside one
  const char* result = StringTable::FormatLocalizedString(2, argument.c_str());
  ASSERT_NE(result, nullptr);
  // The argument has 2 + 250 * 2 = 502 bytes, so three copies make 1,506. The third copy starts at
  // offset 1,004 and its 2-byte characters sit at 1,006, 1,008 and so on. The one at 1,022 would
  // also need offset 1,023, past the 1,023 bytes allowed, so it is dropped whole.
  EXPECT_EQ(std::strlen(result), 1022u);
  // A count above zero shows that the cut text is still well formed, because GetUnicodeStrLen
  // gives 0 for an incomplete sequence.
  EXPECT_GT(GetUnicodeStrLen(result), 0);
}

// Sixty ticks make a second: 150 / 60 = 2.5. The value 599.4 is 9.99 seconds and rounds up to
// 10.0, but 4000 is 66.67 seconds and gives 1:06, so the minutes form cuts the fraction. Negative
// ticks count as zero.
TEST(FormatTicks, GivesSecondsAndTenthsOrMinutes) {
  const struct {
    float ticks;
    const char* text;
  } cases[] = {{150, "2.5"}, {599.4f, "10.0"}, {3600, "1:00"}, {7200, "2:00"},
               {0, "0.0"},   {-30, "0.0"},     {4000, "1:06"}};
  for (const auto& c : cases) EXPECT_STREQ(FormatTicks(c.ticks), c.text) << c.ticks;
}

TEST(Utf8, CountsAndConvertsByLeadBytes) {
  EXPECT_EQ(GetUnicodeStrLen("abc"), 3);
  EXPECT_EQ(GetUnicodeStrLen("a\xC3\xA9\xE2\x82\xAC"), 3);  // a, e-acute, euro sign
  EXPECT_EQ(GetUnicodeStrLen("ab\xC3"), 0);                 // lone lead byte at the end
  // The lead byte asks for two more bytes and only one follows. Zero stands for malformed text as
  // well as for null.
  EXPECT_EQ(GetUnicodeStrLen("\xE2\x82"), 0);
  EXPECT_EQ(GetUnicodeStrLen(nullptr), 0);

  uint16_t out[8];
  std::memset(out, 0xFF, sizeof out);
  // The literal is split because d and e are hex digits and would otherwise be read as part of the
  // \xAC escape. The limit of 3 leaves out the terminator, so the output needs one element more
  // than the limit.
  EXPECT_EQ(Utf8_To_Unicode("a\xC3\xA9\xE2\x82\xAC" "de", out, 3), 3);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], 0x00E9);
  EXPECT_EQ(out[2], 0x20AC);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0xFFFF);  // nothing past the terminator

  // The incomplete sequence that makes GetUnicodeStrLen return 0 is no error here: its two bytes
  // become one element each, so the count is 1 + 2 = 3. The limit of 7 plus the terminator just
  // fits the 8 elements.
  EXPECT_EQ(Utf8_To_Unicode("x\xE2\x82", out, 7), 3);  // cut short: byte by byte
  EXPECT_EQ(out[1], 0xE2);
  EXPECT_EQ(out[2], 0x82);
  EXPECT_EQ(out[3], 0);
}

// ---- String archives ----------------------------------------------------------------

// A string file with one English text per id: LOCALSTRING elements go to the level
// table, GLOBALSTRING ones to the shared table. The root is named by CRC only; this
// name has its id.
constexpr const char* kStringFileRoot = "STRINGFILE_CAACCCCACAACCAACAACCCCCACAAACCAAAAAA";

// The id of the text named "sN".
uint32_t Id(int n) { return ZQ::CRC32::CalcString(("s" + std::to_string(n)).c_str()); }

// Table "level" selects LOCALSTRING, and any other value GLOBALSTRING. Each number is written as
// the name that Id hashes for the lookup. Texts go into the attribute unescaped, so they must not
// hold double quotes, ampersands or opening angle brackets.
std::vector<uint8_t> TextsXml(const std::string& table,
                              const std::vector<std::pair<int, std::string>>& texts) {
  const std::string element = table == "level" ? "LOCALSTRING" : "GLOBALSTRING";
  std::string xml = std::string("<") + kStringFileRoot + ">";
  for (const auto& [id, text] : texts)
    xml += "<" + element + " NAME=\"s" + std::to_string(id) + "\"><ENGLISH VALUE=\"" + text +
           "\"/></" + element + ">";
  return kestrel::test::Text(xml + "</" + kStringFileRoot + ">");
}

int g_levelType = 0;
int g_pumps = 0;

class StringArchiveTest : public StringTableTest {
 protected:
  void SetUp() override {
    StringTableTest::SetUp();
    g_services.currentLevelType = [] { return g_levelType; };
    g_services.currentLevelDataPath = [] { return "data\\3\\3_2"; };
    g_services.stringLoadPump = [] { ++g_pumps; };
    g_levelType = 0;
    g_pumps = 0;
  }
  void TearDown() override {
    // Resets the status of the shared set as well; if it stayed loaded, the next test's load would
    // skip the shared archive and find its table empty.
    StringTable::Shutdown();
    StringTableTest::TearDown();
  }
  // The single member defines s1. Each archive gets its own text for s1, so the text found tells
  // which archive was read.
  void WriteShared(const std::string& file, const std::string& text) {
    disc_.Write("data/shared/" + file,
                kestrel::test::Archive({{"a.xml", TextsXml("global", {{1, text}})}}));
  }

  kestrel::test::TestDisc disc_;
  kestrel::test::SavedHooks<kestrel::core::Services> hooks_{g_services};
};

TEST_F(StringArchiveTest, LoadsSharedSetOnceAndLevelTableEveryTime) {
  WriteShared("strings.viv", "single");
  WriteShared("stringMP.viv", "multi");
  disc_.Write("data/3/3_2/strings.viv",
              kestrel::test::Archive({{"one.xml", TextsXml("level", {{2, "level two"}})},
                                      {"two.xml", TextsXml("level", {{3, "level three"}})}}));

  StringTable::LoadPlinthStringTables(0);
  EXPECT_EQ(StringTable::g_ePlinthGlobalTableStatus, StringTable::kGlobalSinglePlayer);
  EXPECT_STREQ(StringTable::Find(Id(1)), "single");
  EXPECT_STREQ(StringTable::Find(Id(2), StringTable::kPlinthLevelTable), "level two");
  EXPECT_STREQ(StringTable::Find(Id(3)), "level three");
  EXPECT_EQ(g_pumps, 3);  // once before each member

  // The shared set is loaded already: only the level table is read again.
  WriteShared("strings.viv", "changed");
  // This text is in no archive, so its absence after the load proves that the level table is
  // emptied before it is filled again.
  StringTable::AddCopy(Id(9), "stale level text", StringTable::kPlinthLevelTable);
  StringTable::LoadPlinthStringTables(0);
  EXPECT_STREQ(StringTable::Find(Id(1)), "single");
  EXPECT_EQ(StringTable::Find(Id(9)), nullptr);
  EXPECT_STREQ(StringTable::Find(Id(2)), "level two");
  // AddCopy would keep "single" if the old text were still in the table, so a forced load has to
  // empty the shared table first.
  StringTable::LoadPlinthStringTables(1);  // forced
  EXPECT_STREQ(StringTable::Find(Id(1)), "changed");

  g_levelType = 3;  // a multiplayer level takes the other set
  StringTable::LoadPlinthStringTables(0);
  EXPECT_EQ(StringTable::g_ePlinthGlobalTableStatus, StringTable::kGlobalMultiplayer);
  EXPECT_STREQ(StringTable::Find(Id(1)), "multi");

  StringTable::Shutdown();
  EXPECT_EQ(StringTable::g_ePlinthGlobalTableStatus, StringTable::kGlobalNone);
  EXPECT_EQ(StringTable::Find(Id(1)), nullptr);
}

TEST_F(StringArchiveTest, HostileArchivesAreRefusedOrSkippedSafely) {
  // Only s1 and s4 can be loaded from this archive. The second member's name has 44 characters and
  // the third ends inside a tag; the fourth shows that loading goes on after both.
  const std::vector<uint8_t> sound = kestrel::test::Archive(
      {{"good.xml", TextsXml("global", {{1, "good"}})},
       {std::string(40, 'n') + ".xml", TextsXml("global", {{2, "long name"}})},
       {"bad.xml",  // cut short
        kestrel::test::Text(std::string("<") + kStringFileRoot +
                            "><GLOBALSTRING NAME=\"s3\"><ENGLISH VALUE=\"x\"")},
       {"fmt.xml", TextsXml("global", {{4, "%s%n%d %1"}})}});
  std::vector<uint8_t> truncated(sound.begin(), sound.begin() + 20);
  std::vector<uint8_t> badCount = sound;
  badCount[11] = 200;  // member count far beyond the directory

  const struct {
    const char* name;
    const std::vector<uint8_t>* bytes;  // null: no file
    bool loads;
    const char* message;
  } cases[] = {
      {"missing", nullptr, false, "Failed to load data/shared/strings.viv"},
      {"truncated header", &truncated, false, "not a sound archive"},
      {"count past directory", &badCount, false, "not a sound archive"},
      {"overlong name, cut member", &sound, true, "longer than 31 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringTable::RemoveAll(StringTable::kPlinthGlobalTable);
    std::error_code ignored;
    std::filesystem::remove(disc_.Disc() / "data/shared/strings.viv", ignored);
    if (c.bytes != nullptr) disc_.Write("data/shared/strings.viv", *c.bytes);
    testing::internal::CaptureStdout();
    // The result covers the archive as a whole: a skipped or malformed member is reported on
    // stdout and the load still returns true.
    EXPECT_EQ(StringTable::LoadStringArchive("data\\shared", "strings.viv"), c.loads);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    if (c.loads) {
      EXPECT_STREQ(StringTable::Find(Id(1)), "good");
      EXPECT_EQ(StringTable::Find(Id(2)), nullptr);  // its member was skipped
      EXPECT_EQ(StringTable::Find(Id(3)), nullptr);  // malformed member: reported, nothing kept
      ASSERT_NE(StringTable::Find(Id(4)), nullptr);
      EXPECT_STREQ(StringTable::FormatLocalizedString(Id(4), "X"), "%s%n%d X");
    } else {
      EXPECT_EQ(StringTable::Find(Id(1)), nullptr);
    }
  }

  // A failed shared load leaves the status alone, so the next level tries again.
  std::filesystem::remove(disc_.Disc() / "data/shared/strings.viv");
  testing::internal::CaptureStdout();
  StringTable::LoadPlinthStringTables(0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(StringTable::g_ePlinthGlobalTableStatus, StringTable::kGlobalNone);
}

// ---- Asset table -----------------------------------------------------------------------

TEST_F(StringTableTest, AssetTableAddsAllocatesFindsAndRemoves) {
  using System::AssetTable;
  ASSERT_TRUE(AssetTable::InitClass());
  // Serves as input and output: the caller sets key, type, size and alignment, and Allocate fills
  // in data.
  AssetTable::AssetInfoCreate create;
  create.key = 0x1234;
  create.type = 0x55;
  create.size = 100;
  create.alignment = 32;
  ASSERT_TRUE(AssetTable::Allocate(&create));
  ASSERT_NE(create.data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(create.data) % 32, 0u);
  // The refused call must leave create.data alone, because that pointer is compared with the
  // stored one further down.
  EXPECT_FALSE(AssetTable::Allocate(&create));  // key present

  AssetTable::AssetInfo found;
  found.key = 0x1234;
  ASSERT_TRUE(AssetTable::Find(&found));
  EXPECT_EQ(found.type, 0x55u);
  EXPECT_EQ(found.size, 100u);
  EXPECT_EQ(found.data, create.data);

  // Growing must keep the entries already there.
  EXPECT_TRUE(AssetTable::GrowBy(10, 0));
  ASSERT_TRUE(AssetTable::Find(&found));

  AssetTable::AssetInfo removed;
  removed.key = 0x1234;
  EXPECT_TRUE(AssetTable::Remove(&removed));
  EXPECT_EQ(removed.data, create.data);
  EXPECT_FALSE(AssetTable::Find(&found));
  EXPECT_FALSE(AssetTable::Remove(&removed));

  // The key is free again after Remove, so the same record can allocate a second time.
  ASSERT_TRUE(AssetTable::Allocate(&create));
  AssetTable::Shutdown();  // frees the block and empties the table
  found.key = 0x1234;
  EXPECT_FALSE(AssetTable::Find(&found));
}

}  // namespace
