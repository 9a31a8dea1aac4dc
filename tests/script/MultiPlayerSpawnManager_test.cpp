// The match's lives and respawn waves: without lives a dead player comes back at
// once; with lives the dead wait for the next wave, a side's lives run out, and a side
// with none left whose players are all dead is eliminated. The level's "MPSpawnMgr"
// object switches the lives on when it belongs to the map variation; which placed
// objects do is decided by their variation fields.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace multiplayer_spawn_manager_test {

constexpr float kTicksPerSecond = 59.94f;
// The variation fields: the list, then the first single-variation field.
constexpr uint32_t kVariationList = 0x4F64F13B;
constexpr uint32_t kVariationFirst = 0x642B7628;
constexpr uint32_t kVariationSecond = 0xC3CD7A18;

// A player's avatar in the scene: its side, its index and its respawns.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, int index) : m_team(team), m_index(index) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  int GetTeamEnum() const override { return m_team; }
  int GetPlayerIndex() const override { return m_index; }
  void Respawn() override { ++respawns; }
  int respawns = 0;

 private:
  int m_team;
  int m_index;
};

class SpawnManager : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    CScene::g_scene.Reset();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    ASSERT_TRUE(MultiPlayerSpawnManager::InitClass());
    spawns_ = MultiPlayerSpawnManager::GetInstance();
    ASSERT_NE(spawns_, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(MultiPlayerSpawnManager::ShutdownClass());
    EXPECT_EQ(MultiPlayerSpawnManager::GetInstance(), nullptr);
    CScene::g_scene.Reset();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  void Place(Avatar& avatar) { ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar)); }

  MultiPlayerSpawnManager* spawns_ = nullptr;
  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
};

TEST_F(SpawnManager, WithoutLivesADeadPlayerComesBackAtOnce) {
  Avatar allied(1, 0);
  Place(allied);
  EXPECT_FALSE(spawns_->IsLivesSystemOn());
  spawns_->OnPlayerDied(&allied);
  EXPECT_EQ(allied.respawns, 1);
  EXPECT_FALSE(spawns_->WillRespawn(&allied));
  EXPECT_EQ(spawns_->GetPlayerSlot(0).deadAvatar, nullptr) << "no slot is recorded";
  // A player without a slot of his own cannot wait either.
  spawns_->Initialize(true, 1.0f, 3, -1, -1);
  Avatar stranger(1, 7);
  spawns_->OnPlayerDied(&stranger);
  EXPECT_EQ(stranger.respawns, 1);
}

// Unlimited lives: no death takes one, each dead player comes back with the next
// wave, and no side can be eliminated.
TEST_F(SpawnManager, UnlimitedLivesBringEveryDeadPlayerBackWithTheNextWave) {
  Avatar allied(1, 0), axis(2, 1);
  Place(allied);
  Place(axis);
  spawns_->Initialize(true, 2.0f, MultiPlayerSpawnManager::kUnlimitedLives, -1, -1);
  spawns_->BeginUpdate(kTicksPerSecond);  // the wave clock runs from the start
  spawns_->OnPlayerDied(&allied);
  spawns_->OnPlayerDied(&axis);
  EXPECT_TRUE(spawns_->WillRespawn(&allied));
  EXPECT_EQ(spawns_->GetTeamRecord(1).livesLeft, MultiPlayerSpawnManager::kUnlimitedLives);
  spawns_->BeginUpdate(kTicksPerSecond - 1.0f);
  EXPECT_EQ(allied.respawns, 0);
  spawns_->BeginUpdate(1.0f);
  EXPECT_EQ(allied.respawns, 1);
  EXPECT_EQ(axis.respawns, 1);
  EXPECT_FALSE(spawns_->WillRespawn(&allied));
  EXPECT_EQ(spawns_->GetRespawnTimer(), 0.0f);
  EXPECT_FALSE(spawns_->IsTeamDeadWithNoLives(ETEAM_1));
  EXPECT_TRUE(spawns_->IsLivesSystemOn());
}

// One life for a side of two: the first death takes it and waits for the wave; the
// second finds none and stays dead; when the first dies again the side is out, and
// the lives system ends with the round.
TEST_F(SpawnManager, ASideWhoseLivesRunOutAndWhosePlayersAllDieIsEliminated) {
  Avatar first(1, 0), second(1, 1), axis(2, 2);
  Place(first);
  Place(second);
  Place(axis);
  spawns_->Initialize(true, 1.0f, 1, 4, 6);
  spawns_->OnPlayerDied(&first);
  EXPECT_TRUE(spawns_->WillRespawn(&first));
  EXPECT_EQ(spawns_->GetTeamRecord(1).livesLeft, 0);
  EXPECT_EQ(spawns_->GetTeamRecord(2).livesLeft, 1);
  spawns_->OnPlayerDied(&second);
  EXPECT_FALSE(spawns_->WillRespawn(&second));
  EXPECT_FALSE(spawns_->IsTeamDeadWithNoLives(ETEAM_1)) << "the first still waits for his wave";
  spawns_->BeginUpdate(kTicksPerSecond);
  EXPECT_EQ(first.respawns, 1);
  EXPECT_EQ(second.respawns, 0);
  EXPECT_TRUE(spawns_->IsLivesSystemOn());
  spawns_->OnPlayerDied(&first);
  EXPECT_TRUE(spawns_->IsTeamDeadWithNoLives(ETEAM_1));
  EXPECT_FALSE(spawns_->IsTeamDeadWithNoLives(ETEAM_2));
  spawns_->BeginUpdate(1.0f);
  EXPECT_FALSE(spawns_->IsLivesSystemOn()) << "the round ends";
  // Deaths after the round's end come back at once.
  spawns_->OnPlayerDied(&axis);
  EXPECT_EQ(axis.respawns, 1);
}

