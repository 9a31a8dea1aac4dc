// How a multiplayer round is decided and ended: the clock's winner, the tie-break
// among the tied, the score-limit rules of deathmatch and team deathmatch, and the
// round end that settles a tie, announces the winner and records the result once per
// level, with its end camera, frozen players, bloom off and the HUD switched off at
// the end. The announcer's lines by message, side and player.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/CBloomFilter.h"
#include "effects/CPostFilterManager.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveDeathmatch.h"
#include "script/objectives/ObjectiveTeamDeathmatch.h"
#include "script/match/RoundStandings.h"
#include "script/services/ScriptSteps.h"

namespace round_end_test {

TEST(RoundDecisions, TheClocksWinner) {
  struct Case {
    const char* what;
    bool team, deathmatch;
    int32_t team1, team2;
    std::vector<PlayerStanding> players;
    int expectedTeam, expectedStanding;  // -1: no standing
  };
  const Case cases[] = {
      {"team scores 10:10 tie", true, false, 10, 10, {}, 0, -1},
      {"team 1 ahead", true, false, 11, 10, {}, 1, -1},
      {"team 2 ahead", true, false, 3, 10, {}, 2, -1},
      {"free-for-all 10/3, 10/5, 12/1: most points", false, false, 0, 0, {{0, 0, 10, 3}, {1, 0, 10, 5}, {2, 0, 12, 1}}, 0, 2},
      {"equal points go to more kills", false, false, 0, 0, {{0, 0, 10, 3}, {1, 0, 10, 5}}, 0, 1},
      {"equal points and kills tie", false, false, 0, 0, {{0, 0, 10, 5}, {1, 0, 10, 5}}, 0, -1},
      {"deathmatch ties on equal points whatever the kills", false, true, 0, 0, {{0, 0, 10, 3}, {1, 0, 10, 5}}, 0, -1},
      {"no players: a tie", false, false, 0, 0, {}, 0, -1},
  };
  for (const Case& c : cases) {
    const RoundDecision d = DecideClockWinner(c.team, c.deathmatch, c.team1, c.team2, c.players);
    EXPECT_EQ(d.team, c.expectedTeam) << c.what;
    EXPECT_EQ(d.standing, c.expectedStanding) << c.what;
  }
}

TEST(RoundDecisions, TheTieBreakIsAmongTheTiedOnly) {
  struct Case {
    const char* what;
    bool team;
    std::vector<PlayerStanding> players;
    int expectedTeam, expectedStanding;
  };
  const Case cases[] = {
      {"kills 7:5 give team 1", true, {{0, 1, 5, 4}, {1, 2, 5, 5}, {2, 1, 5, 3}}, 1, -1},
      {"kills 5:7 give team 2", true, {{0, 1, 5, 5}, {1, 2, 5, 7}}, 2, -1},
      {"equal kills stay tied", true, {{0, 1, 5, 6}, {1, 2, 5, 6}}, 0, -1},
      {"players of no side count for neither", true, {{0, 0, 5, 9}, {1, 1, 5, 1}, {2, 2, 5, 1}}, 0, -1},
      {"the tied 10/3 and 10/5, not 5/10", false, {{0, 0, 5, 10}, {1, 0, 10, 3}, {2, 0, 10, 5}}, 0, 2},
      {"tied points and kills stay tied", false, {{0, 0, 10, 5}, {1, 0, 10, 5}, {2, 0, 4, 9}}, 0, -1},
  };
  for (const Case& c : cases) {
    const RoundDecision d = DecideTieBreak(c.team, c.players);
    EXPECT_EQ(d.team, c.expectedTeam) << c.what;
    EXPECT_EQ(d.standing, c.expectedStanding) << c.what;
  }
}

// Greater-or-equal against the limit, side 1 looked at first; a limit of -1 is none.
TEST(RoundDecisions, TheScoreLimitRules) {
  struct TeamCase {
    int32_t team1, team2, limit;
    int expected;
  };
  const TeamCase teams[] = {{10, 9, 10, 1}, {9, 10, 10, 2}, {12, 10, 10, 1}, {9, 9, 10, 0}, {0, 0, -1, 0}, {50, 50, -1, 0}};
  for (const TeamCase& c : teams) {
    EXPECT_EQ(TeamReachingScoreLimit(c.team1, c.team2, c.limit), c.expected) << c.team1 << ":" << c.team2 << "/" << c.limit;
  }
  struct PlayerCase {
    std::vector<int32_t> points;
    int32_t limit;
    int expected;
  };
  const PlayerCase players[] = {{{3, 10, 11}, 10, 1}, {{9, 9}, 10, -1}, {{0, 0}, -1, -1}, {{}, 0, -1}, {{-2, 0}, 0, 1}};
  for (const PlayerCase& c : players) EXPECT_EQ(PlayerReachingScoreLimit(c.points, c.limit), c.expected) << c.limit;
}

TEST(Announcer, ChoosesTheLineOfTheMessageSideAndPlayer) {
  struct Case {
    const char* what;
    uint32_t alias, expected;
  };
  const Case cases[] = {
      {"Allies win", MultiPlayerNarrator::TeamAlias(16, 1), 0x074A79C8},
      {"Axis win", MultiPlayerNarrator::TeamAlias(16, 2), 0xD35DBD16},
      {"any other side hears the Axis line", MultiPlayerNarrator::TeamAlias(0, 0), 0xBFAC724B},
      {"no team message 22", MultiPlayerNarrator::TeamAlias(22, 1), 0},
      {"player 2 wins", MultiPlayerNarrator::PlayerAlias(8, 2), 0xA148511C},
      {"player index 4 has no line", MultiPlayerNarrator::PlayerAlias(8, 4), 0},
      {"hill at location 4 for the Axis", MultiPlayerNarrator::BlitzkriegAlias(0, 4, 2), 0x04D69FBF},
      {"no hill location 5", MultiPlayerNarrator::BlitzkriegAlias(0, 5, 1), 0},
      {"61 seconds left", MultiPlayerNarrator::GeneralAlias(4), 0x66CBCE26},
      {"bomb planted has no line", MultiPlayerNarrator::GeneralAlias(0), 0},
      {"no general message 10", MultiPlayerNarrator::GeneralAlias(10), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.alias, c.expected) << c.what;
  MultiPlayerNarrator::ClearAnnounced();
  MultiPlayerNarrator::BroadcastPlayerSpecificMessage(8, 4);
  MultiPlayerNarrator::BroadcastGeneralMessage(10);
  MultiPlayerNarrator::BroadcastGeneralMessage(1);
  MultiPlayerNarrator::BroadcastTeamSpecificMessage(17, 1);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(), (std::vector<uint32_t>{0x8F10EEE1}));
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedGeneralMessages(), (std::vector<int32_t>{1}));
  MultiPlayerNarrator::ClearAnnounced();
}

