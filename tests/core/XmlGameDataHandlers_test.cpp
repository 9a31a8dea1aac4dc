// The core's readers of game data documents: string files into the string
// tables, and the compartment and animation streaming indexes, all through the
// XML reader.

#include "core/XmlGameDataHandlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CRC32.h"
#include "core/Registry.h"
#include "core/Services.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "core/XmlReader.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/StreamedBankWriter.h"

namespace {

using kestrel::core::g_services;
using System::StringTable;

// Names whose upper-cased CRC-32 is an id that the documents give only by CRC.
constexpr const char *kStringRoot = "STRINGFILE_CAACCCCACAACCAACAACCCCCACAAACCAAAAAA";
// The names are taken from the constants of the index writers, so the documents built here and the
// ones the tools write use one spelling.
constexpr const char *kOriginElement = kestrel::tools::compstream::kFadeElement;
constexpr const char *kOrigin0 = kestrel::tools::compstream::kFadeStart;
constexpr const char *kOrigin1 = kestrel::tools::compstream::kFadeEnd;
constexpr const char *kGlobals = kestrel::tools::compstream::kBaseList;
constexpr const char *kGlobal = kestrel::tools::compstream::kBase;
constexpr const char *kFirstId = kestrel::tools::compstream::kImage;
constexpr const char *kAnimRoot = kestrel::tools::animstream::kRootElement;

// Pins each name to the id it has to hash to. If one drifted, the documents below would carry
// elements or attributes under other ids, and the failures would look like missing data rather
// than a wrong name. CalcIString upper-cases before hashing, which is why plain "rtc" can stand
// for the RTC attribute.
TEST(XmlGameDataNames, StandInNamesCarryTheIds) {
  EXPECT_EQ(ZQ::CRC32::CalcIString(kStringRoot), Xml::StringTableHandler::kRootCrc);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kOriginElement), 0x91E285BCu);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kOrigin0), 0xFE6719BAu);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kOrigin1), 0xD9B95153u);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kGlobals), 0xF16CC850u);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kGlobal), 0x128A1FE2u);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kFirstId), 0x5B202232u);
  EXPECT_EQ(ZQ::CRC32::CalcIString("rtc"), 0xA17BABB6u);
  EXPECT_EQ(ZQ::CRC32::CalcIString(kAnimRoot), Xml::AnimStreamDataHandler::kRootCrc);
}

// Hands the whole document over as a single final piece, so a false result means that the document
// as a whole was refused.
bool Read(const std::string &xml) {
  return Xml::BufferReader(xml.data(), static_cast<uint32_t>(xml.size()), Xml::kParseModeFinal,
                           "test document");
}

// The handlers report refused data as printed text, not through the parse result, so tests of bad
// input need both: the text is returned and the result goes to parsed when that is given.
// GoogleTest allows one stdout capture at a time, so this must not be called inside another
// capture.
std::string Captured(const std::string &xml, bool *parsed = nullptr) {
  testing::internal::CaptureStdout();
  const bool ok = Read(xml);
  if (parsed != nullptr) *parsed = ok;
  return testing::internal::GetCapturedStdout();
}

// ---- String files
// ------------------------------------------------------------------

int g_language = 0;

class StringFileTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    // The lambda captures nothing and reads g_language when it is called, so a test switches
    // language by assigning the variable before it reads a document.
    g_services.currentLanguage = [] { return g_language; };
    g_language = 0;
    // The tables are static and outlive the fixture. They are emptied before and after each test
    // so that no string left by one test can satisfy a lookup in another.
    StringTable::RemoveAll(StringTable::kPlinthLevelTable);
    StringTable::RemoveAll(StringTable::kPlinthGlobalTable);
  }
  void TearDown() override {
    StringTable::RemoveAll(StringTable::kPlinthLevelTable);
    StringTable::RemoveAll(StringTable::kPlinthGlobalTable);
  }
  static std::string Document(const std::string &body) {
    return std::string("<") + kStringRoot + ">" + body + "</" + kStringRoot + ">";
  }
  // As a member it is constructed from g_services before SetUp replaces currentLanguage, and
  // destroyed after TearDown.
  kestrel::test::SavedHooks<kestrel::core::Services> hooks_{g_services};
};

