// The XML data layer: element ids, routing through the root element table, the
// nesting limit, attribute queries and refused documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MemoryLibrary.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/XmlDataHandler.h"
#include "core/XmlParser.h"
#include "core/XmlReader.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::core::g_services;
using ZQ::CRC32;

// ---- a reader that logs what reaches it, installed in the hooks of the root table ----

std::vector<std::string> g_log;
// Upper-cased element names the installed readers report handled (besides their own
// root element, whose start result does not count).
std::vector<std::string> g_handled;

bool Handles(uint32_t elementCrc) {
  for (const std::string& name : g_handled)
    if (CRC32::CalcIString(name.c_str()) == elementCrc) return true;
  return false;
}

template <char Tag>
bool LogStart(const Xml::Parser&, uint32_t elementCrc, const char* elementName, const char**) {
  g_log.push_back(std::string(1, Tag) + "+" + elementName);
  return Handles(elementCrc);
}

template <char Tag>
bool LogEnd(const Xml::Parser&, uint32_t, const char* elementName) {
  g_log.push_back(std::string(1, Tag) + "-" + elementName);
  return true;
}

class XmlReaders : public testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_handled.clear();
    g_services.xmlHudHandler = {LogStart<'H'>, LogEnd<'H'>};
    g_services.xmlVehicleHandler = {LogStart<'V'>, LogEnd<'V'>};
  }

  static bool Read(const std::string& text, const char* name = "test.xml") {
    return Xml::BufferReader(text.data(), static_cast<uint32_t>(text.size()), Xml::kParseModeFinal,
                             name);
  }

 private:
  kestrel::test::SavedHooks<kestrel::core::Services> hooks_{g_services};
};

// ---- a handler that logs element ids as the parser computes them ----

class IdLog : public Xml::Handler {
 public:
  bool ElementStart(const Xml::Parser&, uint32_t elementCrc, const char*,
                    const char** attributes) override {
    ids.push_back(elementCrc);
    // Names and values live in expat's memory, which comes from the game's allocator.
    for (const char** text = attributes; *text != nullptr; ++text)
      arenaMemory = arenaMemory && kestrel::IsConsoleAddressable(*text);
    return true;
  }
  bool ElementEnd(const Xml::Parser&, uint32_t elementCrc, const char*) override {
    ends.push_back(elementCrc);
    return true;
  }
  std::vector<uint32_t> ids;
  std::vector<uint32_t> ends;
  bool arenaMemory = true;
};

bool ParseWith(Xml::Parser& parser, const std::string& text,
               Xml::ParseMode mode = Xml::kParseModeFinal) {
  return parser.Parse(text.data(), static_cast<uint32_t>(text.size()), mode);
}

}  // namespace

TEST(Xml, ElementIdsAreCrcOfUpperCasedNames) {
  struct Case {
    const char* written;
    uint32_t id;
  };
  const Case cases[] = {
      {"level", 1841172131u},          {"Game", 0x15BEDC38u},     {"VALUE", 0xEA239A84u},
      {"game_version", 0x469A87AAu},   {"hud", 0x37B529F2u},      {"Vehicle", 0x24C51A9Cu},
      {"CompStreamData", 0x020483E7u}, {"mapcycle", 0xB8B89A51u}, {"MultiPlayerUI", 0x63251841u},
  };
  std::string document = "<doc a='1'>";
  for (const Case& c : cases) document += std::string("<") + c.written + " a='1'/>";
  document += "</doc>";

  Xml::Parser parser;
  IdLog log;
  parser.SetHandler(&log);
  ASSERT_TRUE(ParseWith(parser, document));
  ASSERT_EQ(log.ids.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(log.ids[i + 1], cases[i].id) << cases[i].written;
    EXPECT_EQ(log.ends[i], cases[i].id) << cases[i].written;
  }
  // expat's memory (where the names and values it hands out live) is the game's.
  EXPECT_TRUE(log.arenaMemory);

  // The root table's named rows carry the same ids.
  for (const Case& c : cases) {
    if (c.id == 0xEA239A84u) continue;  // VALUE is an attribute, not a root element
    bool found = false;
    for (const Xml::CallbackRow* row = g_XmlGameCallbacks; row->elementCrc != 0; ++row)
      found = found || row->elementCrc == c.id;
    EXPECT_TRUE(found) << c.written;
  }
}

