// The speed profile along a planned path: given speeds clamped, gait speeds at both
// ends, the slope limit of one speed unit per unit of distance, and walk and run
// buckets. The gait speeds come from the bank: run 3, walk 1.4 (threshold 2.2).
#include <gtest/gtest.h>

#include <cmath>

#include "anim/PathRepresentation.h"
#include "anim/SpeedRepresentation.h"
#include "tests/anim/LocomotionFixture.h"

namespace speed_representation_test {

using namespace LOCOMOTION;

// Each row starts at the speed in current, not at a's own. Where b can be met, the speed goes to
// a's speed, holds it, and leaves for b as late as the slope limit allows: in "down and back up"
// speed 1 falls to 0 at distance 1, holds until 2 and is back at 1 at 3. With no room to hold, the
// two ramps meet halfway: 1 + x = 1 + (3 - x) gives x = 1.5 and speed 2.5.
TEST(SpeedInterval, EachCaseAppendsTheKnotsThatKeepTheSlopeLimit) {
  const struct {
    const char* name;
    SpeedPoint a, b;
    float current;
    // If b is too steep, the speed gets only as far as the distance allows, 1 + 2 = 3 at distance
    // 2. Forcing the end puts b's own 5 there despite the slope limit, and the result is still
    // false.
    bool forceEnd;
    bool reached;
    std::vector<SpeedPoint> knots;
    // The current speed is passed by reference and comes back as the speed of the last knot.
    float after;
  } cases[] = {
      {"too steep", {1, 0}, {5, 2}, 1, false, false, {{3, 2}}, 3},
      {"too steep, forced", {1, 0}, {5, 2}, 1, true, false, {{5, 2}}, 5},
      {"no distance", {1, 2}, {3, 2}, 1, false, false, {{1, 2}}, 1},
      {"reach, hold, go on", {2, 0}, {2, 5}, 1, false, true, {{2, 1}, {2, 5}, {2, 5}}, 2},
      {"no room to hold", {3, 0}, {1, 3}, 1, false, true, {{2.5f, 1.5f}, {1, 3}}, 1},
      {"down and back up", {0, 0}, {1, 3}, 1, false, true, {{0, 1}, {0, 2}, {1, 3}}, 1},
      {"backward", {1, 10}, {3, 8}, 1, false, true, {{1, 10}, {1, 10}, {3, 8}}, 3},
  };
  for (const auto& c : cases) {
    SpeedPointList out;
    float current = c.current;
    EXPECT_EQ(SpeedRepresentation::ProcessSpeedInterval(c.a, c.b, current, out, c.forceEnd), c.reached) << c.name;
    // A wrong count has to stop the test, because the loop indexes the expected knots by the size
    // of the output.
    ASSERT_EQ(out.size(), c.knots.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].speed, c.knots[i].speed, 1e-6f) << c.name << " " << i;
      EXPECT_NEAR(out[i].distance, c.knots[i].distance, 1e-6f) << c.name << " " << i;
    }
    EXPECT_EQ(current, c.after) << c.name;
  }
}

class SpeedProfile : public anim_test::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    LoadGaits();
  }
  // A straight path along +Y through the middle points, then the profile.
  void Plan(StartWayPoint& start, MiddleWayPointList middles, EndWayPoint& end) {
    // A failed assertion returns from this helper only, not from the test that called it.
    ASSERT_TRUE(path.Build(start, middles, end));
    // The given speeds must be in the list before the initial processing, which works them into
    // the profile.
    speeds.AddGivenSpeeds(start, middles, end);
    speeds.DoInitialProcessing(start, end, path);
  }
  // Between knots the speed changes by at most one unit per unit of distance.
  void ExpectSlopeLimited() {
    const auto& knots = speeds.GetProfile();
    // Written with i + 1 because size() - 1 would wrap around on an empty profile.
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
      EXPECT_LE(std::fabs(knots[i + 1].speed - knots[i].speed),
                std::fabs(knots[i + 1].distance - knots[i].distance) + 1e-5f)
          << i;
    }
  }

  PathRepresentation path;
  SpeedRepresentation speeds;
};

TEST_F(SpeedProfile, WithoutGivenSpeedsTheSoldierRunsTheWholeWay) {
  StartWayPoint start(CVector3(0, 0, 0));
  EndWayPoint end(CVector3(0, 10, 0));
  Plan(start, {}, end);
  // Distance 12 lies past the end of the 10 unit path and still reads the end speed.
  for (float d : {0.0f, 2.5f, 10.0f, 12.0f}) EXPECT_NEAR(speeds.GetSpeedFromDistance(d), 3.0f, 1e-5f) << d;
  SpeedBucketList buckets;
  speeds.GetWalkRunBuckets(0, 1, buckets, path);
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].gait, MS_RUN);
  EXPECT_NEAR(buckets[0].length, 10.0f, 1e-5f);
}

