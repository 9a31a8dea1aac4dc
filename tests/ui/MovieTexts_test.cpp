// The texts movies and the game exchange: argument texts split into items and given
// back, reply texts built within their capacity, and the dispatch of commands,
// queries and extern variables by the CRC-32 of their names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace movie_texts_test {
namespace {

// Reply texts live in the movie heap, which the game makes at start-up.
void EnsureMovieHeap() {
  // Callers may run in any order or alone, so this can be called repeatedly: a memory class of 0
  // is taken to mean the heap is not yet made.
  VOP_startmemory();
  if (CVyxManager::ms_iVyxMemClass == 0) {
    // In a helper, a failed ASSERT returns only from the helper; the calling test would still go
    // on.
    ASSERT_TRUE(CVyxManager::SetupSpecificVyxHeap(nullptr, 0));
  }
}

TEST(URLDecoder, SplitsAndGivesTheTextBack) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> items;
    const char* after;  // the text as the destructor leaves it, up to its first NUL
  };
  const Case cases[] = {
      {"1,,2", ",", {"1", "2"}, "1"},  // the first comma of a doubled pair stays NUL
      {"a:b:c", ":", {"a", "b", "c"}, "a:b:c"},
      {",x,", ",", {"x"}, ",x"},
      {"7", ",", {"7"}, "7"},
  };
  for (const Case& c : cases) {
    std::string text(c.text);
    {
      // The decoder works inside this buffer, hence the writable copy. The inner scope ends its
      // life before the text is compared below.
      URLDecoder decoder(text.data());
      decoder.Decode(c.delimiters);
      ASSERT_EQ(decoder.GetCount(), static_cast<int32_t>(c.items.size())) << c.text;
      for (size_t i = 0; i < c.items.size(); ++i) EXPECT_STREQ(decoder.Text(static_cast<int32_t>(i)), c.items[i].c_str());
    }
    EXPECT_STREQ(text.c_str(), c.after) << c.text;
  }
}

TEST(URLDecoder, EmptyTextHasOneAbsentItem) {
  char text[] = "";
  URLDecoder decoder(text);
  decoder.Decode(",");
  EXPECT_TRUE(decoder.IsEmpty());
  // An empty text still counts as one item, so a loop up to GetCount() runs once; only HasItem
  // tells it from a real item.
  EXPECT_EQ(decoder.GetCount(), 1);
  EXPECT_FALSE(decoder.HasItem(0));
  EXPECT_STREQ(decoder.Text(0), "");
  EXPECT_EQ(decoder.Int(0), 0);
}

TEST(URLDecoder, TakesThirtyTwoItemsAndReadsMissingOnesAsZero) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += std::to_string(i) + (i < 40 ? "," : "");
  URLDecoder decoder(text.data());
  decoder.Decode(",");
  EXPECT_EQ(decoder.GetCount(), 32);
  // Index 31 holds the 32nd number; 33 to 40 are dropped, and indexes outside the stored items
  // read as zero.
  EXPECT_EQ(decoder.Int(31), 32);
  EXPECT_EQ(decoder.Int(32), 0);
  EXPECT_EQ(decoder.Int(-1), 0);
  EXPECT_FLOAT_EQ(decoder.Float(40), 0.0f);
}

TEST(URLDecoder, ReadsNumbersAsTheCLibraryDoes) {
  // In turn: a leading blank is skipped, a text without digits gives 0, reading stops at the "m",
  // and a number too big for 32 bits is clamped.
  char text[] = " -12,abc,2.5m,99999999999";
  URLDecoder decoder(text);
  decoder.Decode(",");
  EXPECT_EQ(decoder.Int(0), -12);
  EXPECT_EQ(decoder.Int(1), 0);
  EXPECT_FLOAT_EQ(decoder.Float(2), 2.5f);
  EXPECT_EQ(decoder.Int(3), INT32_MAX);
}

TEST(URLEncoder, FollowsTheReplyGrammar) {
  EnsureMovieHeap();
  URLEncoder list(64);
  // The command brings its own "=", so the first value follows it directly and only later values
  // get a comma.
  list.SetCommand("x");
  list.AppendValue(1);
  list.AppendValue(2);
  EXPECT_STREQ(list.Peek(), "x=1,2");

  URLEncoder pairs(64);
  pairs.AppendName("a");
  pairs.AppendValue("b");
  pairs.AppendNameValue("c", "d");
  // A null value is written as "none", while a null name adds nothing, not even the "&".
  pairs.AppendNameValue("e", nullptr);
  pairs.AppendName(nullptr);
  EXPECT_STREQ(pairs.Peek(), "a=b&c=d&e=none");

  URLEncoder values(64);
  values.SetCommand("v");
  values.AppendValue(static_cast<const char*>(nullptr));
  values.AppendValue(1.5f, 2);
  // A char is written as the character itself, not as its code 50.
  values.AppendValue('2');
  EXPECT_STREQ(values.Peek(), "v=none,1.50,2");
}

