// King of the hill: who holds the hill as players come, go and die on it, in a team
// game and in a free-for-all; the hold period's points (strictly after the period);
// the round end when the holder's score equals the limit; refused placed data.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/CObjectiveKOTH.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/PrintChannelOn.h"
#include "tests/support/RecordTriggers.h"

namespace objective_koth_test {
namespace {

constexpr uint32_t kHill = 0x2001;

// A player's avatar in the scene: side, index, health and whether he is on the hill.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, int index) : m_team(team), m_index(index) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  int GetTeamEnum() const override { return m_team; }
  int GetPlayerIndex() const override { return m_index; }
  float GetHealth() const override { return health; }
  void SetKOTHOnHill(bool on) override { onHill = on; }
  bool KOTHOnHill() const override { return onHill; }

  float health = 100.0f;
  bool onHill = false;

 private:
  int m_team;
  int m_index;
};

// Players 0 and 2 are Allied, 1 and 3 Axis; a free-for-all reads the same indices.
Avatar g_avatars[4] = {{1, 0}, {2, 1}, {1, 2}, {2, 3}};

bool NodePlayer(const void* node, int* team, int* index) {
  for (Avatar& avatar : g_avatars) {
    if (static_cast<const void*>(static_cast<SceneNode*>(&avatar)) != node) continue;
    *team = avatar.GetTeamEnum() - 1;
    *index = avatar.GetPlayerIndex();
    return true;
  }
  return false;
}

class KingOfTheHill : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedLimit_ = g_GameSettings.GetMPPointLimit();
    savedNodePlayer_ = kestrel::game::g_services.mpNodePlayer;
    kestrel::game::g_services.mpNodePlayer = NodePlayer;
    g_GameSettings.AttachCoreSettings(&core_);
  }
  // A fresh level of four players, a team game or a free-for-all, and its mode.
  void NewLevel(bool teamGame, int32_t matchLimit, std::vector<testsupport::RecordField> fields) {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | (teamGame ? SCoreGameSettings::kTeamGame : 0);
    core_.mpPlayerCount = 4;
    g_GameSettings.SetMPPointLimit(matchLimit);
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    for (Avatar& avatar : g_avatars) {
      avatar.health = 100.0f;
      avatar.onHill = false;
      ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
    }
    records_ = std::make_unique<testsupport::RecordTriggers>(
        std::vector<testsupport::RecordTrigger>{{"", "Hill", fields}});
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], CObjectiveKOTH::kClassId);
    mode_ = std::make_unique<CObjectiveKOTH>(object_.get());
  }
  void NewLevel(bool teamGame, int32_t holdSeconds = 10, int32_t matchLimit = -1) {
    NewLevel(teamGame, matchLimit,
             {testsupport::IntField(CObjectiveKOTH::kHoldPeriodField, holdSeconds),
              testsupport::ListField(BSObject::kBroadcastGroupsField, {kHill}),
              testsupport::IntField(CObjectiveKOTH::kScoreLimitField, 3)});
  }
  void TearDown() override {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    for (Avatar& avatar : g_avatars) avatar.health = 100.0f;
    kestrel::game::g_services.mpNodePlayer = savedNodePlayer_;
    g_GameSettings.SetMPPointLimit(savedLimit_);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedLimit_ = 0;
  bool (*savedNodePlayer_)(const void*, int*, int*) = nullptr;
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
  std::unique_ptr<CObjectiveKOTH> mode_;
};

// One step of a hill's story: a player enters (+), leaves (-) or dies on it (x).
struct Step {
  char what;
  int player;
};

struct HoldCase {
  const char* what;
  bool teamGame;
  std::vector<Step> steps;
  int holder;       // index of the holder (in a team game the last living player counted); -1 none
  int32_t side;     // holding side (team game)
};

TEST_F(KingOfTheHill, TheHillIsHeldByThoseAloneOnIt) {
  const HoldCase cases[] = {
      {"an Allied player alone", true, {{'+', 0}}, 0, 0},
      {"two Allied players: the side holds it", true, {{'+', 0}, {'+', 2}}, 0, 0},
      {"a rival makes it contested (the last counted is named)", true, {{'+', 0}, {'+', 2}, {'+', 1}}, 2, -1},
      {"the rival leaves: the last counted takes it", true, {{'+', 0}, {'+', 1}, {'-', 1}}, 0, 0},
      {"the Axis alone", true, {{'+', 3}, {'+', 1}}, 3, 1},
      {"a death on the hill passes the hold", true, {{'+', 0}, {'+', 1}, {'x', 0}}, 1, 1},
      {"the last one leaves", true, {{'+', 0}, {'-', 0}}, -1, -1},
      {"a free-for-all player alone", false, {{'+', 2}}, 2, -1},
      {"two in a free-for-all: nobody", false, {{'+', 2}, {'+', 0}}, -1, -1},
      {"one of two leaves: the other holds", false, {{'+', 2}, {'+', 0}, {'-', 2}}, 0, -1},
      {"a dying holder", false, {{'+', 2}, {'x', 2}}, -1, -1},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.teamGame);
    for (const Step& step : c.steps) {
      Avatar& avatar = g_avatars[step.player];
      if (step.what == '+') mode_->TrigEntered(&avatar);
      if (step.what == '-') mode_->TrigExit(&avatar);
      if (step.what == 'x') {
        avatar.health = 0.0f;
        mode_->PlayerDiedInBase(&avatar);
      }
    }
    const IAvatarContext* expected = c.holder >= 0 ? &g_avatars[c.holder] : nullptr;
    EXPECT_EQ(mode_->GetHolder(), expected);
    if (c.teamGame) {
      EXPECT_EQ(mode_->GetHoldingSide(), c.side);
    }
    for (const Avatar& avatar : g_avatars) {
      EXPECT_EQ(avatar.onHill, mode_->GetPlayerOnHill(avatar.GetPlayerIndex()) != nullptr);
    }
  }
}

