// Player starts: single player always takes the first start; a multiplayer player takes
// a start of its team, drawn among the three farthest from the other living players
// (one nearer than 2 units gives way to the farthest), falls back to the team's last
// start when nobody is measured, and team 3 also takes starts outside the map
// variation. A restart puts the player at the stored start.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/SpawnPoints.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace spawn_points_test {

// A player in the scene: its team, health, stored start and where it was put.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, float x, float health) : m_team(team), m_health(health) { SetPosition(CVector3(x, 0.0f, 0.0f)); }
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetTeamEnum() const override { return m_team; }
  float GetHealth() const override { return m_health; }
  void SetSpawnPointIndex(int index) override { m_start = index; }
  int GetSpawnPointIndex() const override { return m_start; }
  void SetSpawnTMLocalToWorld(const TriggerObject& trigger) override { placedAt = GetTriggerIndex(&trigger); }
  int placedAt = -1;

 private:
  int m_team;
  float m_health;
  int m_start = -2;
};

// Team-1 starts at 0, 40, 30 and 1.5 units along x; a team-2 start at 100; a team-3
// start that exists only in variation 5. Trigger indices follow the order.
enum Start { kFirst, kTeamTwo, kForty, kThirty, kNear, kTeamThree };

class SpawnPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CDestructorQueue::InitClass();
    CScene::g_scene.Reset();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    PlacedTriggers::InitClass();
    const auto start = [this](const std::string& name, const std::string& x, const std::string& team,
                              const std::string& variations) {
      objects_.Add(name, "Player", {x, "0", "0", "0", "ID=int:" + team, "0x4F64F13B=list:" + variations});
    };
    start("First", "0", "1", "0");
    start("TeamTwo", "100", "2", "0");
    start("Forty", "40", "1", "0");
    start("Thirty", "30", "1", "0");
    start("Near", "1.5", "1", "0");
    start("TeamThree", "60", "3", "5");
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    ResetPlayerSpawnPoints();
  }
  void TearDown() override {
    ResetPlayerSpawnPoints();
    PlacedTriggers::Shutdown();
    CScene::g_scene.Reset();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  void Multiplayer(bool teams) {
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | (teams ? SCoreGameSettings::kTeamGame : 0);
  }
  void Place(Avatar& avatar) { ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar)); }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  testsupport::PlacedObjectsData objects_;
};

TEST_F(SpawnPointsTest, SinglePlayerAlwaysTakesTheFirstStartWhateverItsTeam) {
  Avatar player(2, 0.0f, 100.0f);
  EXPECT_EQ(GetPlayerSpawnPointId(&player), 0u);
  AssignPlayerToSpawnPoint(player, 2, false);
  EXPECT_EQ(player.GetSpawnPointIndex(), kFirst);
  EXPECT_EQ(GetNumPlayerStarts(), 6);
  RestartPlayer(player);
  EXPECT_EQ(player.placedAt, kFirst);
}

TEST_F(SpawnPointsTest, AloneInAMatchAPlayerTakesTheLastStartOfItsTeam) {
  Multiplayer(true);
  Avatar player(1, 0.0f, 100.0f);
  Avatar dead(2, 10.0f, 0.0f);  // not measured
  Place(player);
  Place(dead);
  EXPECT_EQ(GetPlayerSpawnPointId(&player), 1u);
  AssignPlayerToSpawnPoint(player, 1, false);
  EXPECT_EQ(player.GetSpawnPointIndex(), kNear);
  // A team without a start stores none, and a restart then places nobody.
  AssignPlayerToSpawnPoint(player, 4, false);
  EXPECT_EQ(player.GetSpawnPointIndex(), -1);
  RestartPlayer(player);
  EXPECT_EQ(player.placedAt, -1);
}

// Measured from another player at the origin, the team-1 starts lie 40, 30 and 1.5
// away (the one at the origin is not a candidate). The draw picks the first two as
// drawn; drawing the third (1.5, nearer than 2) gives the farthest.
TEST_F(SpawnPointsTest, TheDrawAmongTheThreeFarthestGivesWayToTheFarthestForANearOne) {
  Multiplayer(false);
  Avatar player(1, 500.0f, 100.0f);
  Avatar other(2, 0.0f, 100.0f);
  Place(player);
  Place(other);
  const Start candidates[] = {kForty, kThirty, kForty};
  bool drawn[3] = {};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    MathFunSRandom(seed);
    const uint32_t state = seed * 1103515245u + 12345u;
    const int draw = static_cast<int>((state >> 16) & 0x7FFF) % 3;
    drawn[draw] = true;
    AssignPlayerToSpawnPoint(player, 1, false);
    EXPECT_EQ(player.GetSpawnPointIndex(), candidates[draw]) << seed;
  }
  EXPECT_TRUE(drawn[0] && drawn[1] && drawn[2]);
}

TEST_F(SpawnPointsTest, TeamThreeAlsoTakesStartsOutsideTheMapVariation) {
  Multiplayer(true);
  Avatar player(1, 500.0f, 100.0f);
  Place(player);
  AssignPlayerToSpawnPoint(player, 3, false);
  EXPECT_EQ(player.GetSpawnPointIndex(), kTeamThree);
}

}  // namespace spawn_points_test
