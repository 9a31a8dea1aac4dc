// The level writer's animated-light definitions: an `animlight` line becomes an
// "AnimLightDef" record that the game reads back as the definition it describes, under
// the CRC-32 of its name; a line it cannot use is refused with what is wrong.

#include "tools/writers/AnimLightWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "render/CAnimLightManager.h"
#include "scene/CScene.h"
#include "scriptobjects/PlacedTriggers.h"
#include "tests/support/PlacedObjectsData.h"

namespace anim_light_writer_test {
namespace {

// Splits at any run of white space, so the string pieces in the tests join into one line of words.
// An empty text gives no words at all, which is how the "needs TYPE" case is made.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Each test gets a fresh definition table and trigger classes, because definitions are kept in a
// global manager and one test's "Torch" would otherwise be found by the next. The memory system is
// started first, before the manager makes its pool.
class AnimLightWriter : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CAnimLightManager::Init(8);
    PlacedTriggers::InitClass();
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    CAnimLightManager::Shutdown();
    CScene::g_scene.Reset();
  }
};

// A full round trip: words to record, record to loaded level data, data to a definition in the
// manager. The values differ from one another so that two swapped fields would show.
TEST_F(AnimLightWriter, ALineBecomesTheDefinitionItDescribesUnderItsName) {
  kestrel::tools::PropertyRecordSource record;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeAnimLightRecord(
      "Torch", Words("pingpong radius=6 fade=40,60 period=0.5,2 function=jittered jitter=10 "
                     "colours=255,128,0/10,20,30/1,2,3 colours2=4,5,6/7,8,9/10,11,12"),
      record, error))
      << error;
  // The record reaches the manager only through these steps in this order: it is added, the data
  // is loaded, and creating the script objects then makes the definition that FindDef looks up.
  testsupport::PlacedObjectsData objects;
  objects.Add(record);
  ASSERT_TRUE(objects.Load()) << objects.Error();
  PlacedTriggers::CreateScriptObjects();
  const CAnimLightDef* def = CAnimLightManager::GetSingleton().FindDef(ZQ::CRC32::CalcString("Torch"));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->type, CAnimLightDef::kPingPong);
  EXPECT_EQ(def->function, CAnimLightDef::kJittered);
  EXPECT_EQ(def->radius, 6.0f);
  EXPECT_EQ(def->fadeStart, 40.0f);
  // The two numbers of fade= are the start and the cut-off, and those of period= the minimum and
  // the maximum.
  EXPECT_EQ(def->cutOff, 60.0f);
  EXPECT_EQ(def->minPeriod, 0.5f);
  EXPECT_EQ(def->maxPeriod, 2.0f);
  EXPECT_EQ(def->jitter, 10.0f);
  // The count is not written in the line; it follows from the three R,G,B groups between the
  // slashes.
  EXPECT_EQ(def->keyCount, 3);
  // Samples of different keys and channels: colours2 is 4,5,6/7,8,9/10,11,12, so key 1's red is 7
  // and key 2's blue is 12.
  EXPECT_EQ(def->colors[0].g, 128.0f);
  EXPECT_EQ(def->colors[2].b, 3.0f);
  EXPECT_EQ(def->colors2[1].r, 7.0f);
  EXPECT_EQ(def->colors2[2].b, 12.0f);
}

TEST_F(AnimLightWriter, ALineItCannotUseIsRefusedWithWhatIsWrong) {
  struct Case {
    const char* words;
    const char* error;
  };
  // Each line breaks one rule. Among them, a fade may not start past its end (2,1), six colour
  // keys exceed the five a light can hold, and nan is refused although it is not below 0.
  const Case cases[] = {
      {"", "needs TYPE"},
      {"flicker radius=1 fade=0,1 colours=1,1,1", "type must be"},
      {"loop fade=0,1 colours=1,1,1", "needs radius="},
      {"loop radius=0 fade=0,1 colours=1,1,1", "radius must be a number above 0"},
      {"loop radius=1 fade=2,1 colours=1,1,1", "fade needs START,END"},
      {"loop radius=1 fade=0,1,2 colours=1,1,1", "fade needs START,END"},
      {"loop radius=1 fade=0,1 colours=1,1", "colours needs R,G,B keys"},
      {"loop radius=1 fade=0,1 colours=1,1,1/2,2,2/3,3,3/4,4,4/5,5,5/6,6,6", "colours needs 1 to 5 keys"},
      {"loop radius=1 fade=0,1 colours=1,1,1 colours2=1,1,1/2,2,2", "colours2 needs as many keys"},
      {"loop radius=1 fade=0,1 colours=1,1,1 period=0,1", "period needs MIN,MAX"},
      {"loop radius=1 fade=0,1 colours=1,1,1 function=smooth", "function must be"},
      {"loop radius=1 fade=0,1 colours=1,1,1 jitter=150", "jitter must be a percentage"},
      {"loop radius=1 radius=2 fade=0,1 colours=1,1,1", "a second radius"},
      {"loop radius=1 fade=0,1 colours=1,1,1 colour=red", "unknown word colour=red"},
      {"loop radius=nan fade=0,1 colours=1,1,1", "radius must be a number above 0"},
  };
  for (const Case& c : cases) {
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    EXPECT_FALSE(kestrel::tools::MakeAnimLightRecord("Lamp", Words(c.words), record, error)) << c.words;
    // Position 0 means the message must begin with the line's kind, its name and the expected
    // words; what follows them is free.
    EXPECT_EQ(error.find(std::string("animlight Lamp: ") + c.error), 0u) << c.words << " gave " << error;
  }
}

}  // namespace
}  // namespace anim_light_writer_test