// What the announcer says when the hill changes hands: the side that took it (team
// game) or the new holder (free-for-all), once per taking.
TEST_F(KingOfTheHill, TheAnnouncerNamesWhoTookTheHill) {
  NewLevel(true);
  mode_->TrigEntered(&g_avatars[0]);
  mode_->TrigEntered(&g_avatars[2]);  // still the Allies: nothing new
  mode_->TrigEntered(&g_avatars[1]);  // contested
  mode_->TrigExit(&g_avatars[0]);
  mode_->TrigExit(&g_avatars[2]);  // the Axis alone
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(),
            (std::vector<uint32_t>{MultiPlayerNarrator::TeamAlias(CObjectiveKOTH::kAnnounceTeamHolds, 1),
                                   MultiPlayerNarrator::TeamAlias(CObjectiveKOTH::kAnnounceTeamHolds, 2)}));
  NewLevel(false);
  mode_->TrigEntered(&g_avatars[3]);
  mode_->TrigEntered(&g_avatars[3]);  // entering twice is one holder
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(),
            (std::vector<uint32_t>{MultiPlayerNarrator::PlayerAlias(CObjectiveKOTH::kAnnouncePlayerHolds, 3)}));
}

// A hold period of 10 s scores after more than 599.4 ticks held, then starts again;
// a contest resets the time held.
TEST_F(KingOfTheHill, APointForEachFullHoldPeriod) {
  NewLevel(true, 10);
  mode_->TrigEntered(&g_avatars[0]);
  mode_->BeginUpdate(10.0f * kTicksPerSecond);
  EXPECT_EQ(core_.mpTeamRoundPoints[0], 0) << "exactly the period is not more than it";
  mode_->BeginUpdate(0.1f);
  EXPECT_EQ(core_.mpTeamRoundPoints[0], 1);
  EXPECT_FLOAT_EQ(mode_->GetHoldTimer(), 0.0f);
  mode_->BeginUpdate(300.0f);
  mode_->TrigEntered(&g_avatars[1]);
  EXPECT_FLOAT_EQ(mode_->GetHoldTimer(), 0.0f) << "the contest resets the time";
  mode_->BeginUpdate(700.0f);
  EXPECT_EQ(core_.mpTeamRoundPoints[0] + core_.mpTeamRoundPoints[1], 1) << "a contested hill scores nothing";

  NewLevel(false, 10);
  mode_->TrigEntered(&g_avatars[2]);
  mode_->BeginUpdate(600.0f);
  EXPECT_EQ(core_.mpRoundStats[2].points, 1) << "the free-for-all holder scores for himself";
}

// The round ends when the holder's score after a hold point equals the limit (the
// match's, else the placed one); a score that jumped past it, or a limit below 1,
// never ends it here.
TEST_F(KingOfTheHill, TheRoundEndsWhenAHoldPointMakesTheLimit) {
  struct Case {
    const char* what;
    bool teamGame;
    int32_t matchLimit;
    int32_t before;
    bool ends;
  } const cases[] = {
      {"team: 2 + 1 makes the match's 3", true, 3, 2, true},
      {"team: 1 + 1 short of 3", true, 3, 1, false},
      {"team: 3 + 1 jumps past 3", true, 3, 3, false},
      {"team: the placed 3 when the match has none", true, -1, 2, true},
      {"team: a match limit of 0 is none", true, 0, -1, false},
      {"free-for-all: 4 + 1 makes 5", false, 5, 4, true},
      {"free-for-all: 5 + 1 jumps past 5", false, 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.teamGame, 1, c.matchLimit);
    mode_->TrigEntered(&g_avatars[1]);
    if (c.teamGame) {
      core_.mpTeamRoundPoints[1] = c.before;
    } else {
      core_.mpRoundStats[1].points = c.before;
    }
    mode_->BeginUpdate(60.0f);
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends);
    if (!c.ends) continue;
    const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
    ASSERT_NE(ender, nullptr);
    EXPECT_EQ(ender->GetWinningTeam(), c.teamGame ? ETEAM_2 : ETEAM_NONE);
    EXPECT_FLOAT_EQ(ender->GetDelay(), 299.7f);
    const float held = mode_->GetHoldTimer();
    mode_->BeginUpdate(100.0f);
    EXPECT_EQ(mode_->GetHoldTimer(), held) << "nothing more once the round end has started";
  }
}

// Players outside 0 to 3 and null are ignored; a negative hold period and a missing
// hill group are refused with a message.
TEST_F(KingOfTheHill, BadPlayersAndPlacedDataAreRefused) {
  NewLevel(true);
  Avatar stranger(1, 4), negative(2, -1);
  mode_->TrigEntered(&stranger);
  mode_->TrigEntered(&negative);
  mode_->TrigEntered(nullptr);
  mode_->TrigExit(nullptr);
  mode_->PlayerDiedInBase(nullptr);
  EXPECT_EQ(mode_->GetHolder(), nullptr);
  EXPECT_FALSE(stranger.onHill);
  EXPECT_EQ(mode_->GetPlayerOnHill(4), nullptr);

  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  NewLevel(true, -1, {testsupport::IntField(CObjectiveKOTH::kHoldPeriodField, -5)});
  mode_->Initialize();
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(mode_->GetHoldPeriod(), 0);
  EXPECT_EQ(mode_->GetHillGroup(), 0u);
  EXPECT_NE(said.find("hold period -5 s is below 0"), std::string::npos) << said;
  EXPECT_NE(said.find("names no hill group"), std::string::npos) << said;
}

}  // namespace
}  // namespace objective_koth_test
