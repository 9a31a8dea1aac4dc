// Catch me as the multiplayer player meets it: points only while the flag is carried,
// the timer from 0 for every new carrier, the round end when a score equals the limit
// (equal, not at least), and a carrier dying with the flag.

#include <gtest/gtest.h>

#include <vector>

#include "script/objectives/ObjectiveCatchMe.h"
#include "tests/script/SingleFlagFixture.h"

namespace objective_catch_me_test {
namespace {

class CatchMe : public single_flag_test::SingleFlagTest<ObjectiveCatchMe> {
 protected:
  void MakeCatchMe(int32_t placedLimit = -1) {
    MakeMode({testsupport::IntField(ObjectiveCatchMe::kPointSecondsField, 2),
              testsupport::IntField(ObjectiveCatchMe::kScoreLimitField, placedLimit)});
  }
};

// Nobody carrying scores nothing; a carrier scores each interval; a new carrier starts
// from 0; a carrier who dies scores no more and his flag lies below him.
TEST_F(CatchMe, PointsComeOnlyWhileTheFlagIsCarried) {
  MakeCatchMe();
  const float interval = mode_->GetPointInterval();
  EXPECT_FLOAT_EQ(interval, 2 * 59.94f);
  mode_->BeginUpdate(3 * interval);
  EXPECT_EQ(TeamPoints(1) + TeamPoints(2), 0);

  Touch(allied_);
  EXPECT_TRUE(allied_.carries);
  EXPECT_EQ(mode_->GetCarrier(), &allied_);
  mode_->BeginUpdate(interval - 1.0f);
  EXPECT_EQ(TeamPoints(1), 0);
  mode_->BeginUpdate(1.0f);
  EXPECT_EQ(TeamPoints(1), 1);
  EXPECT_FLOAT_EQ(mode_->GetCarryTimer(), 0.0f);

  mode_->BeginUpdate(interval - 1.0f);
  allied_.carries = false;  // he lost it to the Axis player
  Touch(axis_);
  EXPECT_FLOAT_EQ(mode_->GetCarryTimer(), 0.0f) << "from 0 for the new carrier";
  mode_->BeginUpdate(interval - 1.0f);
  EXPECT_EQ(TeamPoints(2), 0);
  mode_->BeginUpdate(1.0f);
  EXPECT_EQ(TeamPoints(2), 1);

  mode_->PlayerWithFlagDied(&axis_);
  EXPECT_FALSE(axis_.carries);
  EXPECT_EQ(mode_->GetCarrier(), nullptr);
  mode_->BeginUpdate(3 * interval);
  EXPECT_EQ(TeamPoints(1) + TeamPoints(2), 2);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases().front(),
            MultiPlayerNarrator::TeamAlias(ObjectiveCatchMe::kAnnounceTakenTeam, 1));
}

// After a point, the carrier's side (or, free for all, the carrier) at exactly the
// limit (the match's, else the placed one's; below 1 none) wins the round.
TEST_F(CatchMe, TheRoundEndsWhenTheScoreEqualsTheLimit) {
  struct Case {
    const char* what;
    bool teamGame;
    int32_t matchLimit;
    int32_t placedLimit;
    int32_t pointsBefore;
    bool ends;
  } const cases[] = {
      {"team: 4 of 5 becomes 5", true, 5, 9, 4, true},
      {"team: 3 of 5 becomes 4", true, 5, 9, 3, false},
      {"team: 5 of 5 becomes 6, past the limit", true, 5, 9, 5, false},
      {"team: the placed limit without the match's", true, -1, 1, 0, true},
      {"team: no limit", true, -1, -1, 0, false},
      {"free for all: 0 of 1 becomes 1", false, 1, 9, 0, true},
      {"free for all: 1 of 1 becomes 2", false, 1, 9, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.matchLimit, c.teamGame);
    MakeCatchMe(c.placedLimit);
    if (c.teamGame) {
      core_.mpTeamRoundPoints[0] = c.pointsBefore;
    } else {
      core_.mpRoundStats[allied_.GetPlayerIndex()].points = c.pointsBefore;
    }
    Touch(allied_);
    mode_->BeginUpdate(mode_->GetPointInterval());
    EXPECT_EQ(c.teamGame ? TeamPoints(1) : PlayerPoints(0), c.pointsBefore + 1);
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends);
    EXPECT_EQ(mode_->GetCarrier(), c.ends ? nullptr : &allied_);
    if (c.ends) {
      const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
      ASSERT_NE(ender, nullptr);
      EXPECT_EQ(ender->GetWinningTeam(), ETEAM_1);
      EXPECT_FLOAT_EQ(ender->GetDelay(), 299.7f);
      mode_->BeginUpdate(10 * mode_->GetPointInterval());
      EXPECT_EQ(c.teamGame ? TeamPoints(1) : PlayerPoints(0), c.pointsBefore + 1) << "nothing after the round end";
    }
  }
}

// Three flag spawn points are kept; more are left out.
TEST_F(CatchMe, AtMostThreeFlagSpawnPointsAreKept) {
  MakeCatchMe();
  for (int i = 0; i < 5; ++i) mode_->AddFlagPosition(CVector3(float(i), 0, 0));
  EXPECT_EQ(mode_->GetFlagPositionCount(), ObjectiveCatchMe::kMaxFlagPositions);
  EXPECT_EQ(ObjectiveFlagManager::Instance(), mode_.get());
}

}  // namespace
}  // namespace objective_catch_me_test
