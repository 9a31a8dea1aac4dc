// Scavenger hunt as the multiplayer player meets it: which item spot is ordered next,
// one item per carrier, standing in the home point for the delivery time, a delivery
// scoring against the limit (at least, not equal), and a carrier dying with an item.

#include <gtest/gtest.h>

#include "core/GameTicks.h"
#include "script/objectives/ObjectiveScavengerHunt.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "tests/script/SingleFlagFixture.h"

namespace objective_scavenger_hunt_test {
namespace {

// The fixture's avatar with the scavenger fields of the multiplayer player.
class Scavenger : public single_flag_test::Avatar {
 public:
  using Avatar::Avatar;
  bool IsPlayer() const override { return true; }
  bool ScavengerHuntHasPickup() const override { return pickup != -1; }
  void SetScavengerHuntPickup(int32_t index) override { pickup = index; }
  int32_t GetScavengerHuntPickup() const override { return pickup; }
  float GetHomePointTimer() const override { return timer; }
  void SetHomePointTimer(float ticks) override { timer = ticks; }
  void ResetHomePointTimer() override { timer = 0.0f; }
  void SetScavengerHuntInHomePoint(bool in) override { inHome = in; }
  bool GetScavengerHuntInHomePoint() const override { return inHome; }
  int32_t pickup = -1;
  float timer = 0.0f;
  bool inHome = false;
};

class ScavengerHunt : public single_flag_test::SingleFlagTest<ObjectiveScavengerHunt> {
 protected:
  void MakeHunt(int32_t placedLimit, int32_t itemsAllowed, int32_t singleRule) {
    MakeMode({testsupport::ListField(ObjectiveScavengerHunt::kGroupField, {0x3001}),
              testsupport::IntField(ObjectiveScavengerHunt::kDeliveryTimeField, 2),
              testsupport::FloatField(ObjectiveScavengerHunt::kSpawnIntervalField, 5.0f),
              testsupport::IntField(ObjectiveScavengerHunt::kItemsAllowedField, itemsAllowed),
              testsupport::IntField(ObjectiveScavengerHunt::kSingleItemRuleField, singleRule),
              testsupport::IntField(ObjectiveScavengerHunt::kScoreLimitField, placedLimit)});
  }
};

// The regular order goes round from the drawn start to the first spot not in play and
// not delivered last; the single-item rule takes the drawn spot, or the next one when
// that was delivered last (a sole spot stays).
TEST_F(ScavengerHunt, TheNextItemIsNeverTheOneDeliveredLast) {
  struct Case {
    const char* what;
    int count;
    int lastDelivered;
    bool inPlay[4];
    int start;
    int regular;
    int single;
  } const cases[] = {
      {"all free, none delivered", 3, -1, {}, 1, 1, 1},
      {"start delivered last", 3, 1, {}, 1, 2, 2},
      {"start in play", 3, -1, {false, true, false}, 1, 2, 1},
      {"wraps round", 3, 2, {false, false, false}, 2, 0, 0},
      {"only the last delivered free", 2, 0, {false, true}, 0, -1, 1},
      {"a sole spot", 1, 0, {}, 0, -1, 0},
      {"no spot", 0, -1, {}, 0, -1, -1},
  };
  MakeHunt(-1, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mode_->SetItemStateForTests(c.count, c.lastDelivered, c.inPlay);
    EXPECT_EQ(mode_->ChooseRegularItem(c.start), c.regular);
    EXPECT_EQ(mode_->ChooseSingleItem(c.start), c.single);
  }
}

// Field values as read: delivery 2 s and interval 5 s in ticks; items allowed outside
// 0 to 16 refused with a message and taken as 1.
TEST_F(ScavengerHunt, FieldsAreReadAndBadCountsRefused) {
  struct Case {
    int32_t allowed;
    int32_t kept;
  } const cases[] = {{0, 0}, {3, 3}, {16, 16}, {17, 1}, {-1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    NewLevel(-1, true);
    MakeHunt(-1, c.allowed, 0);
    EXPECT_EQ(mode_->GetItemsAllowed(), c.kept);
    EXPECT_FLOAT_EQ(mode_->GetDeliveryTime(), 2.0f * kTicksPerSecond);
    EXPECT_FLOAT_EQ(mode_->GetSpawnInterval(), 5.0f * kTicksPerSecond);
  }
}

// A carrier takes no second item; the home point's time runs only while the carrier
// stands in it, and the delivery scores a point; the round ends when the score is at
// least the limit (the match's, else the placed one's), for the side or, free for
// all, team 0 with the carrier.
TEST_F(ScavengerHunt, ADeliveryScoresAndEndsTheRoundAtTheLimit) {
  struct Case {
    const char* what;
    bool teamGame;
    int32_t matchLimit;
    int32_t placedLimit;
    int32_t pointsBefore;
    bool ends;
    ETeam winner;
  } const cases[] = {
      {"team: 1 of 2 becomes 2", true, 2, 9, 1, true, ETEAM_1},
      {"team: 0 of 2 becomes 1", true, 2, 9, 0, false, ETEAM_1},
      {"team: the placed limit", true, -1, 1, 0, true, ETEAM_1},
      {"team: a limit of -1 never ends", true, -1, -1, 7, false, ETEAM_1},
      {"free for all: 2 of 3 becomes 3", false, 3, 9, 2, true, static_cast<ETeam>(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.matchLimit, c.teamGame);
    Scavenger carrier(1, 0);
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&carrier));
    MakeHunt(c.placedLimit, 0, 0);
    const bool inPlay[] = {true, false};
    mode_->SetItemStateForTests(2, -1, inPlay);
    if (c.teamGame) {
      core_.mpTeamRoundPoints[0] = c.pointsBefore;
    } else {
      core_.mpRoundStats[carrier.GetPlayerIndex()].points = c.pointsBefore;
    }
    carrier.pickup = 0;
    carrier.carries = true;
    EXPECT_FALSE(mode_->CanPickupFlag(ObjectiveScavengerHunt::kItemPickup, &carrier));
    mode_->BeginUpdate(500.0f);
    EXPECT_EQ(carrier.timer, 0.0f) << "outside the home point";
    mode_->HomePointEntered(&carrier);
    mode_->BeginUpdate(mode_->GetDeliveryTime());
    EXPECT_EQ(carrier.pickup, 0) << "the time has only just run";
    mode_->BeginUpdate(1.0f);
    EXPECT_EQ(carrier.pickup, -1);
    EXPECT_FALSE(carrier.carries);
    EXPECT_EQ(mode_->GetLastDelivered(), 0);
    EXPECT_EQ(mode_->GetItemsInPlay(), 0);
    EXPECT_TRUE(mode_->CanPickupFlag(ObjectiveScavengerHunt::kItemPickup, &carrier));
    EXPECT_EQ(c.teamGame ? TeamPoints(1) : PlayerPoints(0), c.pointsBefore + 1);
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends);
    if (c.ends) {
      ASSERT_NE(MultiPlayerLevelEnder::GetInstance(), nullptr);
      EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), c.winner);
    }
    mode_.reset();
    CScene::g_scene.Reset();
  }
}

