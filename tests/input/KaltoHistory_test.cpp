// The gesture library's history: at-rest detection, the reset of the acceleration
// filters when both devices rest, the filters against their gains, integration and
// the pointer's dot-pair tracking, distance and roll.

#include <gtest/gtest.h>

#include <cmath>

#include "input/KaltoHistory.h"
#include "tests/input/KaltoFixture.h"

namespace {

using kestrel::test::KaltoChannel;
using kestrel::test::Sample;

TEST(KaltoHistory, AStillRemoteIsAtRestFromItsFifthStillSample) {
  KaltoChannel channel(11);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(channel.Feed(Sample{}).remoteAtRest) << i;
  const ZQ::Kalto::KaltoOutput& fifth = channel.Feed(Sample{});
  EXPECT_TRUE(fifth.remoteAtRest);
  EXPECT_TRUE(fifth.nunchukAtRest);
  // Both devices came to rest: the filters restarted in this sample, reported once.
  EXPECT_TRUE(fifth.remoteAccelFiltersReset);
  EXPECT_TRUE(fifth.nunchukAccelFiltersReset);
  EXPECT_TRUE(fifth.remoteGravityReset);
  const ZQ::Kalto::KaltoOutput& sixth = channel.Feed(Sample{});
  EXPECT_FALSE(sixth.remoteAccelFiltersReset);
  EXPECT_FALSE(sixth.nunchukGravityReset);
  EXPECT_TRUE(sixth.remoteAtRest);
  // A jolt of the remote ends its rest at once; the Nunchuk stays at rest.
  for (int i = 0; i < 3; ++i) channel.Feed(Sample{});
  const ZQ::Kalto::KaltoOutput& jolt = channel.Remote(0, -60, 0);
  EXPECT_FALSE(jolt.remoteAtRest);
  EXPECT_TRUE(jolt.nunchukAtRest);
}

// With no record before it there is nothing to filter against: the filters take the sample as
// their state, so gravity equals the sensor value and the linear acceleration, their difference,
// is 0.
TEST(KaltoHistory, TheFirstSampleIsStoredAsItCame) {
  KaltoChannel channel(11);
  const ZQ::Kalto::KaltoOutput& first = channel.Remote(30, -90, 12);
  EXPECT_EQ(first.remoteSensorAccel, (ZQ::Kalto::Math::Coordinate3{30, -90, 12}));
  EXPECT_EQ(first.remoteGravity, first.remoteSensorAccel);
  EXPECT_EQ(first.remoteJitter, (ZQ::Kalto::Math::Coordinate3{}));
  EXPECT_EQ(first.remoteVelocity, (ZQ::Kalto::Math::Coordinate3{}));
  EXPECT_EQ(first.remotePosition, (ZQ::Kalto::Math::Coordinate3{}));
  EXPECT_EQ(first.remoteLinearAccel, (ZQ::Kalto::Math::Coordinate3{}));
  EXPECT_TRUE(first.remoteAccelFiltersReset) << "the channel was reset before it";
  for (bool unchanged : first.buttonsUnchanged) EXPECT_FALSE(unchanged);
}

// A step of the remote's x from 0 to 100 through each filter: after n samples a filter
// of gain g holds 100 (1 - (1 - g)^n).
TEST(KaltoHistory, EachFilterFollowsAStepByItsGain) {
  KaltoChannel channel(12);
  // This sample sets the filters to x = 0. The Nunchuk has to shake because the remote then holds
  // 100 for eight samples: after five still ones both devices would be at rest, the filters would
  // restart, and the curves would break off.
  channel.RemoteWithShakenNunchuk(0, -100, 0);
  const struct {
    const char* name;
    float gain;
    float ZQ::Kalto::Math::Coordinate3::*axis;
    ZQ::Kalto::Math::Coordinate3 ZQ::Kalto::KaltoOutput::*field;
  } filters[] = {
      {"sensor", 0.25f, &ZQ::Kalto::Math::Coordinate3::x, &ZQ::Kalto::KaltoOutput::remoteSensorAccel},
      {"gravity", 0.02f, &ZQ::Kalto::Math::Coordinate3::x, &ZQ::Kalto::KaltoOutput::remoteGravity},
      {"orientation", 1.0f / 3.0f, &ZQ::Kalto::Math::Coordinate3::x, &ZQ::Kalto::KaltoOutput::remoteOrientationAccel},
      {"gesture", 1.0f, &ZQ::Kalto::Math::Coordinate3::x, &ZQ::Kalto::KaltoOutput::remoteGestureAccel},
  };
  for (int n = 1; n <= 8; ++n) {
    const ZQ::Kalto::KaltoOutput& record = channel.RemoteWithShakenNunchuk(100, -100, 0);
    for (const auto& filter : filters) {
      // After two samples the sensor filter holds 100 (1 - 0.75 x 0.75) = 43.75 and the gravity
      // filter 3.96; the gesture filter, with gain 1, is at 100 from the first.
      const double expected = 100.0 * (1.0 - std::pow(1.0 - filter.gain, n));
      EXPECT_NEAR((record.*filter.field).*filter.axis, expected, 1e-3) << filter.name << " after " << n;
    }
    // Both linear accelerations subtract the same slow gravity: after the first sample 25 - 2 = 23
    // and 100 - 2 = 98.
    EXPECT_FLOAT_EQ(record.remoteLinearAccel.x, record.remoteSensorAccel.x - record.remoteGravity.x);
    EXPECT_FLOAT_EQ(record.remoteGestureLinearAccel.x, record.remoteGestureAccel.x - record.remoteGravity.x);
  }
}

TEST(KaltoHistory, VelocityIsZeroWhileTheDeviceRestsAndPositionHolds) {
  KaltoChannel channel(11);
  for (int i = 0; i < 3; ++i) channel.Remote(0, -100, 0);
  channel.Remote(80, -100, 0);
  const ZQ::Kalto::KaltoOutput& moving = channel.Remote(80, -100, 0);
  EXPECT_GT(moving.remoteVelocity.x, 0.0f);
  // Rest is judged by change, not by the value: a steady 80 also counts as still. The velocity is
  // then exactly 0, so the position stops growing.
  for (int i = 0; i < 12; ++i) channel.Remote(80, -100, 0);
  const ZQ::Kalto::KaltoOutput& resting = *channel.Newest();
  ASSERT_TRUE(resting.remoteAtRest);
  EXPECT_EQ(resting.remoteVelocity.x, 0.0f);
  const float position = resting.remotePosition.x;
  EXPECT_EQ(channel.Remote(80, -100, 0).remotePosition.x, position);
}

TEST(KaltoHistory, RollStaysWithinAHalfTurnEitherWay) {
  KaltoChannel channel(11);
  EXPECT_NEAR(channel.Remote(0, -100, 0).remoteRoll, 0.0f, 1e-5f) << "lying level";
  for (const auto& [x, z] : {std::pair{100, -1}, std::pair{0, -100}, std::pair{-100, -1}, std::pair{-70, -70}}) {
    // A new channel object empties the history of channel 11, so every direction is a first sample
    // and its roll owes nothing to the one before.
    KaltoChannel fresh(11);
    const float roll = fresh.Remote(static_cast<int16_t>(x), 0, static_cast<int16_t>(z)).remoteRoll;
    EXPECT_LE(std::fabs(roll), ZQ::Kalto::Math::Pi) << x << "," << z;
  }
  KaltoChannel turnedOver(11);
  EXPECT_NEAR(std::fabs(turnedOver.Remote(0, 100, -1).remoteRoll), ZQ::Kalto::Math::Pi, 0.02f);
}

TEST(KaltoPointer, TwoDotsGiveTheMirroredMidpointAndTheDistance) {
  KaltoChannel channel(11);
  const ZQ::Kalto::KaltoOutput& record = channel.Dots({{700, 300}, {500, 300}});  // the right dot first
  EXPECT_EQ(record.pointerStatus, 3);
  // The midpoint is (600, 300). The factors are -1/1024 and 1/768, so the view spans -0.5 to 0.5
  // about its centre with x mirrored: here -88 / 1024 = -0.0859 and -84 / 768 = -0.1094.
  EXPECT_FLOAT_EQ(record.pointerRaw.x, (600.0f - 512.0f) * -0.0009765625f);
  EXPECT_FLOAT_EQ(record.pointerRaw.y, (300.0f - 384.0f) * 0.0013020834f);
  EXPECT_EQ(record.distanceStatus, 3);
  EXPECT_NEAR(record.distance, 2.0007f, 0.0001f);
  EXPECT_EQ(record.pointerRollAccuracy, 3);
  // The right dot came first; if the pair were not put in left to right order, the roll would be a
  // half turn.
  EXPECT_NEAR(record.pointerRoll, 0.0f, 1e-6f);
}

TEST(KaltoPointer, WithoutDotsThePointerStaysAtTheCentreAndTheDistanceAtTen) {
  KaltoChannel channel(11);
  const ZQ::Kalto::KaltoOutput& first = channel.Feed(Sample{});
  EXPECT_EQ(first.pointerStatus, 0);
  EXPECT_EQ(first.pointerRaw, (ZQ::Kalto::Math::Coordinate2{}));
  EXPECT_EQ(first.distance, 10.0f);
  EXPECT_EQ(first.pointerRollAccuracy, 1) << "the accelerometer's roll";
  channel.Dots({{500, 300}, {700, 300}});
  const ZQ::Kalto::KaltoOutput& later = channel.Dots({{500, 300}});  // one dot, with a single pair held before it
  EXPECT_EQ(later.pointerStatus, 0);
  EXPECT_EQ(later.distanceStatus, 0);
  EXPECT_NEAR(later.distance, 2.0007f, 0.0001f) << "repeated from the record before";
}

TEST(KaltoPointer, DotsLeavingTheViewPlaceThePairAtTheEdgeTheyCrossed) {
  KaltoChannel channel(11);
  channel.Dots({{700, 300}, {900, 300}});
  channel.Dots({{800, 300}, {1000, 300}});  // moving right
  // The midpoint had moved right, from 800 to 900, so the lost pair is centred on x = 1024: (1024
  // - 512) x -1/1024 = -0.5. The height stays at 300, as there was no vertical motion.
  const ZQ::Kalto::KaltoOutput& lost = channel.Feed(Sample{});
  EXPECT_EQ(lost.pointerStatus, 1);
  EXPECT_FLOAT_EQ(lost.pointerRaw.x, -0.5f) << "the centre on the right edge";
  EXPECT_FLOAT_EQ(lost.pointerRaw.y, (300.0f - 384.0f) * 0.0013020834f);
  const ZQ::Kalto::KaltoOutput& still = channel.Feed(Sample{});
  EXPECT_EQ(still.pointerStatus, 1);
  EXPECT_FLOAT_EQ(still.pointerRaw.x, -0.5f) << "the pair stays until a dot returns";
}

TEST(KaltoPointer, OneDotNearTheLeftEdgeIsTakenAsTheRightDot) {
  KaltoChannel channel(11);
  channel.Dots({{100, 300}, {300, 300}});
  channel.Dots({{100, 300}, {300, 300}});
  // The span is 200. As the left dot, 50 would have its partner at 250, in full view; as the right
  // one its partner is at -150, out of view. That decides it, though 50 is nearer the old left dot
  // at 100 than the right one at 300.
  const ZQ::Kalto::KaltoOutput& one = channel.Dots({{50, 300}});
  EXPECT_EQ(one.pointerStatus, 2);
  EXPECT_FLOAT_EQ(one.pointerRaw.x, (-50.0f - 512.0f) * -0.0009765625f) << "the pair (-150, 50)";
}

TEST(KaltoPointer, MoreThanTwoPointsKeepTheTwoNearestTheLastPair) {
  KaltoChannel channel(11);
  channel.Dots({{400, 300}, {600, 300}});
  channel.Dots({{400, 300}, {600, 300}});
  // The first two points lie 10 from the dots of the last pair and the others far off, so the
  // midpoint is 510 and the strays do not pull it.
  const ZQ::Kalto::KaltoOutput& record = channel.Dots({{410, 300}, {610, 300}, {1000, 700}, {20, 20}});
  EXPECT_EQ(record.pointerStatus, 3);
  EXPECT_FLOAT_EQ(record.pointerRaw.x, (510.0f - 512.0f) * -0.0009765625f);
}

TEST(KaltoPointer, ARollChangeOfSourceEasesOverTenSamples) {
  KaltoChannel channel(11);
  channel.Dots({{500, 300}, {700, 300}});
  channel.Dots({{500, 300}, {700, 300}});
  // The dot pair tilted by 0.3 radians: the roll moves a tenth of the way a sample
  // only when its source changes; here the source (the pair) stays.
  const float angle = 0.3f;
  // Dots are whole counts: dx is 96 and dy 30, so the real tilt is atan2(60, 192) = 0.3029, not
  // 0.3, and the expected roll is taken from the rounded values.
  const int dx = static_cast<int>(std::lround(100 * std::cos(angle)));
  const int dy = static_cast<int>(std::lround(100 * std::sin(angle)));
  const ZQ::Kalto::KaltoOutput& tilted = channel.Dots({{600 - dx, 300 - dy}, {600 + dx, 300 + dy}});
  EXPECT_NEAR(tilted.pointerRoll, std::atan2(2.0f * dy, 2.0f * dx), 1e-5f);
  // One dot: the accelerometer's roll (0 when level) takes over over ten samples.
  const ZQ::Kalto::KaltoOutput& eased = channel.Dots({{600 - dx, 300 - dy}});
  // Accuracy 2 marks the change of source: with the remote level the target is 0, and this first
  // of ten samples goes a tenth of the way, from 0.3029 to 0.2726.
  EXPECT_EQ(eased.pointerRollAccuracy, 2);
  EXPECT_NEAR(eased.pointerRoll, tilted.pointerRoll * 0.9f, 1e-4f);
}

}  // namespace
