/*
 * Checks how CConfigFile splits INI-style text into sections and answers typed queries on them.
 * Most tests build a config from memory through FromText, make a section current with SetSection,
 * then query it, because lookups see only the text of the current section. The last two tests also
 * construct configs from a path, so the TestDisc has to exist, with its files written, before the
 * config that reads them. CopyStringData is static and is tested without any config.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/CConfigFile.h"
#include "tests/core/FileSystemTestSupport.h"

namespace {

// Passes the length explicitly, so the text ends at size() and not at a terminator.
CConfigFile FromText(const std::string& text) {
  return CConfigFile("test.cfg", text.data(), static_cast<int32_t>(text.size()));
}

// The order of lines matters here: MaxPlayers must precede Players, the NoEquals line without "="
// must precede the one with it, and Follow must come right after Empty. The first section uses
// CRLF line ends and the second plain LF, so both are parsed.
const char kGameCfg[] =
    "; lines before the first section belong to none\r\n"
    "Orphan=1\r\n"
    "[Game Setup]\r\n"
    "MaxPlayers=4\r\n"
    "Players=2\r\n"
    "FlagSpaced = TRUE\r\n"
    "FlagOne=1\r\n"
    "FlagWord=Trueish\r\n"
    "FlagShort=tru\r\n"
    "Negative=-12abc\r\n"
    "Plus=+7\r\n"
    "Letters=abc\r\n"
    "Huge=99999999999\r\n"
    "Tiny=-99999999999\r\n"
    "Padded=\t  42  \r\n"
    "NoEquals value\r\n"
    "NoEquals=5\r\n"
    "Empty=\r\n"
    "Follow=9\r\n"
    "[Other]\n"
    "OnlyHere=7\n";

}  // namespace

TEST(ConfigFile, SectionNamesCompareWithoutCase) {
  CConfigFile config = FromText(kGameCfg);
  ASSERT_EQ(config.GetSectionCount(), 2);
  EXPECT_STREQ(config.GetSectionName(0), "Game Setup");
  EXPECT_TRUE(config.SetSection("game setup"));
  EXPECT_EQ(config.GetInt("Follow", -1), 9);
  EXPECT_TRUE(config.SetSection("OTHER"));
  EXPECT_EQ(config.GetInt("OnlyHere", -1), 7);

  // An unknown name leaves no section current: every query gives its default.
  EXPECT_FALSE(config.SetSection("Game"));
  // OTHER was current and holds OnlyHere=7, so -1 shows that a failed SetSection drops the earlier
  // section. "Game" is also a prefix of "Game Setup": section names must match whole, unlike keys.
  EXPECT_EQ(config.GetInt("OnlyHere", -1), -1);
  EXPECT_TRUE(config.GetBool("OnlyHere", true));
}

TEST(ConfigFile, KeysAreFirstSubstringMatchesWithinTheCurrentSection) {
  CConfigFile config = FromText(kGameCfg);
  ASSERT_TRUE(config.SetSection("Game Setup"));
  // The default of -1 tells a key without a usable line from one whose value has no digits: Absent
  // gives -1, while Letters and Empty give 0.
  struct Case {
    const char* key;
    int expected;
  } cases[] = {
      {"Players", 4},                     // a substring of MaxPlayers, which comes first
      {"Negative", -12},                  // digits up to the first other character
      {"Plus", 7},       {"Letters", 0},  // no digits
      {"Huge", INT_MAX},                  // saturated
      {"Tiny", INT_MIN}, {"Padded", 42},  // blanks after "=" skipped
      {"NoEquals", -1},                   // the first line with the key has no "="
      {"Empty", 0},                       // the value does not reach into the next line
      {"OnlyHere", -1},                   // another section
      {"Orphan", -1},                     // text before the first section
      {"Absent", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(config.GetInt(c.key, -1), c.expected) << c.key;
}

TEST(ConfigFile, BoolTestsForATruePrefixInAnyCase) {
  CConfigFile config = FromText(kGameCfg);
  ASSERT_TRUE(config.SetSection("Game Setup"));
  // For keys that are present, the default is the opposite of the expected result, so falling back
  // to it would fail. Absent runs with both defaults to show that each is passed through.
  struct Case {
    const char* key;
    bool defaultValue;
    bool expected;
  } cases[] = {
      {"FlagSpaced", false, true},  // "Flag = TRUE"
      {"FlagOne", true, false},     // "Flag=1"
      {"FlagWord", false, true},    // only the first four letters count
      {"FlagShort", true, false},  {"Empty", true, false},
      {"Absent", true, true},      {"Absent", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config.GetBool(c.key, c.defaultValue), c.expected) << c.key;
  }
}

TEST(ConfigFile, StringsStopAtTheLineEndAndFitTheBuffer) {
  CConfigFile config = FromText("[s]\nName = Tenletters\r\nEmpty=\nNext=x\n");
  ASSERT_TRUE(config.SetSection("s"));

  char buffer[16];
  EXPECT_TRUE(config.GetString("Name", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Tenletters");
  char small[8];
  // A value cut to fit still returns true, so the result says that the key was found, not that the
  // whole value fitted.
  EXPECT_TRUE(config.GetString("Name", small, sizeof small));
  EXPECT_STREQ(small, "Tenlett");  // seven letters and the terminator
  // An empty value counts as found; only the return value separates it from the missing key below,
  // which also leaves "".
  EXPECT_TRUE(config.GetString("Empty", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  // Missing key: GetString stores an empty text, AsString leaves the buffer alone.
  std::strcpy(buffer, "kept");
  EXPECT_FALSE(config.GetString("Absent", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "kept");
  EXPECT_FALSE(config.AsString("Absent", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "kept");
  EXPECT_TRUE(config.AsString("Name", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Tenletters");
}

TEST(ConfigFile, CopyStringDataBoundsAndTerminates) {
  char buffer[4] = {'a', 'b', 'c', 'd'};
  CConfigFile::CopyStringData(buffer, "xyz", 0);  // nothing at all
  EXPECT_EQ(buffer[0], 'a');
  // There is nothing to compare for a null destination: the call only has to return without
  // writing.
  CConfigFile::CopyStringData(nullptr, "xyz", 4);
  CConfigFile::CopyStringData(buffer, "xy\rz", 4);
  EXPECT_STREQ(buffer, "xy");
  // The size includes the terminator, so 4 leaves room for three letters and 1 for none.
  CConfigFile::CopyStringData(buffer, "wxyz", 4);
  EXPECT_STREQ(buffer, "wxy");
  CConfigFile::CopyStringData(buffer, "q", 1);
  EXPECT_STREQ(buffer, "");
}

TEST(ConfigFile, OnlyTheFirstHundredSectionsAreIndexed) {
  std::string text;
  for (int i = 0; i < 101; ++i) {
    // Builds S0 to S100, one section more than the index holds, each with its own number as Value
    // so that a lookup in the wrong section shows.
    text += "[S" + std::to_string(i) + "]\nValue=" + std::to_string(i) + "\n";
  }
  CConfigFile config = FromText(text);
  EXPECT_EQ(config.GetSectionCount(), CConfigFile::kMaxSections);
  ASSERT_TRUE(config.SetSection("s0"));
  EXPECT_EQ(config.GetInt("Value", -1), 0);
  ASSERT_TRUE(config.SetSection("S99"));
  EXPECT_EQ(config.GetInt("Value", -1), 99);  // its text ends where the 101st began
  EXPECT_FALSE(config.SetSection("S100"));
}

TEST(ConfigFile, UnterminatedSectionNameKeepsTheSectionsBeforeIt) {
  // "[Broken" has no closing bracket, so it adds no section, yet it still ends the one before it.
  CConfigFile config = FromText("[A]\nX=1\n[Broken\nY=2\n");
  EXPECT_EQ(config.GetSectionCount(), 1);
  ASSERT_TRUE(config.SetSection("a"));
  EXPECT_EQ(config.GetInt("X", -1), 1);
  EXPECT_EQ(config.GetInt("Y", -1), -1);  // the text of A ended at the "["
}

TEST(ConfigFile, LoadsThroughTheFileShimWithEitherSeparator) {
  kestrel::test::TestDisc disc;
  disc.Write("data/game.cfg", std::string("[game]\r\nsku=multi\r\n[1_2]\r\nNumPlayers=3\r\n"));
  for (const char* path : {"data/game.cfg", "data\\game.cfg"}) {
    CConfigFile config(path);
    ASSERT_EQ(config.GetSectionCount(), 2) << path;
    ASSERT_TRUE(config.SetSection("GAME"));
    char sku[16];
    EXPECT_TRUE(config.GetString("sku", sku, sizeof sku));
    EXPECT_STREQ(sku, "multi");
    ASSERT_TRUE(config.SetSection("1_2"));
    EXPECT_EQ(config.GetInt("NumPlayers", 1), 3);
  }
}

TEST(ConfigFile, MissingOrEmptyFileHasNoSections) {
  kestrel::test::TestDisc disc;
  disc.Write("data/empty.cfg", std::string());
  // A missing file and an empty one look the same to the caller: no sections, and queries return
  // their defaults.
  for (const char* path : {"data/absent.cfg", "data/empty.cfg"}) {
    CConfigFile config(path);
    EXPECT_EQ(config.GetSectionCount(), 0) << path;
    EXPECT_FALSE(config.SetSection("game"));
    EXPECT_EQ(config.GetInt("sku", 3), 3);
  }

  CConfigFile empty("empty.cfg", "", 0);
  EXPECT_EQ(empty.GetSectionCount(), 0);
  CConfigFile noSections = FromText("Key=1\n");
  EXPECT_EQ(noSections.GetSectionCount(), 0);
}