// A player's avatar in the scene: side and index.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, int index) : m_team(team), m_index(index) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  int GetTeamEnum() const override { return m_team; }
  int GetPlayerIndex() const override { return m_index; }
  void Enable(uint32_t flags) override { m_flags |= flags; }
  void Disable(uint32_t flags) override { m_flags &= ~flags; }
  bool IsEnabled(uint32_t flags) const override { return (m_flags & flags) == flags; }

 private:
  uint32_t m_flags = 0;
  int m_team;
  int m_index;
};

class RoundEnd : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedType_ = g_GameSettings.GetMPLevelObjectiveType();
    savedLimit_ = g_GameSettings.GetMPPointLimit();
    savedDrawn_ = g_GameSettings.IsMPRoundDrawn();
    savedServices_ = kestrel::game::g_services;
    g_GameSettings.AttachCoreSettings(&core_);
    NewLevel();
  }
  // A fresh multiplayer level of four players: empty scene, no scores, no round end.
  void NewLevel() {
    CScene::g_scene.Reset();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer;
    core_.mpPlayerCount = 4;
    g_GameSettings.SetMPRoundDrawn(false);
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPLevelObjectiveType(savedType_);
    g_GameSettings.SetMPPointLimit(savedLimit_);
    g_GameSettings.SetMPRoundDrawn(savedDrawn_);
    g_GameSettings.AttachCoreSettings(savedCore_);
    kestrel::game::g_services = savedServices_;
    CBloomFilter::GetSingleton()->SetEnableBloom(true);
  }
  void Place(Avatar& avatar) { ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar)); }
  void Score(int index, int32_t points, int32_t kills) {
    core_.mpRoundStats[index].points = points;
    core_.mpRoundStats[index].kills = kills;
  }
  int WinningTeamField() const {
    return core_.GetWinningTeam();
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance()) ender->BeginUpdate(2.0f);
    }
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedType_ = 0, savedLimit_ = 0;
  bool savedDrawn_ = false;
  kestrel::game::Services savedServices_;
};