TEST_F(XmlReaders, ElementsRouteToTheirRootReaderAndUnknownOnesAreSkipped) {
  g_handled = {"SPRITE", "TEXT", "WHEEL"};
  const std::string document =
      "<Hud>"
      "  <Sprite/>"
      "  <Unknown><Inner/><Vehicle><Wheel/></Vehicle><Inner/></Unknown>"
      "  <Text/>"
      "</Hud>";
  ASSERT_TRUE(Read(document));
  const std::vector<std::string> expected = {
      "H+Hud",     "H+Sprite", "H-Sprite", "H+Unknown",  // not handled: nothing current inside
      "V+Vehicle", "V+Wheel",  "V-Wheel",  "V-Vehicle",  // a root element inside it is read
      "H+Text",    "H-Text",   "H-Hud",                  // the HUD reader is current again
  };
  EXPECT_EQ(g_log, expected);
}

TEST_F(XmlReaders, RootElementsWithoutAReaderAreSkippedWhole) {
  g_handled = {"SPRITE", "LEVEL"};
  // The MAPCYCLE and MULTIPLAYERUI hooks are empty: both are skipped, but a HUD inside
  // them still reaches the HUD reader.
  ASSERT_EQ(g_services.xmlMapCycleHandler.start, nullptr);
  ASSERT_EQ(g_services.xmlMultiPlayerUIHandler.start, nullptr);
  ASSERT_TRUE(Read("<MapCycle><Sprite/><MultiPlayerUI><Sprite/><HUD><Sprite/></HUD>"
                   "</MultiPlayerUI></MapCycle>"));
  const std::vector<std::string> expected = {"H+HUD", "H+Sprite", "H-Sprite", "H-HUD"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(Xml::DataHandler::FindCallback(0xB8B89A51u), nullptr);
  EXPECT_EQ(Xml::DataHandler::FindCallback(0x63251841u), nullptr);
  ASSERT_NE(Xml::DataHandler::FindCallback(0x37B529F2u), nullptr);
  EXPECT_EQ(Xml::DataHandler::FindCallback(0x37B529F2u)->handler, &g_services.xmlHudHandler);
}

TEST_F(XmlReaders, NestingBeyondElevenLevelsIsSkippedAndReported) {
  g_handled = {"E", "F"};
  // HUD is level 1; E elements open levels 2 to 13. Levels 12 and 13 are skipped;
  // the sibling F after them (level 11) is delivered again.
  std::string document = "<HUD>";
  for (int level = 2; level <= 13; ++level) document += "<E>";
  for (int level = 13; level >= 11; --level) document += "</E>";
  document += "<F/>";
  for (int level = 10; level >= 2; --level) document += "</E>";
  document += "</HUD>";

  testing::internal::CaptureStdout();
  EXPECT_TRUE(Read(document, "deep.xml"));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("deep.xml"), std::string::npos) << printed;
  EXPECT_NE(printed.find("deeper than 11 levels"), std::string::npos) << printed;

  int starts = 0;
  int ends = 0;
  for (const std::string& entry : g_log) (entry[1] == '+' ? starts : ends) += 1;
  EXPECT_EQ(starts, 1 + 10 + 1);  // HUD, E at levels 2-11, F
  EXPECT_EQ(ends, starts);
  EXPECT_EQ(g_log.back(), "H-HUD");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "H+F"), g_log.end());
}

TEST(Xml, DataHandlerBalancesItsDepth) {
  // Driven directly: an end with nothing open does nothing.
  Xml::Parser parser;
  Xml::DataHandler handler(parser);
  EXPECT_FALSE(handler.ElementEnd(parser, 1, "X"));
  EXPECT_EQ(handler.GetDepth(), 0);
  handler.ElementStart(parser, 1, "X", nullptr);
  EXPECT_EQ(handler.GetDepth(), 1);
  handler.ElementEnd(parser, 1, "X");
  EXPECT_EQ(handler.GetDepth(), 0);
}

