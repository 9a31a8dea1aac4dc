// The program's start-up as the game's main runs it: the object classes' start-up
// step has run and every class of the registration list has started, so the level stream's handlers are registered and the first level
// loads its level data, common data and drop tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "game/flow/DropTable.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "objects/CThrownBullet.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/SoldierObjectFactory.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "vehicles/VehicleClassRegistrations.h"
#include "vehicles/VehicleFactory.h"
#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxGC.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::test::StartProgramOnDemoDisc;

// The handler of the type right after start-up, before any level ran.
const RM::Handler* HandlerOf(const char* type) {
  const auto& byType = kestrel::test::HandlersAfterStartUp().byType;
  const auto found = byType.find(RM::Id(type).GetValue());
  return found != byType.end() ? found->second : nullptr;
}

TEST(ProgramStartUp, TheLevelStreamHandlersAreRegistered) {
  StartProgramOnDemoDisc();
  using namespace Loading::ResourceManager;
  ASSERT_NE(g_DefaultHandler, nullptr);
  EXPECT_EQ(kestrel::test::HandlersAfterStartUp().defaultHandler, g_DefaultHandler);
  EXPECT_EQ(HandlerOf("FileTypeXML"), g_XMLHandler);
  EXPECT_EQ(HandlerOf("FileTypeAnimationGraph"), g_AnimationGraphHandler);
  EXPECT_EQ(HandlerOf("FileTypeAnimationBank"), g_VMAssetHandler);
  for (const char* type : {"LevelSpecificDataType", "CommonDataType", "DropItemTableType"}) {
    EXPECT_NE(HandlerOf(type), nullptr) << type;
  }
}

// The object and vehicle classes' start-ups run before the class list: the
// thrown-bullet handler the first made is the one the list registered, and placed
// soldiers and vehicles have their constructors.
TEST(ProgramStartUp, TheObjectClassesStartUpRunsBeforeTheClassList) {
  StartProgramOnDemoDisc();
  EXPECT_TRUE(ObjectClassRegistrations::HasStartedUp());
  EXPECT_TRUE(VehicleClassRegistrations::HasStartedUp());
  EXPECT_EQ(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("WheeledVehicle")),
            &VehicleFactory::WheeledVehicleCreationCallback);
  ASSERT_NE(CThrownBullet::GetHandler(), nullptr);
  EXPECT_EQ(HandlerOf("ThrownBulletType"), CThrownBullet::GetHandler());
  EXPECT_EQ(CSimNodeFactory::FindConstructor(SoldierObjectFactory::kTypeId), &g_SoldierObjectFactory);
}

TEST(ProgramStartUp, TheFirstLevelHasItsLevelDataCommonDataAndDropTables) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const LevelDataRecord* level = Level::GetLevelData();
  const CommonDataRecord* common = Level::GetCommonData();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(common, nullptr);
  // The demo level's values (demo/data/2/2_1/level_a.txt, and the fog line of its
  // level source), none of them a default.
  EXPECT_EQ(level->GetFloat(LevelDataRecord::kFarClipDistance), 200.0f);
  EXPECT_EQ(level->GetFloat(LevelDataRecord::kFogEnd), 160.0f);
  EXPECT_EQ(level->axisDropTable.items[2].weight, 3.0f);
  EXPECT_EQ(level->alliedDropTable.items[0].weight, 1.0f);
  EXPECT_EQ(common->GetInt(0x26924DAC), 30);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace

// The movie player starts with the program: the start-up movie of the demo disc runs
// its first frame's script, which hands the game its greeting and what it found
// through extern variables and an FS command; its interval reports five ticks as the
// game's frames advance the movie, then stops.
namespace {

TEST(ProgramStartUp, TheStartUpMovieGreetsTheGameThroughTheHost) {
  kestrel::test::StartProgramOnDemoDisc();
  ASSERT_TRUE(CVyxManager::IsInitialized());
  const struct {
    const char* name;
    const char* text;
  } externs[] = {
      {"kestrelStartup", "hello a%20b%2Fc"},  // escape("a b/c") through a registered function
      {"kestrelChecks", "a bA|true|true"},    // unescape("a+b%41"), isNaN("1e5"), Boolean("2")
      {"kestrelMembers", "2"},                // {a, b, c} enumerated once b is deleted
      {"kestrelAlpha", "50"},                 // _root's _alpha set and read as property 6
      // The built-in classes: String.substring, Math.round and max, Array sort and join,
      // splice past both ends, String.split, Date.getDay, Key.LEFT, Error.message,
      // Color.getRGB, LoadVars.toString and an XML document without an implementation.
      {"kestrelClasses", "el|3|2|1-10-9|z|4|2|37|boom|1193046|level=3|null"},
      // More of them: concat and reverse, slice and pop, unshift, shift, sortOn and a
      // store by name, a sort with a comparator, Date's year, text and an out-of-range
      // month, Color's transform, String's case, codes and fromCharCode, Math, Key and
      // Mouse with no input, a Key listener, Error.toString, LoadVars.send and an XML
      // document's firstChild (undefined).
      {"kestrelMoreClasses", "4213|3|3|0|1,a,2,b,,,x|3,2,1|108|32|12|50|HELLO|72|K|-2|1024|-1|false|0|true|boom|true|"},
  };
  for (const auto& e : externs) {
    const char* text = CVyxManager::GetExternVariable(e.name);
    ASSERT_NE(text, nullptr) << e.name;
    EXPECT_STREQ(text, e.text) << e.name;
  }
  EXPECT_EQ(kestrel::test::FSCommandAfterStartUp(), "startup|ready");
}

// Runs level frames until the opcodes movie, read on the disc thread while the frames
// go on, has arrived and run its first frame (it reports kestrelOperators), at most
// 120 of them.
void WaitForTheOpcodesMovie() {
  kestrel::test::UiAsTheStartUpLeftIt();
  for (int frame = 0; frame < 120 && CVyxManager::GetExternVariable("kestrelOperators") == nullptr; ++frame) {
    CUIManager::Update(2.0f);
    THREAD_yield(1);
  }
}

// The start-up movie loads the opcodes movie onto level 1, whose first frame hands the
// game the answers of every family of opcodes.
TEST(ProgramStartUp, TheOpcodesMovieOnLevelOneReportsItsSums) {
  kestrel::test::StartProgramOnDemoDisc();
  ASSERT_TRUE(CVyxManager::IsInitialized());
  // The opcodes movie's package loads on the disc thread while the frames go on; it
  // is linked and runs its first frame in the updates after it arrives.
  WaitForTheOpcodesMovie();
  const struct {
    const char* name;
    const char* text;
  } externs[] = {
      // "5"+3, -7 modulo 3, 1<<33, typeof ToNumber("1e3"), "Menu" === "menu",
      // SubString("hello", 2, 3), AsciiToChar(321)
      {"kestrelOperators", "53|-1|0|undefined|true|ell|A"},
      // PushByte 0xFF, PushWord 0x8000, PushFloat 3FC00000, null === undefined
      {"kestrelCompact", "-1|-32768|1.500000|true"},
      // instanceof the class and its superclass, typeof, call and apply with a this
      {"kestrelClassOpcodes", "true|true|object|Allies:Sgt|Allies:Cpl"},
      // a throw from a nested call caught, and the finally block run
      {"kestrelExceptions", "jammed|true"},
      // (7-2)*3/2, ((6&3)|8)^1 >> 2, !((true|false)&true), length "abc" and "ab" eq
      // "ab", pool entries, 3>5 and 2==2.0005 and 1<2, this level's path, typeof timer
      {"kestrelMore", "7.500000|2|false|3true|count2bump|false|_level1|number"},
  };
  for (const auto& e : externs) {
    const char* text = CVyxManager::GetExternVariable(e.name);
    ASSERT_NE(text, nullptr) << e.name;
    EXPECT_STREQ(text, e.text) << e.name;
  }
}

TEST(ProgramStartUp, TheStartUpMoviesIntervalCountsFiveTicksAndStops) {
  kestrel::test::StartProgramOnDemoDisc();
  ASSERT_TRUE(CVyxManager::IsInitialized());
  kestrel::test::UiAsTheStartUpLeftIt();
  // 100-millisecond ticks: 40 level frames of 32 milliseconds hold more than five.
  for (int frame = 0; frame < 40; ++frame) CUIManager::Update(2.0f);
  const char* ticks = CVyxManager::GetExternVariable("kestrelTicks");
  ASSERT_NE(ticks, nullptr);
  EXPECT_STREQ(ticks, "5");
  for (int frame = 0; frame < 40; ++frame) CUIManager::Update(2.0f);
  char counted[16];
  ASSERT_TRUE(VyxGetVariableText(0, "ticks", counted, sizeof counted));
  EXPECT_STREQ(counted, "5");
}

}  // namespace

// Past its greeting the start-up movie builds a small graph of objects that hold one
// another every frame and drops it. Advanced by the UI manager as the game's frames
// advance it, its host collects every 1000 updates, so the values stay bounded; after
// 10,000 movie frames a collection leaves the values and their pools where they were.
namespace {

struct MoviePools {
  int32_t collected = VyxGC::Count();
  int32_t booleans = VyxBoolean::PoolSize();
  int32_t integers = VyxInteger::PoolSize();
  int32_t floats = VyxFloat::PoolSize();
  int32_t strings = StringPool::TemporaryPoolSize();
  int32_t temporaries = gpValuesToRelease->Count();
  bool operator==(const MoviePools&) const = default;
};

int ChurnedFrames() {
  char text[32];
  VyxGetVariableText(0, "churned", text, sizeof text);
  return std::atoi(text);
}

void CollectMovieValues() { CVyxManager::CollectGarbage(); }

TEST(ProgramStartUp, TheStartUpMovieDropsObjectGraphsForTenThousandFramesAndEndsWhereItStarted) {
  kestrel::test::StartProgramOnDemoDisc();
  ASSERT_TRUE(CVyxManager::IsInitialized());
  // The count starts once the opcodes movie, read on the disc thread while the frames
  // go on, has arrived and run its first frame: its values are not the churn's.
  WaitForTheOpcodesMovie();
  ASSERT_NE(CVyxManager::GetExternVariable("kestrelOperators"), nullptr);
  CollectMovieValues();
  const MoviePools start;
  const int first = ChurnedFrames();
  ASSERT_GT(first, 0);
  int32_t most = start.collected;
  for (int update = 0; update < 20000 && ChurnedFrames() < first + 10000; ++update) {
    CUIManager::Update(2.0f);  // a level frame: two ticks
    most = std::max(most, VyxGC::Count());
  }
  ASSERT_GE(ChurnedFrames(), first + 10000);
  // Six values a frame are left to the collector; without the host's collections
  // they would pile up past 60,000.
  EXPECT_LT(most - start.collected, 10000);
  CollectMovieValues();
  EXPECT_EQ(MoviePools(), start);
}

}  // namespace