// Team scores 10:10 at the clock's end: no winner, the tie-break flag is raised; the
// round end's tie-break gives the side with more kills (7:5) and lowers it.
TEST_F(RoundEnd, ATeamTieAtTheClockGoesToTheSideWithMoreKills) {
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  core_.mpTeamRoundPoints[0] = 10;
  core_.mpTeamRoundPoints[1] = 10;
  Avatar a(1, 0), b(2, 1), c(1, 2), d(2, 3);
  for (Avatar* avatar : {&a, &b, &c, &d}) Place(*avatar);
  Score(0, 0, 4);
  Score(1, 0, 3);
  Score(2, 0, 3);
  Score(3, 0, 2);
  ETeam team = ETEAM_2;
  Player* player = nullptr;
  MPUtilities::GetRoundWinner(&team, &player);
  EXPECT_EQ(team, ETEAM_NONE);
  g_GameSettings.SetMPRoundDrawn(true);
  MultiPlayerLevelEnder::AddToSceneGraph(team, player, 299.7f, true, true);
  ASSERT_NE(MultiPlayerLevelEnder::GetInstance(), nullptr);
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_1);
  EXPECT_FALSE(g_GameSettings.IsMPRoundDrawn());
  RunFrames(1);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(), (std::vector<uint32_t>{0x074A79C8}));  // the Allies win
  EXPECT_FALSE(g_GameSettings.IsLevelCompleted());
  RunFrames(149);
  EXPECT_TRUE(g_GameSettings.IsLevelCompleted());  // 300 ticks passed the 299.7 delay
  EXPECT_EQ(WinningTeamField(), 1);
}

// The sequence's first frame turns to the mode's end camera; every frame keeps the
// players frozen and the bloom off; the HUD goes off only when the delay has passed.
TEST_F(RoundEnd, TheSequenceFreezesThePlayersAndEndsWithTheHudOff) {
  static std::vector<bool> s_hud;
  s_hud.clear();
  kestrel::game::g_services.hudSetDrawEnabled = [](bool drawn) { s_hud.push_back(drawn); };
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  Avatar a(1, 0), b(2, 1);
  Place(a);
  Place(b);
  ObjectiveTeamDeathmatch mode(nullptr);
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_2, nullptr, 10.0f, true, true);
  const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
  ASSERT_NE(ender, nullptr);
  EXPECT_EQ(ender->GetEndCamera(), -1);
  EXPECT_FALSE(MultiPlayerLevelEnder::IsUsingStaticCam());
  RunFrames(1);
  EXPECT_EQ(ender->GetEndCamera(), 0) << "a mode without camera fields names camera 0";
  EXPECT_TRUE(MultiPlayerLevelEnder::IsUsingStaticCam());
  EXPECT_FALSE(CBloomFilter::GetSingleton()->IsBloomEnabled());
  a.Disable(IAvatarContext::kPhysicsFrozenFlag);
  RunFrames(1);
  EXPECT_TRUE(a.IsEnabled(IAvatarContext::kPhysicsFrozenFlag)) << "raised again each frame";
  EXPECT_TRUE(b.IsEnabled(IAvatarContext::kPhysicsFrozenFlag));
  EXPECT_TRUE(s_hud.empty());
  RunFrames(3);
  EXPECT_EQ(s_hud, std::vector<bool>{false});
  EXPECT_TRUE(g_GameSettings.IsLevelCompleted());
  EXPECT_EQ(WinningTeamField(), 2);
  CPostFilterManager::Init();
  EXPECT_TRUE(CBloomFilter::GetSingleton()->IsBloomEnabled()) << "the next level starts with bloom";
}

