// The bomb sites' timing rules without players at the site: an interrupted plant
// decaying at a quarter rate, a partly defused bomb regaining progress, the ten-second
// warning given once, the fuse ending the round for the bombers (the site's objective
// done), a defuser who lets go, the records a site refuses, and the factory's keys.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/RecordTriggers.h"

namespace bomb_site_test {
namespace {

using Site = BombSiteStateMachine;
constexpr int32_t kKey = 0x5100;

// A local player's avatar of a side, which may carry the bomb.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  explicit Avatar(int team) : m_team(team) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetTeamEnum() const override { return m_team; }
  bool HasBomb() const override { return bomb; }
  void SetHasBomb(bool has) override { bomb = has; }
  bool bomb = false;

 private:
  int m_team;
};

// Plant 2 s, fuse 20 s, round end 5 s after the win; the Allies bomb.
BombSiteSettings Settings(bool bombRun = false) {
  BombSiteSettings settings;
  settings.bombers = 1;
  settings.plantTime = 2.0f * kTicksPerSecond;
  settings.fuseTime = 20.0f * kTicksPerSecond;
  settings.roundEndDelay = 5.0f * kTicksPerSecond;
  settings.bombRun = bombRun;
  return settings;
}

class BombSite : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedType_ = g_GameSettings.GetMPLevelObjectiveType();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    g_GameSettings.AttachCoreSettings(&core_);
    CScene::g_scene.Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerObjectivesMgr::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
  }
  void TearDown() override {
    site_.reset();
    BombSiteFactory::Shutdown();
    MultiPlayerObjectivesMgr::ShutdownClass();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPLevelObjectiveType(savedType_);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  void MakeSite(const BombSiteSettings& settings) {
    site_ = std::make_unique<Site>(nullptr, kKey, 0, settings);
    site_->GetState().OnEnterState();
  }
  // Frames of two ticks.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) site_->BeginUpdate(2.0f);
  }
  BombSiteStateData& Data() { return site_->GetData(); }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedType_ = 0;
  std::unique_ptr<Site> site_;
};