TEST(URLEncoder, WritesNothingThatDoesNotFit) {
  EnsureMovieHeap();
  URLEncoder reply(8);
  reply.SetCommand("x");
  reply.AppendValue(1234);  // x=1234 and the NUL: 7 bytes
  EXPECT_STREQ(reply.Peek(), "x=1234");
  reply.AppendValue(5);  // ",5" and the NUL would need 9
  EXPECT_STREQ(reply.Peek(), "x=1234");
  // One byte is still free, enough for the comma alone, but a value goes in together with its
  // comma or not at all.
  reply.AppendValue('y');
  EXPECT_STREQ(reply.Peek(), "x=1234");
}

TEST(URLEncoder, HandsItsTextOverOnce) {
  EnsureMovieHeap();
  URLEncoder reply(16);
  reply.SetCommand("a");
  // GetURL passes ownership to the caller, who must give the text back through VyxMemFree; the
  // encoder then has nothing more to hand over.
  char* text = reply.GetURL();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "a=");
  EXPECT_EQ(reply.GetURL(), nullptr);
  CVyxManager::VyxMemFree(text);
}

// Handlers of the dispatch test: what they were last given.
std::vector<std::string> g_movieTextsSeen;

void RecordItems(URLDecoder& items) {
  g_movieTextsSeen.clear();
  for (int32_t i = 0; i < items.GetCount(); ++i) g_movieTextsSeen.emplace_back(items.Text(i));
}

// Leaves a mark unlike any recorded items, so a call to the wrong handler shows.
void RecordSecond(URLDecoder&) { g_movieTextsSeen.assign(1, "second"); }

URLEncoder AnswerItems(URLDecoder& query) {
  URLEncoder reply(64);
  reply.SetCommand("got");
  // Item 0 is the query's own name, so the answer starts at item 1: "mapInfo:3:4" gives "got=3,4".
  for (int32_t i = 1; i < query.GetCount(); ++i) reply.AppendValue(query.Text(i));
  return reply;
}

URLEncoder ReadExtern(const char* name) {
  URLEncoder reply(64);
  reply.AppendValue(name);
  return reply;
}

std::string TakeText(char* text) {
  // A null reply becomes "(null)", which keeps it distinct from an empty one.
  std::string copy = text != nullptr ? text : "(null)";
  CVyxManager::VyxMemFree(text);
  return copy;
}

class MovieCommandMapsTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureMovieHeap(); }
  // Registrations are static and outlive a test, so they are undone here, even after a failed
  // ASSERT; removing an absent handler is allowed.
  void TearDown() override {
    MovieCommandMaps::UnregisterFSCommandHandler(0x8ABF53A1);
    MovieCommandMaps::UnregisterLoadVariablesHandler(0x07888F1E);
    MovieCommandMaps::RegisterGetExternVariableHandler(nullptr);
    g_movieTextsSeen.clear();
  }
};

TEST_F(MovieCommandMapsTest, CommandsReachTheFirstHandlerOfTheirExactName) {
  MovieCommandMaps::RegisterFSCommandHandler(0x8ABF53A1, RecordItems);  // "playMovie"
  MovieCommandMaps::RegisterFSCommandHandler(0x8ABF53A1, RecordSecond);
  MovieCommandMaps::FSCommandHookup("playMovie", "intro,0");
  EXPECT_EQ(g_movieTextsSeen, (std::vector<std::string>{"intro", "0"}));

  g_movieTextsSeen.clear();
  // The capital P gives another CRC-32, so no handler is found and the list cleared above stays
  // empty.
  MovieCommandMaps::FSCommandHookup("PlayMovie", "intro,0");
  EXPECT_TRUE(g_movieTextsSeen.empty());

  // One call is enough after two registrations: RecordSecond does not take over.
  MovieCommandMaps::UnregisterFSCommandHandler(0x8ABF53A1);
  MovieCommandMaps::FSCommandHookup("playMovie", "intro");
  EXPECT_TRUE(g_movieTextsSeen.empty());
  MovieCommandMaps::UnregisterFSCommandHandler(0x8ABF53A1);  // absent: no error
}

TEST_F(MovieCommandMapsTest, QueriesSplitAtColonsAndUnknownOnesAnswerNull) {
  MovieCommandMaps::RegisterLoadVariablesHandler(0x07888F1E, AnswerItems);  // "mapInfo"
  EXPECT_EQ(TakeText(MovieCommandMaps::LoadVariablesHookup("mapInfo:3:4")), "got=3,4");
  EXPECT_EQ(MovieCommandMaps::LoadVariablesHookup("mapinfo:3"), nullptr);
  EXPECT_EQ(MovieCommandMaps::LoadVariablesHookup(""), nullptr);
}

TEST_F(MovieCommandMapsTest, ExternReadsAnswerTheBuiltInNamesFirst) {
  // Must run before a handler is registered: an unknown name then answers with an empty text, not
  // null.
  EXPECT_EQ(TakeText(MovieCommandMaps::GetExternalVariableHookup("campaign")), "");
  MovieCommandMaps::RegisterGetExternVariableHandler(ReadExtern);
  // ReadExtern echoes any name it gets, so "NGC" proves the built-in answer came first.
  EXPECT_EQ(TakeText(MovieCommandMaps::GetExternalVariableHookup("gPlatform")), "NGC");
  EXPECT_EQ(TakeText(MovieCommandMaps::GetExternalVariableHookup("in_vyx")), "1");
  EXPECT_EQ(TakeText(MovieCommandMaps::GetExternalVariableHookup("campaign")), "campaign");
}

}  // namespace
}  // namespace movie_texts_test