// The element decides the table: LOCALSTRING fills the level table and GlobalString the global
// one, with element names matched in either case. Languages -1, 0 and 1 all take the ENGLISH text
// and 2 takes FRENCH. A language without a matching element stores nothing; there is no fall back
// to English.
TEST_F(StringFileTest, TakesTheCurrentLanguageIntoTheElementsTable) {
  const std::string doc = Document(
      "<LOCALSTRING NAME='Greeting'><ENGLISH VALUE='Hello'/><French "
      "VALUE='Bonjour'/>"
      "<NOTE VALUE='ignored'/></LOCALSTRING>"
      "<GlobalString NAME='Bye'><english VALUE='Goodbye'/><FRENCH "
      "VALUE='Au revoir'/>"
      "</GlobalString>"
      "<LOCALSTRING><ENGLISH VALUE='no name'/><FRENCH VALUE='sans "
      "nom'/></LOCALSTRING>");
  const uint32_t greeting = ZQ::CRC32::CalcString("Greeting");  // names are case-sensitive
  const uint32_t bye = ZQ::CRC32::CalcString("Bye");
  const struct {
    int language;
    const char *greeting;
    const char *bye;
  } cases[] = {
      {-1, "Hello", "Goodbye"},    {0, "Hello", "Goodbye"}, {1, "Hello", "Goodbye"},
      {2, "Bonjour", "Au revoir"}, {3, nullptr, nullptr},  // no GERMAN texts
      {11, nullptr, nullptr},                              // no such language
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    // Without this the French texts of the round for language 2 would still be found in the round
    // for language 3, which expects nothing.
    StringTable::RemoveAll(StringTable::kPlinthLevelTable);
    StringTable::RemoveAll(StringTable::kPlinthGlobalTable);
    g_language = c.language;
    ASSERT_TRUE(Read(doc));
    // Looks up each name in the other table first, since a string filed in both would pass the
    // lookups that follow.
    EXPECT_EQ(StringTable::Find(greeting, StringTable::kPlinthGlobalTable), nullptr);
    EXPECT_EQ(StringTable::Find(bye, StringTable::kPlinthLevelTable), nullptr);
    const char *local = StringTable::Find(greeting, StringTable::kPlinthLevelTable);
    const char *global = StringTable::Find(bye, StringTable::kPlinthGlobalTable);
    if (c.greeting == nullptr) {
      EXPECT_EQ(local, nullptr);
      EXPECT_EQ(global, nullptr);
    } else {
      EXPECT_STREQ(local, c.greeting);
      EXPECT_STREQ(global, c.bye);
    }
    // The nameless string's texts are dropped, not filed under the previous
    // name.
    EXPECT_EQ(StringTable::PoolUsed(StringTable::kPlinthLevelTable),
              c.greeting == nullptr ? 0u : std::strlen(c.greeting) + 1);
  }
}

TEST_F(StringFileTest, BackslashNBecomesANewLine) {
  ASSERT_TRUE(
      Read(Document("<LOCALSTRING NAME='t'><ENGLISH VALUE='A\\nB\\\\n\\'/></LOCALSTRING>")));
  EXPECT_STREQ(StringTable::Find(ZQ::CRC32::CalcString("t")), "A\nB\\\n\\");

  const struct {
    const char *source;
    size_t size;
    const char *expected;
  } cases[] = {
      {"A\\nB", 16, "A\nB"},  {"\\n\\n", 16, "\n\n"},
      {"abc\\n", 5, "abc\\"},  // cut to 4 characters first: the pair is gone
      {"abcdef", 4, "abc"},   {"\\", 16, "\\"},
  };
  for (const auto &c : cases) {
    char out[16];
    // The buffer is filled with a non-zero character so that the terminator has to come from the
    // copy itself. The size passed counts that terminator: "abcdef" with size 4 gives three
    // characters and the zero.
    std::memset(out, 'x', sizeof out);
    Xml::StringTableHandler::CopyWithNewLines(out, c.source, c.size);
    EXPECT_STREQ(out, c.expected) << c.source;
  }
}

// ---- Compartment streaming index
// ---------------------------------------------------