// A score already past the limit (points from elsewhere) ends the round in the next
// frame, without a delivery: at least, not equal.
TEST_F(ScavengerHunt, AScorePastTheLimitEndsTheRound) {
  NewLevel(2, true);
  Scavenger player(1, 0);
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  MakeHunt(9, 0, 0);
  core_.mpTeamRoundPoints[0] = 5;
  mode_->BeginUpdate(1.0f);
  EXPECT_TRUE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  mode_.reset();
  CScene::g_scene.Reset();
}

// A carrier's death: he carries nothing; a carried index outside the records (none
// carried) changes nothing.
TEST_F(ScavengerHunt, ACarriersDeathLeavesHimEmptyHanded) {
  struct Case {
    int32_t carried;
  } const cases[] = {{0}, {-1}, {7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carried);
    NewLevel(-1, true);
    Scavenger carrier(1, 0);
    MakeHunt(-1, 0, 0);
    const bool inPlay[] = {true, false};
    mode_->SetItemStateForTests(2, -1, inPlay);
    carrier.pickup = c.carried;
    carrier.carries = true;
    mode_->PlayerWithFlagDied(&carrier);
    EXPECT_EQ(carrier.pickup, -1);
    EXPECT_FALSE(carrier.carries);
    // A carried item lies on the ground, in play, when it could be made there, else
    // leaves play; the counts agree either way.
    EXPECT_EQ(mode_->IsItemInPlay(0), mode_->GetItemsInPlay() == 1);
    EXPECT_FALSE(mode_->IsItemInPlay(1));
  }
}

TEST_F(ScavengerHunt, ItemBeadsAreNamedBySpot) {
  EXPECT_EQ(ObjectiveScavengerHunt::ItemBead(0), NameCrc("ScavSpawn0"));
  EXPECT_EQ(ObjectiveScavengerHunt::ItemBead(11), NameCrc("ScavSpawn11"));
}

}  // namespace
}  // namespace objective_scavenger_hunt_test