// When its delay has passed, the round end opens the front end's statistics screen,
// showing only the final statistics when the match is a rotation of one level.
TEST_F(RoundEnd, TheEndOpensTheStatisticsScreenFinalOnlyForARotationOfOneLevel) {
  static std::vector<bool> s_opened;
  const kestrel::script::Steps savedSteps = kestrel::script::g_steps;
  Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
  GameSettings::MapCycle* const savedCycle = handler->m_pMapCycle;
  kestrel::script::g_steps.openRoundStatistics = [](bool finalOnly) { s_opened.push_back(finalOnly); };
  struct Case {
    bool rotationInUse;
    int levels;
    bool finalOnly;
  };
  for (const Case c : {Case{false, 1, false}, Case{true, 1, true}, Case{true, 3, false}}) {
    NewLevel();
    s_opened.clear();
    GameSettings::MapCycle cycle;
    for (int i = 0; i < c.levels; ++i) cycle.AddLevel("2_1", 2, -1);
    handler->m_pMapCycle = &cycle;
    if (c.rotationInUse) core_.mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
    MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_1, nullptr, 4.0f, true, true);
    RunFrames(1);
    EXPECT_TRUE(s_opened.empty()) << "not before the delay has passed";
    RunFrames(2);
    EXPECT_EQ(s_opened, std::vector<bool>{c.finalOnly}) << c.rotationInUse << " " << c.levels;
    handler->m_pMapCycle = savedCycle;
  }
  kestrel::script::g_steps = savedSteps;
}

// Equal kills as well: the round ends with no winner and the flag stays raised.
TEST_F(RoundEnd, ATieWithEqualKillsEndsWithNoWinner) {
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  Avatar a(1, 0), b(2, 1);
  Place(a);
  Place(b);
  Score(0, 0, 5);
  Score(1, 0, 5);
  g_GameSettings.SetMPRoundDrawn(true);
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_NONE, nullptr, 299.7f, true, true);
  ASSERT_NE(MultiPlayerLevelEnder::GetInstance(), nullptr);
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_NONE);
  EXPECT_TRUE(g_GameSettings.IsMPRoundDrawn());
  RunFrames(1);
  EXPECT_TRUE(MultiPlayerNarrator::GetAnnouncedAliases().empty());
}

// A second win in the same level changes nothing; outside multiplayer nothing starts.
TEST_F(RoundEnd, TheRoundEndStartsOncePerLevelAndOnlyInMultiplayer) {
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_2, nullptr, 299.7f, true, true);
  ASSERT_TRUE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_1, nullptr, 10.0f, true, true);
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_2);
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetDelay(), 299.7f);
  NewLevel();
  core_.mpGameFlags = 0;
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_1, nullptr, 299.7f, true, true);
  EXPECT_FALSE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
}