TEST(Xml, AttributeQueriesReadValuesAndLeaveDefaultsWhenMissing) {
  const char* attributes[] = {
      "Value", "42",   "Negative", "-7",   "Huge", "99999999999", "Minus", "-1",    "Scale",
      " 2.5m", "Flag", "1",        "Word", "true", "Name",        "Abc",   nullptr, nullptr,
  };
  const auto id = [](const char* name) { return CRC32::CalcIString(name); };

  struct IntCase {
    const char* name;
    bool found;
    int32_t value;
  };
  for (const IntCase& c : {IntCase{"VALUE", true, 42}, IntCase{"negative", true, -7},
                           IntCase{"HUGE", true, INT32_MAX}, IntCase{"Missing", false, 5}}) {
    int32_t value = 5;
    EXPECT_EQ(Xml::Parser::AttQueryInt32(attributes, id(c.name), value), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  uint32_t word = 9;
  EXPECT_TRUE(Xml::Parser::AttQueryUint32(attributes, id("minus"), word));
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_TRUE(Xml::Parser::AttQueryUint32(attributes, id("huge"), word));
  EXPECT_EQ(word, UINT32_MAX);
  word = 9;
  EXPECT_FALSE(Xml::Parser::AttQueryUint32(attributes, id("missing"), word));
  EXPECT_EQ(word, 9u);

  float scale = -1.0f;
  EXPECT_TRUE(Xml::Parser::AttQueryFloat32(attributes, id("SCALE"), scale));
  EXPECT_EQ(scale, 2.5f);
  scale = -1.0f;
  EXPECT_FALSE(Xml::Parser::AttQueryFloat32(attributes, id("missing"), scale));
  EXPECT_EQ(scale, -1.0f);

  bool flag = false;
  EXPECT_TRUE(Xml::Parser::AttQueryBool(attributes, id("FLAG"), flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(Xml::Parser::AttQueryBool(attributes, id("WORD"), flag));
  EXPECT_FALSE(flag);  // "true" does not read as a nonzero integer
  flag = true;
  EXPECT_FALSE(Xml::Parser::AttQueryBool(attributes, id("missing"), flag));
  EXPECT_TRUE(flag);

  const char* text = "default";
  EXPECT_TRUE(Xml::Parser::AttQueryString(attributes, "nAmE", text));
  EXPECT_STREQ(text, "Abc");
  text = "default";
  EXPECT_TRUE(Xml::Parser::AttQueryString(attributes, id("NAME"), text));
  EXPECT_STREQ(text, "Abc");
  text = "default";
  EXPECT_FALSE(Xml::Parser::AttQueryString(attributes, "Nam", text));
  EXPECT_STREQ(text, "default");

  uint32_t crc = 0;
  EXPECT_TRUE(Xml::Parser::AttQueryCrc32CaseIns(attributes, id("name"), crc));
  EXPECT_EQ(crc, CRC32::CalcString("ABC"));
  EXPECT_TRUE(Xml::Parser::AttQueryCrc32CaseIns(attributes, "NAME", crc));
  EXPECT_EQ(crc, CRC32::CalcString("ABC"));
  EXPECT_TRUE(Xml::Parser::AttQueryCrc32CaseSen(attributes, id("name"), crc));
  EXPECT_EQ(crc, CRC32::CalcString("Abc"));
  crc = 3;
  EXPECT_FALSE(Xml::Parser::AttQueryCrc32CaseSen(attributes, id("missing"), crc));
  EXPECT_FALSE(Xml::Parser::AttQueryCrc32CaseIns(attributes, "missing", crc));
  EXPECT_EQ(crc, 3u);
  int32_t value = 5;
  EXPECT_FALSE(Xml::Parser::AttQueryInt32(nullptr, id("value"), value));  // no attribute list
  EXPECT_EQ(value, 5);
}

TEST_F(XmlReaders, MalformedOrTruncatedDocumentsAreRefusedWithNameErrorAndLine) {
  struct Case {
    const char* text;
    const char* error;
    int line;
  };
  const Case cases[] = {
      {"<HUD><Sprite></HUD>", "mismatched tag", 1},
      {"<HUD>\n<Sprite a='1'/>\n<Sprite", "unclosed token", 3},
      {"<HUD>\n<Sprite a='1'/>\n", "no element found", 3},
      {"<HUD a=>", "not well-formed (invalid token)", 1},
      {"", "no element found", 1},
      {"<HUD/><HUD/>", "junk after document element", 1},
  };
  g_handled = {"SPRITE"};
  for (const Case& c : cases) {
    g_log.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Read(c.text, "data/broken.xml")) << c.text;
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string expected =
        std::string("data/broken.xml: ") + c.error + " at line " + std::to_string(c.line);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  }
  // What the readers were given before the error stays given.
  const std::vector<std::string> expected = {"H+HUD", "H-HUD"};
  EXPECT_EQ(g_log, expected);
}

TEST(Xml, EachDocumentStartsWithAFreshParser) {
  Xml::Parser parser;
  IdLog log;
  parser.SetHandler(&log);
  // A second document after a finished one is not "junk after the document element".
  EXPECT_TRUE(ParseWith(parser, "<a x='1'/>"));
  EXPECT_TRUE(ParseWith(parser, "<b x='1'/>"));
  // A failed document leaves the parser ready for the next one.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ParseWith(parser, "<c x='1'>"));
  testing::internal::GetCapturedStdout();
  // A document in pieces: only the last is final.
  EXPECT_TRUE(ParseWith(parser, "<d x='1'><e x=", Xml::kParseModePartial));
  EXPECT_TRUE(ParseWith(parser, "'2'/></d>", Xml::kParseModeFinal));
  const std::vector<uint32_t> expected = {CRC32::CalcIString("A"), CRC32::CalcIString("B"),
                                          CRC32::CalcIString("C"), CRC32::CalcIString("D"),
                                          CRC32::CalcIString("E")};
  EXPECT_EQ(log.ids, expected);
  EXPECT_EQ(parser.GetCurrentLineNumber(), 0u);  // between documents
}

TEST_F(XmlReaders, FileReaderParsesFilesAndNamesTheOnesItCannotUse) {
  kestrel::test::TestDisc disc;
  disc.Write("data/hud.xml", "<HUD>\n  <Sprite Name='crosshair'/>\n</HUD>\n");
  disc.Write("data/broken.xml", "<HUD>\n  <Sprite Name='cross");
  disc.Write("data/empty.xml", "");
  g_handled = {"SPRITE"};

  EXPECT_TRUE(Xml::FileReader("DATA\\Hud.xml"));
  const std::vector<std::string> expected = {"H+HUD", "H+Sprite", "H-Sprite", "H-HUD"};
  EXPECT_EQ(g_log, expected);

  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"data/missing.xml", "Xml::Parser::Parse: Couldn't open data/missing.xml for parsing"},
      {"data/broken.xml", "Xml::Parser::Parse: data/broken.xml: unclosed token at line 2"},
      {"data/empty.xml", "couldn't load data/empty.xml for parsing (empty or unreadable)"},
      {"data/hud.xml", "couldn't load data/hud.xml for parsing (empty or unreadable)"},
  };
  for (const Case& c : cases) {
    if (std::strcmp(c.path, "data/hud.xml") == 0) DVDFailNextReadsForTest(1);  // a failed read
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Xml::FileReader(c.path)) << c.path;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
  }
}

TEST_F(XmlReaders, ExpatMemoryComesFromTheGameAllocatorAndGoesBack) {
  // Every block expat takes is given back: the heaps' free bytes and the small
  // pools' use are the same after a document (parsed or refused) as before.
  const auto snapshot = [] {
    std::vector<int64_t> state;
    for (int id = 0; id < kMemClassCount; ++id) state.push_back(MEM_totalunused(id));
    for (const MemPool& pool : g_smallPool) state.push_back(pool.UsedCount());
    return state;
  };
  std::string document = "<HUD>";
  for (int i = 0; i < 500; ++i) document += "<Sprite Name='s" + std::to_string(i) + "'/>";
  document += "</HUD>";
  Read(document);  // warms up anything the platform allocates once
  const std::vector<int64_t> before = snapshot();
  EXPECT_TRUE(Read(document));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Read(document.substr(0, document.size() / 2)));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(snapshot(), before);
}