TEST_F(SpawnManager, ASideWithNoPlayerInTheSceneIsNeverDead) {
  Avatar allied(1, 0);
  Place(allied);
  spawns_->Initialize(true, 1.0f, 0, -1, -1);
  EXPECT_FALSE(spawns_->IsTeamDeadWithNoLives(ETEAM_2));
  EXPECT_FALSE(spawns_->IsTeamDeadWithNoLives(ETEAM_1)) << "its player lives";
  spawns_->OnPlayerDied(&allied);
  EXPECT_TRUE(spawns_->IsTeamDeadWithNoLives(ETEAM_1));
}

TEST_F(SpawnManager, WithAnIntervalOfNothingEveryFrameIsAWave) {
  Avatar allied(1, 0);
  Place(allied);
  spawns_->Initialize(true, 0.0f, MultiPlayerSpawnManager::kUnlimitedLives, -1, -1);
  for (int frame = 0; frame < 3; ++frame) {
    spawns_->OnPlayerDied(&allied);
    spawns_->BeginUpdate(1.0f);
    EXPECT_EQ(allied.respawns, frame + 1);
  }
}

TEST(MapVariation, TheListDecidesElseTheFirstSingleFieldElseNone) {
  const struct {
    const char* name;
    std::vector<uint32_t> list;
    bool hasFirst, hasSecond;
    uint32_t first, second;
    int variation;
    bool in;
  } cases[] = {{"in the list", {1, 3}, true, false, 3, 0, 3, true},
               {"not in the list", {1, 3}, true, false, 2, 0, 2, false},
               {"first field", {}, true, true, 2, 5, 2, true},
               {"first field differs", {}, true, true, 2, 5, 5, false},
               {"second field only", {}, false, true, 0, 5, 5, true},
               {"no field", {}, false, false, 0, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RecordTrigger source;
    if (!c.list.empty()) source.fields.push_back(testsupport::ListField(kVariationList, c.list));
    if (c.hasFirst) source.fields.push_back(testsupport::IntField(kVariationFirst, static_cast<int32_t>(c.first)));
    if (c.hasSecond) source.fields.push_back(testsupport::IntField(kVariationSecond, static_cast<int32_t>(c.second)));
    testsupport::RecordTriggers object({source});
    ASSERT_TRUE(object.IsMade()) << object.Error();
    EXPECT_EQ(MPUtilities::IsObjectInMapVariation(&object[0], c.variation), c.in);
  }
}

// The level's "MPSpawnMgr" object, in the variation being played (0), switches the
// lives on with its values; one of another variation changes nothing.
TEST_F(SpawnManager, TheLevelsSpawnObjectSwitchesTheLivesOnInItsVariation) {
  for (int variation : {1, 0}) {
    testsupport::RecordTriggers object({{"MPSpawnMgr",
                                         "",
                                         {testsupport::IntField(kVariationFirst, variation),
                                          testsupport::IntField(MultiPlayerSpawnManager::kLivesField, 5),
                                          testsupport::IntField(MultiPlayerSpawnManager::kRespawnCameraField, 2),
                                          testsupport::IntField(MultiPlayerSpawnManager::kEliminatedCameraField, 3),
                                          testsupport::FloatField(MultiPlayerSpawnManager::kRespawnIntervalField, 4.0f)}}});
    ASSERT_TRUE(object.IsMade()) << object.Error();
    ASSERT_TRUE(PropertyCreationCallbackObject::CallPropertyCreateCallback("MPSpawnMgr", &object[0]));
    EXPECT_EQ(spawns_->IsLivesSystemOn(), variation == 0);
  }
  EXPECT_FLOAT_EQ(spawns_->GetRespawnInterval(), 4.0f * kTicksPerSecond);
  for (int team : {1, 2}) {
    EXPECT_EQ(spawns_->GetTeamRecord(team).livesLeft, 5);
    EXPECT_EQ(spawns_->GetTeamRecord(team).respawnCamera, 2);
    EXPECT_EQ(spawns_->GetTeamRecord(team).eliminatedCamera, 3);
  }
}

// An interval from the level that is not a time in seconds is taken as none.
TEST_F(SpawnManager, TheLevelsSpawnObjectRefusesAnIntervalThatIsNoTime) {
  for (float interval : {std::nanf(""), -4.0f, std::numeric_limits<float>::infinity()}) {
    testsupport::RecordTriggers object(
        {{"MPSpawnMgr",
          "",
          {testsupport::IntField(kVariationFirst, 0), testsupport::FloatField(MultiPlayerSpawnManager::kRespawnIntervalField, interval)}}});
    ASSERT_TRUE(object.IsMade()) << object.Error();
    ASSERT_TRUE(PropertyCreationCallbackObject::CallPropertyCreateCallback("MPSpawnMgr", &object[0]));
    EXPECT_TRUE(spawns_->IsLivesSystemOn());
    EXPECT_EQ(spawns_->GetRespawnInterval(), 0.0f) << interval;
  }
}

}  // namespace multiplayer_spawn_manager_test
