// The level's tactics lists: records read into lists by name CRC, lookups that fall
// back to the first list, the names the tactic registry cannot resolve reported and
// left out, records past the announced count and lists of more than 16 names refused
// with messages naming the record, the writer's bounds, and a squad's objective point
// handing its tactics list to the members whose list differs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/agent/CArchetypeManager.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/crews/TacticVehiclePathFinder.h"
#include "ai/agent/TacticsList.h"
#include "ai/agent/TacticsListFields.h"
#include "core/NameCrc.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "tests/ai/SquadFixture.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/PrintChannelOn.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/TacticsListWriter.h"

namespace tactic_manager_test {
namespace {

using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;

// The helper returns a value, so it cannot use ASSERT, which needs a void function. A list the
// writer refuses marks the test failed and prints the writer's error, yet the resource is still
// returned and the test goes on.
LevelStreamResource List(const char* name, const std::vector<std::string>& tactics) {
  LevelStreamResource resource;
  std::string error;
  EXPECT_TRUE(kestrel::tools::MakeTacticsListResource(name, tactics, resource, error)) << error;
  return resource;
}

// Each test starts with a manager set up afresh and the tactics registered. A test describes a
// level stream, Parse feeds it through the real reader, and the test then checks both the
// manager's lists and the text printed meanwhile.
class TacticManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    TacticManager::InitClass();
    AI::RegisterTactics();
    // The vehicle path finder has a registration call of its own; the test that lists
    // TacticVehiclePathFinder by name relies on it.
    TacticVehiclePathFinder::Register();
    ASSERT_NE(TacticManager::GetInstance(), nullptr);
  }
  void TearDown() override {
    // The first test has already called Shutdown by the time this runs, so a second call in a row
    // must do no harm.
    TacticManager::Shutdown();
    // A stream below announces archetypes too: they reach the archetype manager when a
    // test before registered it, and its tables go with the test.
    if (AI::Archetype::CArchetypeManager::GetSingleton() != nullptr) AI::Archetype::CArchetypeManager::Shutdown();
  }

  // The messages printed while the stream is read.
  static std::string Parse(const kestrel::tools::LevelStreamDescription& description) {
    // Googletest allows one stdout capture at a time, so it is opened and closed here around the
    // parse alone. Nothing between the two calls may return early, or the next capture would
    // abort.
    testing::internal::CaptureStdout();
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    return testing::internal::GetCapturedStdout();
  }
  static TacticManager& Manager() { return *TacticManager::GetInstance(); }
};