class StreamIndexTest : public testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  // The handlers keep static pointers to the record being filled. They are cleared because comp_
  // and banks_ end with the fixture, and a test that stops early could leave a pointer to a dead
  // object for the next document.
  void TearDown() override {
    comp_.Release();
    banks_.Release();
    Xml::CompStreamDataHandler::SetCurrentCompStreamData(nullptr);
    Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(nullptr);
  }
  CompStreamData comp_;
  AnimStream::BankFileNames banks_;
};

// Builds one row with both names, for global and cell elements alike. The values go in unescaped,
// so they must not contain an apostrophe or XML markup.
std::string Pair(const char *element, const std::string &first, const std::string &rtc) {
  return std::string("<") + element + " " + kFirstId + "='" + first + "' RTC='" + rtc + "'/>";
}

// Each row feeds two parallel lists: index 0 takes the id of the first name and index 1 the id of
// the RTC name, and the same position in both belongs to the same row.
TEST_F(StreamIndexTest, CompartmentIndexRowsAreParsed) {
  std::string doc = "<COMPSTREAMDATA>";
  doc += std::string("<") + kOriginElement + " " + kOrigin0 + "='-512.5' " + kOrigin1 + "='256'/>";
  doc += "<CELLINFO CELLSIZE='64' NUMX='8' NUMY='4'/>";
  doc += "<BoundingBox MINX='-1' MINY='-2' MAXX='3' MAXY='4.5'/>";
  // This element has to come before the pairs because it creates the global lists; pairs that
  // arrive earlier are refused, as the bounds test below shows.
  doc += std::string("<") + kGlobals + "/>";
  doc += Pair(kGlobal, "sky.str", "sky.rtc") + Pair(kGlobal, "Water.STR", "water.rtc");
  doc += "<CELLS COUNT='2'><CELL I='0' " + std::string(kFirstId) + "='c0.str' RTC='c0.rtc'/>";
  doc += "<CELL I='1' RTC='c1.rtc'/></CELLS>";  // first name missing: id 0 keeps
                                                // the pair
  doc += "</COMPSTREAMDATA>";

  // The record must be set before every document, because the end of the root element clears it
  // again.
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(&comp_);
  ASSERT_TRUE(Read(doc));
  EXPECT_EQ(Xml::CompStreamDataHandler::GetCurrentCompStreamData(),
            nullptr);  // root end
  EXPECT_FLOAT_EQ(comp_.origin[0], -512.5f);
  EXPECT_FLOAT_EQ(comp_.origin[1], 256.0f);
  EXPECT_FLOAT_EQ(comp_.cellSize, 64.0f);
  EXPECT_EQ(comp_.numX, 8);
  EXPECT_EQ(comp_.numY, 4);
  EXPECT_FLOAT_EQ(comp_.minX, -1.0f);
  EXPECT_FLOAT_EQ(comp_.minY, -2.0f);
  EXPECT_FLOAT_EQ(comp_.maxX, 3.0f);
  EXPECT_FLOAT_EQ(comp_.maxY, 4.5f);

  ASSERT_EQ(comp_.globalIds[0].Count(), 2);
  ASSERT_EQ(comp_.globalIds[1].Count(), 2);
  // The global lists get their fixed capacity although only 2 pairs follow, whereas the capacity
  // of the cell lists is the COUNT attribute.
  EXPECT_EQ(comp_.globalIds[0].Capacity(), CompStreamData::kGlobalIdCapacity);
  EXPECT_TRUE(comp_.globalIds[0].OwnsMemory());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(comp_.globalIds[0].Data()) % 16, 0u);
  EXPECT_EQ(comp_.globalIds[0].At(1),
            ZQ::CRC32::CalcIString("water.str"));  // case-insensitive
  EXPECT_EQ(comp_.globalIds[1].At(0), ZQ::CRC32::CalcIString("SKY.RTC"));
  ASSERT_EQ(comp_.cellIds[0].Count(), 2);
  EXPECT_EQ(comp_.cellIds[0].Capacity(), 2);
  EXPECT_EQ(comp_.cellIds[0].At(0), ZQ::CRC32::CalcIString("c0.str"));
  // The missing name is stored as 0 instead of being skipped. Skipping it would leave the first
  // list one entry short and break the match by position with "c1.rtc" in the second.
  EXPECT_EQ(comp_.cellIds[0].At(1), 0u);
  EXPECT_EQ(comp_.cellIds[1].At(1), ZQ::CRC32::CalcIString("c1.rtc"));

  // A second document replaces the lists it names and leaves the rest.
  Xml::CompStreamDataHandler::SetCurrentCompStreamData(&comp_);
  ASSERT_TRUE(Read("<COMPSTREAMDATA><CELLS COUNT='1'>" + Pair("CELL", "n.str", "n.rtc") +
                   "</CELLS></COMPSTREAMDATA>"));
  ASSERT_EQ(comp_.cellIds[1].Count(), 1);
  EXPECT_EQ(comp_.cellIds[1].At(0), ZQ::CRC32::CalcIString("n.rtc"));
  EXPECT_EQ(comp_.globalIds[0].Count(), 2);

  // No record set: the document changes nothing and says so.
  const std::string printed = Captured("<COMPSTREAMDATA><CELLINFO NUMX='99'/></COMPSTREAMDATA>");
  EXPECT_NE(printed.find("no index record set"), std::string::npos) << printed;
  // The end of the second document cleared the record, so NUMX 99 had nowhere to go and the 8 from
  // the first document stays.
  EXPECT_EQ(comp_.numX, 8);
}