TEST_F(BombSite, TheRecordsValuesBecomeTicksAndBadOnesAreRefused) {
  struct Case {
    const char* what;
    int32_t team;
    float plant, fuse, delay;
    bool made;
  } const cases[] = {
      {"a good record", 2, 2.0f, 30.0f, 5.0f, true},
      {"no round-end delay", 1, 1.0f, 1.0f, 0.0f, true},
      {"team 0", 0, 2.0f, 30.0f, 5.0f, false},
      {"team 3", 3, 2.0f, 30.0f, 5.0f, false},
      {"no plant time", 1, 0.0f, 30.0f, 5.0f, false},
      {"a negative fuse", 1, 2.0f, -1.0f, 5.0f, false},
      {"an endless fuse", 1, 2.0f, INFINITY, 5.0f, false},
      {"a negative delay", 1, 2.0f, 30.0f, -5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RecordTriggers records({{"", "Site",
                                          {testsupport::IntField(Site::kTeamField, c.team),
                                           testsupport::FloatField(Site::kPlantTimeField, c.plant),
                                           testsupport::FloatField(Site::kFuseTimeField, c.fuse),
                                           testsupport::FloatField(Site::kRoundEndDelayField, c.delay)}}});
    ASSERT_TRUE(records.IsMade()) << records.Error();
    BSObject object(&records[0], Site::kClassId);
    BombSiteSettings settings;
    ASSERT_EQ(Site::ReadSettings(&object, settings), c.made);
    if (!c.made) continue;
    EXPECT_EQ(settings.bombers, c.team);
    EXPECT_FLOAT_EQ(settings.plantTime, c.plant * 59.94f);
    EXPECT_FLOAT_EQ(settings.fuseTime, c.fuse * 59.94f);
    EXPECT_FLOAT_EQ(settings.roundEndDelay, c.delay * 59.94f);
  }
}

// The plant progress, clamped to 0..1, and its decay while nobody plants: a quarter of
// the planting rate.
TEST_F(BombSite, AnInterruptedPlantDecaysAtAQuarterRate) {
  MakeSite(Settings());
  struct Case {
    float timer;
    float progress;
  } const progress[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {59.94f, 0.5f}, {119.88f, 1.0f}, {500.0f, 1.0f}};
  for (const auto& c : progress) {
    Data().plantTimer = c.timer;
    EXPECT_FLOAT_EQ(Data().PlantProgress(), c.progress) << c.timer;
  }
  Data().plantTimer = 60.0f;
  Run(10);  // 20 ticks
  EXPECT_FLOAT_EQ(Data().plantTimer, 55.0f);
  EXPECT_EQ(&site_->GetState(), &Data().notPlanted);
  EXPECT_FALSE(Data().armed);
}

// Armed: the fuse runs; the warning comes once, when less than 10 s remain; a partly
// defused bomb regains progress at a quarter rate; at the end of the fuse the bombers
// win: the site's objective is done (their only one) and the round ends for them.
TEST_F(BombSite, AnArmedBombWarnsOnceThenGoesOffAndEndsTheRound) {
  g_GameSettings.SetMPLevelObjectiveType(Site::kObjectiveFaceToFace);
  MakeSite(Settings());
  MultiPlayerObjectivesMgr::GetInstance(1)->AddObjective(static_cast<uint32_t>(kKey));
  Data().plantTimer = 100.0f;
  // A completed plant: the planted state entered as the transition enters it, then
  // updated frame by frame.
  BombSiteState* state = &Data().notPlanted.ApplyStateTransition(Data().planted, nullptr, 2);
  ASSERT_EQ(state, &Data().planted);
  Site& site = *site_;
  const auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) state = &state->UpdateState(2.0f);
  };
  EXPECT_TRUE(Data().armed);
  step(10);
  EXPECT_FLOAT_EQ(Data().plantTimer, 105.0f) << "regains a quarter of 20 ticks";
  EXPECT_FLOAT_EQ(Data().bombTimer, 20.0f);
  const uint32_t warning = MultiPlayerNarrator::TeamAlias(Site::kAnnounceTenSeconds, 2);
  const auto warnings = [&] {
    int n = 0;
    for (uint32_t alias : MultiPlayerNarrator::GetAnnouncedAliases()) n += alias == warning;
    return n;
  };
  // 10 s left after 599.4 ticks of the 1198.8: the warning in the frame that passes it.
  while (Data().bombTimer < 598.0f) step(1);
  EXPECT_EQ(warnings(), 0);
  step(1);
  EXPECT_EQ(warnings(), 1);
  step(100);
  EXPECT_EQ(warnings(), 1) << "once per planted state";
  EXPECT_FALSE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  while (state == &Data().planted) step(1);
  EXPECT_EQ(state, &Data().bombersWin);
  EXPECT_GE(Data().bombTimer, Data().settings.fuseTime);
  step(1);
  EXPECT_TRUE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  EXPECT_EQ(g_pWinningStateMachine, &site);
  const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
  ASSERT_NE(ender, nullptr);
  EXPECT_EQ(ender->GetWinningTeam(), ETEAM_1);
  EXPECT_FLOAT_EQ(ender->GetDelay(), 5.0f * kTicksPerSecond);
}

// A defuse whose defuser is gone (let go, died, left) goes back to the planted state
// when the bomb is armed and to not planted when it is not.
TEST_F(BombSite, ADefuserWhoStopsLeavesTheBombAsItWas) {
  for (const bool armed : {true, false}) {
    SCOPED_TRACE(armed ? "armed" : "a partial plant");
    MakeSite(Settings());
    Data().plantTimer = 60.0f;
    Data().armed = armed;
    BombSiteState& next = Data().defusing.UpdateState(2.0f);
    EXPECT_EQ(&next, armed ? static_cast<BombSiteState*>(&Data().planted) : &Data().notPlanted);
    EXPECT_FLOAT_EQ(Data().plantTimer, 58.0f) << "the frame's defusing counts";
    EXPECT_EQ(Data().armed, armed);
    site_.reset();
  }
}