// The same lookup is made in three states: before a stream is read, with two lists loaded, and
// after Shutdown. The fallback to the first list needs a first list, so the outer two states give
// null.
TEST_F(TacticManagerTest, ListsAreFoundByNameAnUnknownNameGivesTheFirstAndNoListsGiveNone) {
  EXPECT_EQ(Manager().GetTacticList(LevelStreamId("Advance"), "Agent"), nullptr);
  kestrel::tools::LevelStreamDescription description;
  // The order matters: Defend goes in first, which makes it the list that failed lookups return
  // below.
  description.resources.push_back(List("Defend", {"TacticHitReaction", "NoSuchTactic"}));
  // A name after "@" is a CRC given as a number and is not hashed again: the message checked below
  // shows the same digits, 5DD39DD9.
  description.resources.push_back(List("Advance", {"TacticPathFinder", "@0x5DD39DD9"}));
  const PrintChannelOn developerLines(PRINT_CHANNEL_SYSTEM);  // unknown tactics are noted there
  const std::string messages = Parse(description);
  ASSERT_EQ(Manager().GetNumLists(), 2);
  const TacticsList* defend = Manager().GetTacticList(LevelStreamId("Defend"), nullptr);
  const TacticsList* advance = Manager().GetTacticList(LevelStreamId("Advance"), "Agent");
  ASSERT_NE(defend, nullptr);
  ASSERT_NE(advance, nullptr);
  EXPECT_EQ(defend->GetCrc(), LevelStreamId("Defend"));
  EXPECT_EQ(advance->GetCrc(), LevelStreamId("Advance"));
  EXPECT_EQ(Manager().GetTacticList(LevelStreamId("Retreat"), nullptr), defend);
  // Zero gets no special treatment as an id; it falls back like any other name without a list.
  EXPECT_EQ(Manager().GetTacticList(0, nullptr), defend);
  // The registry resolves the path finder alone: each other name is reported with its
  // list and left out.
  ASSERT_EQ(advance->GetNumTactics(), 1);
  EXPECT_EQ(advance->GetTactic(0), TacticManager::GetTacticByCRC(LevelStreamId("TacticPathFinder")));
  // The reader prints a CRC as eight upper-case hex digits, so the expected text is built with
  // %08X. Eight digits and the terminator fit the 16 bytes.
  for (const char* name : {"TacticHitReaction", "NoSuchTactic"}) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", LevelStreamId(name));
    EXPECT_NE(messages.find(std::string("no tactic is known by ") + crc), std::string::npos) << name << messages;
  }
  EXPECT_NE(messages.find("no tactic is known by 5DD39DD9"), std::string::npos) << messages;
  // Shutdown empties the manager but leaves the instance usable, so Manager() may still be called.
  // Defend was found above and now gives null, as there is no list left to fall back to.
  TacticManager::Shutdown();
  EXPECT_EQ(Manager().GetNumLists(), 0);
  EXPECT_EQ(Manager().GetTacticList(LevelStreamId("Defend"), nullptr), nullptr);
}

// The unknown name stands in the middle on purpose: dropping it must close the gap, so the third
// name written ends up at index 1 and the list counts 2.
TEST_F(TacticManagerTest, NamesTheRegistryKnowsJoinTheListInOrderAndTheOthersAreLeftOut) {
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(List("Hold", {"@0xBFB5589B", "NoSuchTactic", "FixedFireTactic"}));
  // The object needs a name: it must live through Parse, while a temporary would be gone at the
  // end of this statement.
  const PrintChannelOn developerLines(PRINT_CHANNEL_SYSTEM);
  const std::string messages = Parse(description);
  const TacticsList* hold = Manager().GetTacticList(LevelStreamId("Hold"), nullptr);
  ASSERT_NE(hold, nullptr);
  ASSERT_EQ(hold->GetNumTactics(), 2);
  EXPECT_EQ(hold->GetTactic(0), TacticManager::GetTacticByCRC(0xBFB5589B));
  EXPECT_EQ(hold->GetTactic(1), TacticManager::GetTacticByCRC(LevelStreamId("FixedFireTactic")));
  // GetTacticByCRC gives null for an unknown key, so the two comparisons above would also hold for
  // null against null. These checks rule that out and show that the two keys lead to different
  // tactics.
  EXPECT_NE(hold->GetTactic(0), nullptr);
  EXPECT_NE(hold->GetTactic(0), hold->GetTactic(1));
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", LevelStreamId("NoSuchTactic"));
  EXPECT_NE(messages.find(std::string("no tactic is known by ") + crc), std::string::npos) << messages;
}

// Lists are written with registry keys, which need not match a tactic's own name: the key
// CloseCombatTactic yields the tactic called "Tactic:CloseCombat". The checks by GetName therefore
// show which object each key produced.
TEST_F(TacticManagerTest, ThePathFindersAndCloseCombatJoinByName) {
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(List("Brawl", {"CloseCombatTactic", "TacticVehiclePathFinder", "TacticPathFinder"}));
  const PrintChannelOn developerLines(PRINT_CHANNEL_SYSTEM);
  const std::string messages = Parse(description);
  const TacticsList* brawl = Manager().GetTacticList(LevelStreamId("Brawl"), nullptr);
  ASSERT_NE(brawl, nullptr);
  ASSERT_EQ(brawl->GetNumTactics(), 3);
  EXPECT_STREQ(brawl->GetTactic(0)->GetName(), "Tactic:CloseCombat");
  EXPECT_STREQ(brawl->GetTactic(1)->GetName(), "Tactic:TacticVehiclePathFinder");
  EXPECT_STREQ(brawl->GetTactic(2)->GetName(), "Tactic:TacticPathFinder");
  // The text is searched without a CRC, so an unresolved name of any kind would fail the test.
  EXPECT_EQ(messages.find("no tactic is known"), std::string::npos) << messages;
}