// The modes' rule in the frame: team deathmatch's first side at the limit, the
// deathmatch's lowest index; a limit of -1 never ends the round.
TEST_F(RoundEnd, DeathmatchModesEndTheRoundAtTheScoreLimit) {
  struct Case {
    const char* what;
    bool team;
    int32_t limit;
    int32_t team1, team2;
    int32_t points[2];
    bool ends;
    ETeam winningTeam;
  };
  const Case cases[] = {
      {"both sides at the limit: team 1", true, 10, 10, 10, {0, 0}, true, ETEAM_1},
      {"team 2 alone", true, 10, 4, 11, {0, 0}, true, ETEAM_2},
      {"no limit", true, -1, 40, 3, {0, 0}, false, ETEAM_NONE},
      {"a player at the limit", false, 5, 0, 0, {5, 6}, true, ETEAM_NONE},
      {"below the limit", false, 5, 0, 0, {4, 4}, false, ETEAM_NONE},
      {"deathmatch without a limit", false, -1, 0, 0, {9, 9}, false, ETEAM_NONE},
  };
  for (const Case& c : cases) {
    NewLevel();
    core_.mpPlayerCount = 2;
    if (c.team) core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
    g_GameSettings.SetMPPointLimit(c.limit);
    core_.mpTeamRoundPoints[0] = c.team1;
    core_.mpTeamRoundPoints[1] = c.team2;
    Avatar a(1, 0), b(2, 1);
    Place(a);
    Place(b);
    Score(0, c.points[0], 0);
    Score(1, c.points[1], 0);
    if (c.team) {
      ObjectiveTeamDeathmatch mode(nullptr);
      mode.BeginUpdate(2.0f);
    } else {
      ObjectiveDeathmatch mode(nullptr);
      mode.BeginUpdate(2.0f);
    }
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends) << c.what;
    if (c.ends) {
      const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
      ASSERT_NE(ender, nullptr) << c.what;
      EXPECT_EQ(ender->GetWinningTeam(), c.winningTeam) << c.what;
      EXPECT_FLOAT_EQ(ender->GetDelay(), 299.7f) << c.what;
    }
  }
}

// A player whose avatar stands in another slot than its index: the winner is the
// avatar of the player at the limit, found by index, not the avatar in that slot.
TEST_F(RoundEnd, TheDeathmatchWinnerIsFoundByPlayerIndexNotAvatarSlot) {
  // Avatars with a player identity of their own; the identity is compared, never used.
  struct PlayerAvatar : Avatar {
    using Avatar::Avatar;
    Player* AsPlayer() override { return reinterpret_cast<Player*>(&identity); }
    int identity = 0;
  };
  core_.mpPlayerCount = 2;
  g_GameSettings.SetMPPointLimit(5);
  PlayerAvatar second(0, 1), first(0, 0);
  Place(second);  // slot 0 holds player 1
  Place(first);   // slot 1 holds player 0
  Score(0, 5, 0);
  ObjectiveDeathmatch mode(nullptr);
  mode.BeginUpdate(2.0f);
  const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
  ASSERT_NE(ender, nullptr);
  EXPECT_EQ(ender->GetWinningAvatar(), static_cast<IAvatarContext*>(&first));
}

// The round end started by the clock stops a mode from looking at its limit.
TEST_F(RoundEnd, AModeStopsLookingOnceTheRoundEndStarted) {
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  g_GameSettings.SetMPPointLimit(10);
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_NONE, nullptr, 299.7f, true, true);
  ObjectiveTeamDeathmatch mode(nullptr);
  core_.mpTeamRoundPoints[1] = 12;
  mode.BeginUpdate(2.0f);
  EXPECT_TRUE(mode.IsRoundOver());
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_NONE);
}

// The newest mode object is the level's mode; destroying an older one leaves it. A
// mode without end-camera fields names camera 0; an index past the three names none.
TEST_F(RoundEnd, TheNewestModeIsCurrentAndNamesItsEndCameras) {
  g_GameSettings.SetMPRoundDrawn(true);
  auto* older = new ObjectiveDeathmatch(nullptr);
  EXPECT_FALSE(g_GameSettings.IsMPRoundDrawn());  // a new level never starts in tie-break
  {
    ObjectiveTeamDeathmatch newer(nullptr);
    EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), static_cast<ObjectiveBaseClass*>(&newer));
    delete older;
    EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), static_cast<ObjectiveBaseClass*>(&newer));
    const int32_t expected[] = {0, 0, 0, -1, -1};
    const int indices[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(newer.GetCamIndex(indices[i]), expected[i]) << indices[i];
  }
  EXPECT_EQ(ObjectiveBaseClass::GetCurrentMode(), nullptr);
}

}  // namespace round_end_test