// A site that ended the round stops the others: they neither update nor take players.
TEST_F(BombSite, OnceASiteWonTheOthersStandStill) {
  MakeSite(Settings());
  Site other(nullptr, kKey + 16, 1, Settings());
  g_pWinningStateMachine = &other;
  Data().plantTimer = 60.0f;
  site_->BeginUpdate(20.0f);
  EXPECT_FLOAT_EQ(Data().plantTimer, 60.0f);
  g_pWinningStateMachine = nullptr;
}

// The bomb of a bomb run goes to one of the bombers' avatars; with no bomber nobody
// gets it. Either way the objective becomes bomb run.
TEST_F(BombSite, TheBombGoesToOneBomberOrToNobody) {
  struct Case {
    const char* what;
    std::vector<int> teams;
    int bombs;
  } const cases[] = {
      {"two bombers and a defender", {1, 2, 1}, 1},
      {"defenders only", {2, 2}, 0},
      {"nobody", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScene::g_scene.Reset();
    std::vector<std::unique_ptr<Avatar>> avatars;
    for (int team : c.teams) {
      avatars.push_back(std::make_unique<Avatar>(team));
      ASSERT_TRUE(CScene::g_scene.AddAvatar(avatars.back().get()));
    }
    g_GameSettings.SetMPLevelObjectiveType(0);
    MakeSite(Settings(true));
    site_->AssignBombToRandomPlayer();
    EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), Site::kObjectiveBombRun);
    int bombs = 0;
    for (const auto& avatar : avatars) {
      bombs += avatar->bomb;
      if (avatar->bomb) {
        EXPECT_EQ(avatar->GetTeamEnum(), 1);
      }
    }
    EXPECT_EQ(bombs, c.bombs);
    site_.reset();
    CScene::g_scene.Reset();
  }
}

TEST_F(BombSite, TheFactoryKeepsSitesByKeyUntilShutdown) {
  Site* first = BombSiteFactory::Create(kKey, Settings(), nullptr);
  Site* second = BombSiteFactory::Create(kKey + 16, Settings(true), nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey), first);
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey + 16), second);
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey + 32), nullptr);
  EXPECT_EQ(first->GetData().siteNumber, 0);
  EXPECT_EQ(second->GetData().siteNumber, 1);
  g_pBombRunBombSite = second;
  delete second;
  EXPECT_EQ(g_pBombRunBombSite, nullptr) << "a site that goes is no longer the bomb-run site";
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey + 16), nullptr);
  g_pWinningStateMachine = first;
  BombSiteFactory::Shutdown();
  EXPECT_EQ(g_pWinningStateMachine, nullptr);
  EXPECT_EQ(BombSiteFactory::GetNumSites(), 0);
  delete first;
}

TEST_F(BombSite, DestroyingOneSiteLeavesTheOtherSitesAndTheWinnerInPlace) {
  testsupport::RecordTriggers records({{"", "A", {}}, {"", "B", {}}});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  BSObject objectA(&records[0], Site::kClassId);
  BSObject objectB(&records[1], Site::kClassId);
  Site* first = BombSiteFactory::Create(kKey, Settings(), &objectA);
  Site* second = BombSiteFactory::Create(kKey + 16, Settings(), &objectB);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  objectA.AddStateMachine(first);
  objectB.AddStateMachine(second);
  g_pWinningStateMachine = second;
  Site::BombSiteTriggerCallback(&objectA, false);
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey), nullptr);
  EXPECT_EQ(BombSiteFactory::GetInstance(kKey + 16), second);
  EXPECT_EQ(g_pWinningStateMachine, second);
  Site::BombSiteTriggerCallback(&objectB, false);
  EXPECT_EQ(g_pWinningStateMachine, nullptr);
  EXPECT_EQ(BombSiteFactory::GetNumSites(), 0);
}

}  // namespace
}  // namespace bomb_site_test