TEST_F(TacticManagerTest, RecordsPastTheAnnouncedCountAndNamesPastTheSixteenthAreRefusedNamingTheRecord) {
  kestrel::tools::LevelStreamDescription description;
  // The count is announced by hand as 1 although two list records follow, which puts Extra past
  // the end. Crowded comes first and takes the only place.
  description.types.push_back({LevelStreamId(TacticsListField::kTypeName), 1});
  description.types.push_back({LevelStreamId("ArchetypeType"), 1});
  // Seventeen names, written past the writer (which refuses them).
  std::vector<uint32_t> names;
  // The values run from 0x1000 to 0x1010, so the seventeenth, the first one too many, is the
  // 00001010 expected in the message below.
  for (uint32_t i = 0; i < 17; ++i) names.push_back(0x1000 + i);
  LevelStreamResource crowded;
  crowded.id = LevelStreamId("Crowded");
  crowded.type = LevelStreamId(TacticsListField::kTypeName);
  crowded.fields.push_back(
      kestrel::tools::LevelStreamWords(TacticsListField::kTactic, Vantor::ResourceManager::kFieldKindIntArray, names));
  description.resources.push_back(crowded);
  // Extra's only name is one the registry knows, so its position is the sole reason for refusing
  // it.
  description.resources.push_back(List("Extra", {"TacticPathFinder"}));
  const PrintChannelOn developerLines(PRINT_CHANNEL_SYSTEM);  // where an unknown tactic would be noted
  const std::string messages = Parse(description);
  char crowdedId[16], extraId[16];
  std::snprintf(crowdedId, sizeof crowdedId, "%08X", LevelStreamId("Crowded"));
  std::snprintf(extraId, sizeof extraId, "%08X", LevelStreamId("Extra"));
  EXPECT_NE(messages.find(std::string("tactics list record ") + crowdedId + " names 17 tactics, more than 16"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("tactic 00001010 and those after it are left out"), std::string::npos) << messages;
  // A name past the limit is not reported as unknown as well: it is cut before that check has
  // anything to say about it.
  EXPECT_EQ(messages.find("no tactic is known by 00001010"), std::string::npos) << messages;
  EXPECT_NE(messages.find(std::string("tactics list record ") + extraId + " is beyond the 1"), std::string::npos)
      << messages;
  ASSERT_EQ(Manager().GetNumLists(), 1);
  // Extra was refused, so asking for it falls back to the first list. That this is Crowded shows
  // that a record with too many names keeps its list and loses just the surplus.
  EXPECT_EQ(Manager().GetTacticList(LevelStreamId("Extra"), nullptr)->GetCrc(), LevelStreamId("Crowded"));
}

// A tactic that declines every agent, to be registered under a key of the test's own.
class DecliningTactic : public ITactic {
 public:
  explicit DecliningTactic(const char* name) : ITactic(name) {}
  bool Eval(SoldierAI*) override { return false; }
  bool IsInterruptible(SoldierAI*) override { return true; }
};

// The registered functions hand out the addresses of these objects and the test does not
// unregister them. Static storage keeps the addresses valid after the test, and lets the lambdas
// use the objects without a capture.
DecliningTactic g_first("Tactic:RegistrationTestFirst");
DecliningTactic g_second("Tactic:RegistrationTestSecond");

TEST(TacticRegistration, AKeyRegisteredAgainGivesItsNewTacticAndAKeyNoneRegisteredGivesNone) {
  constexpr uint32_t kKey = NameCrc("RegistrationTestTactic");
  ASSERT_TRUE(TacticManager::RegisterTactic(kKey, []() -> ITactic* { return &g_first; }));
  EXPECT_EQ(TacticManager::GetTacticByCRC(kKey), &g_first);
  // Registering a key that is already taken succeeds too, and replaces the earlier function.
  ASSERT_TRUE(TacticManager::RegisterTactic(kKey, []() -> ITactic* { return &g_second; }));
  EXPECT_EQ(TacticManager::GetTacticByCRC(kKey), &g_second);
  EXPECT_EQ(TacticManager::GetTacticByCRC(NameCrc("NoTacticIsRegisteredUnderThis")), nullptr);
}

TEST(TacticsListTest, AListHoldsSixteenTacticsAndIgnoresFurtherOnes) {
  ITactic* tactics[17];
  char storage[17];
  // These pointers are mere distinct addresses with no tactic behind them. The test works as long
  // as TacticsList stores and returns them without calling a method on them.
  for (int i = 0; i < 17; ++i) tactics[i] = reinterpret_cast<ITactic*>(&storage[i]);
  TacticsList list;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(list.AddTactic(tactics[i])) << i;
  EXPECT_FALSE(list.AddTactic(tactics[16]));
  ASSERT_EQ(list.GetNumTactics(), 16);
  EXPECT_EQ(list.GetTactic(0), tactics[0]);
  EXPECT_EQ(list.GetTactic(15), tactics[15]);
  // Indexes just past the end and below zero give null, so a caller may probe without checking the
  // range.
  EXPECT_EQ(list.GetTactic(16), nullptr);
  EXPECT_EQ(list.GetTactic(-1), nullptr);
  list.ClearTactics();
  EXPECT_EQ(list.GetNumTactics(), 0);
  EXPECT_EQ(list.GetTactic(0), nullptr);
}

TEST(TacticsListWriterTest, MoreThanSixteenTacticsAndBadNumbersAreRefused) {
  LevelStreamResource resource;
  std::string error;
  // One name repeated is enough, because the limit counts entries and not distinct names: 17
  // copies are refused here and 16 are accepted below.
  std::vector<std::string> seventeen(17, "TacticPathFinder");
  EXPECT_FALSE(kestrel::tools::MakeTacticsListResource("Crowded", seventeen, resource, error));
  EXPECT_NE(error.find("Crowded names 17 tactics"), std::string::npos) << error;
  EXPECT_FALSE(kestrel::tools::MakeTacticsListResource("Bad", {"@many"}, resource, error));
  EXPECT_NE(error.find("@many"), std::string::npos) << error;
  std::vector<std::string> sixteen(16, "TacticPathFinder");
  EXPECT_TRUE(kestrel::tools::MakeTacticsListResource("Full", sixteen, resource, error)) << error;
  // All sixteen names share one array field; they do not get a field each.
  ASSERT_EQ(resource.fields.size(), 1u);
  EXPECT_EQ(resource.fields[0].id, TacticsListField::kTactic);
}

// A squad's objective point hands its list to its members as the squad manager's
// update runs.
class SquadTactics : public navtest::SquadFixture {
 protected:
  void SetUp() override {
    SquadFixture::SetUp();
    TacticManager::InitClass();
    AI::RegisterTactics();
    AI::Archetype::CArchetypeManager::InitClass();
  }
  void TearDown() override {
    // The squad fixture goes first, while the lists its members' agents point to still exist.
    SquadFixture::TearDown();
    AI::Archetype::CArchetypeManager::Shutdown();
    TacticManager::Shutdown();
  }
  // Lists, an archetype whose soldiers start with the Rifleman list, and the squads.
  void Load(const std::vector<std::string>& squads, const std::vector<std::string>& objectives) {
    // TacticHitReaction is not in the registry, so Rifleman loads as an empty list. That is enough
    // here, since the tests tell lists apart by CRC or by address.
    std::vector<LevelStreamResource> records = {List("Rifleman", {"TacticHitReaction"}),
                                                List("Advance", {"TacticPathFinder"})};
    LevelStreamResource archetype;
    std::string error;
    // A failed ASSERT leaves only Load, not the test that called it, which then carries on without
    // the records.
    ASSERT_TRUE(kestrel::tools::MakeArchetypeResource("Soldier", {"tactics=Rifleman"}, archetype, error)) << error;
    records.push_back(archetype);
    std::vector<kestrel::tools::PropertyRecordSource> placed;
    for (const std::string& line : squads) {
      std::string name;
      kestrel::tools::PropertyRecordSource record;
      ASSERT_TRUE(kestrel::tools::MakeSquadRecord(name, Words(line, name), record, error)) << error;
      placed.push_back(record);
    }
    // Squads and points refer to each other by name (first=P1 on one side, squad=Alpha on the
    // other), so both kinds go into the same load.
    for (const std::string& line : objectives) {
      std::string name;
      kestrel::tools::PropertyRecordSource record;
      ASSERT_TRUE(kestrel::tools::MakeObjectivePointRecord(name, Words(line, name), record, error)) << error;
      placed.push_back(record);
    }
    // The captured text is thrown away; this keeps the reader's messages out of the test log.
    testing::internal::CaptureStdout();
    LoadPoints({}, {}, placed, records);
    testing::internal::GetCapturedStdout();
  }
  static uint32_t CrcOf(const navtest::Member& member) {
    const TacticsList* list = member.agent.Tactics();
    // Zero stands for "no list", so a member without one fails a comparison instead of crashing
    // the test.
    return list != nullptr ? list->GetCrc() : 0;
  }
};

TEST_F(SquadTactics, MembersTakeThePointsListWhenTheirsDiffersAndKeepTheirsWhenThePointNamesNone) {
  Load({"Alpha 5 5 0 0 first=P1", "Bravo 30 30 0 0 first=Q1"},
       {"P1 5 20 0 0 squad=Alpha tactics=Advance", "Q1 30 35 0 0 squad=Bravo"});
  // The references are used until the end of the test, so adding a later member must not move the
  // earlier ones.
  navtest::Member& first = AddMember("Alpha", {5, 5, 0});
  navtest::Member& second = AddMember("Alpha", {6, 5, 0});
  navtest::Member& other = AddMember("Bravo", {30, 30, 0});
  // Every soldier starts with his archetype's list.
  EXPECT_EQ(CrcOf(first), LevelStreamId("Rifleman"));
  EXPECT_EQ(CrcOf(other), LevelStreamId("Rifleman"));
  // The second already holds the point's list: he keeps the very list he has.
  TacticsList* advance = TacticManager::GetInstance()->GetTacticList(LevelStreamId("Advance"), nullptr);
  second.agent.SetTactics(advance);
  GpsManager::Instance().Update(1.0f);
  // Addresses are compared here, not CRCs: members share the manager's own list object.
  EXPECT_EQ(first.agent.Tactics(), advance);
  EXPECT_EQ(second.agent.Tactics(), advance);
  // Bravo's point names no list: its member keeps his.
  EXPECT_EQ(CrcOf(other), LevelStreamId("Rifleman"));
  // A member without a list takes the point's at the next sync.
  first.agent.SetTactics(nullptr);
  // Called directly, the sync shows that a null list counts as different from the point's, without
  // running a whole manager update.
  Squad("Alpha")->SyncMemberSettings();
  EXPECT_EQ(first.agent.Tactics(), advance);
}

}  // namespace
}  // namespace tactic_manager_test