// Every case ends with the same 21 global pairs and 3 cells; only the element that creates a list
// differs. What does not fit is dropped with a message and the parse still succeeds, so 21 pairs
// leave 20, 3 cells under COUNT 2 leave 2, and a list that was never created or was refused stays
// at 0.
TEST_F(StreamIndexTest, CompartmentListsAreBounded) {
  const struct {
    const char *name;
    std::string body;
    int globals;
    int cells;
    const char *message;  // null: nothing reported
  } cases[] = {
      {"21 global pairs", std::string("<") + kGlobals + "/>", 20, 0, "more global ids than the 20"},
      {"3 cells for COUNT 2", "<CELLS COUNT='2'/>", 0, 2, "more cell ids than the 2"},
      {"pairs before the lists exist", "", 0, 0, "more global ids than the 0"},
      {"negative COUNT", "<CELLS COUNT='-5'/>", 0, 0, "cell COUNT -5 is below 0; refused, the level has no detail cells"},
      {"huge COUNT", "<CELLS COUNT='2147483647'/>", 0, 0, "cell COUNT 2147483647 is more than can be held"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the lists of the previous case; otherwise the case without any list element would
    // still find room for its pairs.
    comp_.Release();
    std::string doc = "<COMPSTREAMDATA>" + c.body;
    for (int i = 0; i < 21; ++i) doc += Pair(kGlobal, "g" + std::to_string(i), "r");
    for (int i = 0; i < 3; ++i) doc += Pair("CELL", "c" + std::to_string(i), "r");
    doc += "</COMPSTREAMDATA>";
    Xml::CompStreamDataHandler::SetCurrentCompStreamData(&comp_);
    bool parsed = false;
    const std::string printed = Captured(doc, &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    // Both lists are checked because a refused row must be left out of each of them, or their
    // positions would no longer match.
    for (int list = 0; list < 2; ++list) {
      EXPECT_EQ(comp_.globalIds[list].Count(), c.globals);
      EXPECT_EQ(comp_.cellIds[list].Count(), c.cells);
    }
    if (c.globals == 20) {
      // Entry 19 is the twentieth pair, so it is the surplus "g20" that was dropped and not an
      // earlier pair that was overwritten.
      EXPECT_EQ(comp_.globalIds[0].At(19), ZQ::CRC32::CalcIString("g19"));
    }
  }
}

// ---- Animation bank name index
// ------------------------------------------------------

std::string BankDocument(const std::string &banks) {
  return std::string("<") + kAnimRoot + ">" + banks + "</" + kAnimRoot + ">";
}

// Takes the writer's output straight into the reader. The names are given as 2 then 1 to show that
// entries keep the order of the document and are not sorted by bank number.
TEST_F(StreamIndexTest, TheWritersBankIndexReadsBackInOrder) {
  Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(&banks_);
  bool parsed = false;
  const std::string printed = Captured(kestrel::tools::WriteAnimStreamData({"anim2.bnk", "anim1.bnk"}), &parsed);
  EXPECT_TRUE(parsed) << printed;
  ASSERT_EQ(banks_.banks.Count(), 2) << printed;
  EXPECT_EQ(banks_.banks.At(0).bank, 2);
  EXPECT_EQ(banks_.banks.At(0).nameCrc, ZQ::CRC32::CalcIString("anim2.bnk"));
  EXPECT_EQ(banks_.banks.At(1).bank, 1);
}

// Of the seven elements three become entries: 12, 7 and -2. A BANK without a NAME and an element
// of another name add nothing, and the two names without a usable number are reported and left
// out.
TEST_F(StreamIndexTest, BankNamesGiveNumberAndCrc) {
  const std::string doc = BankDocument(
      "<BANK NAME='data\\banks\\anim12.bnk'/><Bank "
      "NAME='ANIM3.bnk'/><BANK NAME='anim7.bnk'/>"
      "<BANK/><OTHER NAME='anim9.bnk'/><BANK "
      "NAME='anim-2.bnk'/><BANK NAME='animx.bnk'/>");
  AnimStream::BankFileNames::Entry stale{1, 1};
  // A list of capacity 3 with one old entry is put in place first. If the root element reused it,
  // bank 1 would still be at position 0 and the capacity would not have changed.
  banks_.banks.Create(3);
  banks_.banks.Append(stale);
  Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(&banks_);
  bool parsed = false;
  const std::string printed = Captured(doc, &parsed);
  EXPECT_TRUE(parsed);
  EXPECT_EQ(Xml::AnimStreamDataHandler::GetCurrentAnimStreamData(), nullptr);
  // The root makes a fresh list; "ANIM3" has no lower-case "anim" and "animx"
  // no number.
  EXPECT_NE(printed.find("\"ANIM3.bnk\" has no"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"animx.bnk\" has no"), std::string::npos) << printed;
  ASSERT_EQ(banks_.banks.Count(), 3) << printed;
  EXPECT_EQ(banks_.banks.Capacity(), AnimStream::BankFileNames::kCapacity);
  EXPECT_EQ(banks_.banks.At(0).bank, 12);
  // The id covers the whole NAME with its directories, in any letter case, while the number comes
  // from the "anim" part alone.
  EXPECT_EQ(banks_.banks.At(0).nameCrc, ZQ::CRC32::CalcIString("DATA\\BANKS\\ANIM12.BNK"));
  EXPECT_EQ(banks_.banks.At(1).bank, 7);
  EXPECT_EQ(banks_.banks.At(2).bank, -2);

  std::string many;
  // Makes banks 0 to 21, two more than fit; the first 20 are kept, so the last entry is bank 19.
  for (int i = 0; i < 22; ++i) many += "<BANK NAME='anim" + std::to_string(i) + ".bnk'/>";
  Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(&banks_);
  const std::string full = Captured(BankDocument(many));
  EXPECT_NE(full.find("more than 20 banks"), std::string::npos) << full;
  ASSERT_EQ(banks_.banks.Count(), 20);
  EXPECT_EQ(banks_.banks.At(19).bank, 19);
}

// Parsing starts at the first lower-case "anim" and reads a decimal number right after it. Leading
// spaces are skipped, a number too large ends at INT32_MAX, and what follows the number is not
// checked, so "anim12.bin" passes. "anims/anim3.bnk" fails because an "s" follows the first "anim"
// and no later one is tried.
TEST(AnimBankNumber, FollowsAnimPercentDDotBnk) {
  const struct {
    const char *name;
    bool found;
    int32_t bank;
  } cases[] = {
      {"anim12.bnk", true, 12}, {"x/anim0.bnk", true, 0},
      {"anim 5.bnk", true, 5},  {"anim99999999999.bnk", true, INT32_MAX},
      {"anim12.bin", true, 12}, {"anim.bnk", false, 0},
      {"bank12.bnk", false, 0}, {"anims/anim3.bnk", false, 0},  // the first "anim" counts
      {"anim", false, 0},
  };
  for (const auto &c : cases) {
    // No case expects -7, so a successful call that left the output unwritten would be noticed.
    // After a failed call the value is not compared.
    int32_t bank = -7;
    EXPECT_EQ(Xml::AnimStreamDataHandler::ParseBankNumber(c.name, bank), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(bank, c.bank) << c.name;
    }
  }
}

}  // namespace
