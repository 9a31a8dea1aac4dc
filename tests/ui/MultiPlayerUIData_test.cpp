// The multiplayer menus' data file: the writer's file read back by the game's reader
// fills the five tables in file order; a damaged file (counts past the tables, entries
// before their container, a level before any type or past sixteen, long names) is
// refused piece by piece with a message naming the file, and never written past a
// table; the writer refuses what the reader would.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/XmlReader.h"
#include "tools/writers/MultiPlayerUIWriter.h"
#include "ui/CMPUIHandler.h"
#include "ui/MultiPlayerUIHandler.h"

namespace mp_ui_data_test {
namespace {

// Reads the document as the handler's start does; what the reader printed.
std::string Read(const std::string& xml) {
  // The tables are reached through static calls and outlive a single read, so each read clears
  // them first; a test that reads several documents in a row could otherwise see an earlier one's
  // entries.
  CMPUIHandler::Cleanup();
  // The parse call below is handed no handler, so this instance has to exist before it runs.
  // Releasing it afterwards leaves the tables readable, which the tests rely on.
  Xml::MultiPlayerUIHandler::GetInstance();
  testing::internal::CaptureStdout();
  // The parse is expected to succeed for damaged documents too: a refused entry shows in the
  // printed text, so callers check that text.
  EXPECT_TRUE(Xml::BufferReader(xml.data(), static_cast<uint32_t>(xml.size()), Xml::kParseModeFinal, "mp_fe.xml"));
  // Released while the capture is still on, so anything printed on release also lands in the
  // returned text.
  Xml::MultiPlayerUIHandler::ReleaseInstance();
  return testing::internal::GetCapturedStdout();
}

std::string Written(const std::string& source) {
  std::string xml, error;
  // A refusal by the writer fails the test with its message but does not stop it; the caller still
  // gets whatever xml holds.
  EXPECT_TRUE(kestrel::tools::WriteMultiPlayerUIXml(source, xml, error)) << error;
  return xml;
}

class MultiPlayerUIData : public testing::Test {
 protected:
  void TearDown() override { CMPUIHandler::Cleanup(); }
};

TEST_F(MultiPlayerUIData, TheWrittenFileFillsEveryTableInFileOrder) {
  // Bars separate the fields. A cycle line holds name, text and short text; a type line holds
  // name, text, objective and a blank-separated list of levels. An empty result means the reader
  // refused nothing.
  EXPECT_EQ(Read(Written(R"(
    tow                   Front | Three rounds | Fr
    tow                   Second | Another | Sec
    axisallies-cycle      Hill | Hold it | H
    lightencounters-cycle Skirmish | Kill | S
    axisallies-type       Custom | Bombs | 4 | 2_1 2_2 3_1
    lightencounters-type  Duel | One on one | 1 | 2_1
  )")), "");
  ASSERT_EQ(CMPUIHandler::GetTOWCyclesCount(), 2u);
  EXPECT_STREQ(CMPUIHandler::GetTOWCyclesData()[0].name, "Front");
  EXPECT_STREQ(CMPUIHandler::GetTOWCyclesData()[1].name, "Second");
  EXPECT_STREQ(CMPUIHandler::GetTOWCyclesData()[1].shortText, "Sec");
  ASSERT_EQ(CMPUIHandler::GetAxisAlliesCyclesCount(), 1u);
  EXPECT_STREQ(CMPUIHandler::GetAxisAlliesCyclesData()[0].text, "Hold it");
  ASSERT_EQ(CMPUIHandler::GetLightEncountersCyclesCount(), 1u);
  EXPECT_STREQ(CMPUIHandler::GetLightEncountersCyclesData()[0].name, "Skirmish");
  ASSERT_EQ(CMPUIHandler::GetCustomAxisAlliesCount(), 1u);
  const CMPUIHandler::UICustomObjectiveType& custom = CMPUIHandler::GetCustomAxisAlliesData()[0];
  EXPECT_STREQ(custom.name, "Custom");
  EXPECT_EQ(custom.objective, 4u);
  EXPECT_STREQ(custom.levels[0], "2_1");
  EXPECT_STREQ(custom.levels[2], "3_1");
  // The three listed levels fill slots 0 to 2, so the slots from 3 up must read as empty strings.
  for (int level = 3; level < CMPUIHandler::kCustomLevels; ++level) EXPECT_STREQ(custom.levels[level], "") << level;
  ASSERT_EQ(CMPUIHandler::GetCustomLightEncountersCount(), 1u);
  EXPECT_STREQ(CMPUIHandler::GetCustomLightEncountersData()[0].levels[0], "2_1");
}

TEST_F(MultiPlayerUIData, ALevelExtendsItsFamilysLastTypeAndEmptyContainersGiveZeroRecords) {
  const std::string xml = Written("axisallies-type A | a | 2 |\nlightencounters-type L | l | 1 |\n");
  // An Axis/Allies level after the light-encounters type still extends the Axis/Allies one.
  std::string moved = xml;
  // Inserting before the closing tag puts the level after both types, and adds a container that
  // counts two cycles but lists none.
  moved.insert(moved.find("</MultiPlayerUI>"), "<AxisAlliesLevel value=\"2_2\"/><AxisAllies count=\"2\"/>");
  EXPECT_EQ(Read(moved), "");
  EXPECT_STREQ(CMPUIHandler::GetCustomAxisAlliesData()[0].levels[0], "2_2");
  // Still empty, so the level was matched by its family and not by whichever type came last in the
  // document.
  EXPECT_STREQ(CMPUIHandler::GetCustomLightEncountersData()[0].levels[0], "");
  ASSERT_EQ(CMPUIHandler::GetAxisAlliesCyclesCount(), 2u) << "the count is the container's";
  EXPECT_STREQ(CMPUIHandler::GetAxisAlliesCyclesData()[1].name, "");
}

TEST_F(MultiPlayerUIData, DamagedEntriesAreRefusedByNameAndNeverWrittenPastATable) {
  const struct {
    const char* what;
    const char* body;
    const char* said;
  } cases[] = {
      {"a count past the tables", "<AxisAllies count=\"100000\"/><AxisAlliesCycle description=\"x\"/>",
       "counts more entries"},
      {"more entries than counted", "<AxisAllies count=\"1\"/><AxisAlliesCycle description=\"a\"/>"
                                    "<AxisAlliesCycle description=\"b\"/>",
       "past its container's count"},
      {"an entry before its container", "<AxisAlliesCycle description=\"a\"/>", "past its container's count"},
      {"a level before any type", "<AxisAlliesLevel value=\"2_1\"/>", "before any custom type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string said = Read(std::string("<MultiPlayerUI>") + c.body + "</MultiPlayerUI>");
    EXPECT_NE(said.find("mp_fe.xml"), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  // A long level name, then seventeen levels: the sixteenth is the last kept.
  std::string levels = "<AxisAlliesLevel value=\"2_1_long\"/>";
  // The long name takes no slot, so names 0 to 15 fill slots 0 to 15, and 16, the seventeenth good
  // name, is the one refused.
  for (int i = 0; i < 17; ++i) levels += "<AxisAlliesLevel value=\"" + std::to_string(i) + "\"/>";
  const std::string type = Written("axisallies-type A | a | 2 |\n");
  std::string xml = type;
  xml.insert(xml.find("</MultiPlayerUI>"), "<AxisAllies count=\"1\"/>");
  // The levels go in just before the custom container closes, after the written type, so they have
  // a type to extend.
  xml.insert(xml.find("</CUSTOM"), levels);
  const std::string said = Read(xml);
  EXPECT_NE(said.find("longer than four"), std::string::npos) << said;
  EXPECT_NE(said.find("one level more"), std::string::npos) << said;
  EXPECT_STREQ(CMPUIHandler::GetCustomAxisAlliesData()[0].levels[0], "0");
  EXPECT_STREQ(CMPUIHandler::GetCustomAxisAlliesData()[0].levels[15], "15");
  // Texts longer than their fields are cut.
  const std::string longName(100, 'n');
  Read("<MultiPlayerUI><AxisAllies count=\"1\"/><AxisAlliesCycle description=\"" + longName + "\"/></MultiPlayerUI>");
  // Of the 100 characters 63 are kept, followed by the terminating null.
  EXPECT_EQ(std::strlen(CMPUIHandler::GetAxisAlliesCyclesData()[0].name), 63u);
}

TEST(MultiPlayerUIWriter, RefusesWhatTheReaderWouldWithTheLine) {
  const struct {
    const char* source;
    const char* said;
  } cases[] = {
      {"tow a | b\n", "line 1"},
      {"\nsomething a | b | c\n", "line 2: unknown entry kind"},
      {"axisallies-type a | b | 16 | 2_1\n", "variation"},
      {"axisallies-type a | b | 1 | 2_1_2\n", "longer than 4"},
      {"axisallies-type a | b | 1 | 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", "more than 16 levels"},
      {"tow a | b | 0123456789012345678901234567890123\n", "short text"},
  };
  for (const auto& c : cases) {
    std::string xml, error;
    EXPECT_FALSE(kestrel::tools::WriteMultiPlayerUIXml(c.source, xml, error)) << c.source;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mp_ui_data_test