TEST_F(SpeedProfile, ASpeedAboveSprintIsClampedAndTheEndsAreRunSpeed) {
  StartWayPoint start(CVector3(0, 0, 0));
  start.SetSpeed(10.0f);
  EndWayPoint end(CVector3(0, 10, 0));
  Plan(start, {}, end);
  EXPECT_NEAR(speeds.GetSpeedFromDistance(0.0f), 3.0f, 1e-5f);
  // From 3 the slope limit alone would allow 8 at distance 5, so 4.5 is the clamp at work. The
  // climb takes 1.5 units, which is why 0.75 reads 3.75.
  EXPECT_NEAR(speeds.GetSpeedFromDistance(5.0f), 4.5f, 1e-5f);
  EXPECT_NEAR(speeds.GetSpeedFromDistance(10.0f), 3.0f, 1e-5f);
  EXPECT_NEAR(speeds.GetSpeedFromDistance(0.75f), 3.75f, 1e-5f);
  ExpectSlopeLimited();
}

TEST_F(SpeedProfile, AWalkThatTurnsIntoARunIsCutWhereTheSpeedCrossesTheThreshold) {
  StartWayPoint start(CVector3(0, 0, 0));
  start.SetSpeed(1.4f);
  MiddleWayPoint middle(CVector3(0, 10, 0));
  middle.SetSpeed(3.0f);
  EndWayPoint end(CVector3(0, 20, 0));
  Plan(start, {&middle}, end);
  ExpectSlopeLimited();
  EXPECT_NEAR(speeds.GetSpeedFromDistance(0.0f), 1.4f, 1e-5f);
  EXPECT_NEAR(speeds.GetSpeedFromDistance(20.0f), 3.0f, 1e-5f);
  SpeedBucketList buckets;
  // The first two arguments are node indices: 0 is the start, 1 the middle point and 2 the end.
  speeds.GetWalkRunBuckets(0, 2, buckets, path);
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0].gait, MS_WALK);
  EXPECT_EQ(buckets[1].gait, MS_RUN);
  EXPECT_NEAR(buckets[0].length + buckets[1].length, 20.0f, 1e-4f);
  // The walk bucket begins at the start, so its length is also the distance of the cut.
  EXPECT_NEAR(speeds.GetSpeedFromDistance(buckets[0].length), 2.2f, 1e-4f);
  // Sampled slightly to each side, since at the cut itself rounding would decide the gait.
  EXPECT_EQ(speeds.GetEnumeratedSpeedFromDistance(buckets[0].length - 0.01f), MS_WALK);
  EXPECT_EQ(speeds.GetEnumeratedSpeedFromDistance(buckets[0].length + 0.01f), MS_RUN);
  // Between the nodes the walk stretch alone is one walk bucket.
  speeds.GetWalkRunBuckets(0, 1, buckets, path);
  // The list still held two buckets from the first call, so a count of two shows that it is
  // refilled, not appended to.
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_NEAR(buckets[0].length + buckets[1].length, 10.0f, 1e-4f);
}

TEST_F(SpeedProfile, AWayPointAtTheSameDistanceAsTheLastGivenSpeedAddsNothing) {
  StartWayPoint start(CVector3(0, 0, 0));
  start.SetSpeed(1.4f);
  MiddleWayPoint same(CVector3(0, 0, 0));
  same.SetSpeed(3.0f);
  MiddleWayPoint later(CVector3(0, 4, 0));
  later.SetSpeed(2.0f);
  EndWayPoint end(CVector3(0, 8, 0));
  // Called without the later processing, so the list holds just what was given: 1.4 at 0 and 2 at
  // 4. The end has no speed and adds no entry.
  speeds.AddGivenSpeeds(start, {&same, &later}, end);
  ASSERT_EQ(speeds.GetGiven().size(), 2u);
  EXPECT_EQ(speeds.GetGiven()[1].speed, 2.0f);
  EXPECT_EQ(speeds.GetGiven()[1].distance, 4.0f);
}

TEST_F(SpeedProfile, AFarWayPointAddsItsSpeedAtAnInfiniteDistance) {
  StartWayPoint start(CVector3(0, 0, 0));
  EndWayPoint end(CVector3(0, INFINITY, 0));
  end.SetSpeed(1.4f);
  // The start has no speed, so the single entry is the end's.
  speeds.AddGivenSpeeds(start, {}, end);
  ASSERT_EQ(speeds.GetGiven().size(), 1u);
  EXPECT_TRUE(std::isinf(speeds.GetGiven()[0].distance));
}

}  // namespace speed_representation_test
