// What a port's controller gives the player beyond its event table: the pad's
// sidestep, the Nunchuk's sideways acceleration and the remote's recent accelerations,
// each read through the port's channel.

#include <gtest/gtest.h>

#include "input/DirectionDetection.h"
#include "input/PortReadings.h"
#include "tests/input/InputFixture.h"
#include "tests/input/KaltoFixture.h"

namespace {

using kestrel::test::InputTest;

// Each test here sets fields of source.remotes, or feeds samples to a channel, and then asks for
// readings by port number. TearDown resets the direction detection before the base teardown runs,
// so no test starts with state left by the one before.
class PortReadingsTest : public InputTest {
 protected:
  void TearDown() override {
    resetDirectionDetection();
    InputTest::TearDown();
  }
};

TEST_F(PortReadingsTest, ThePadsLeftAndRightSidestepAndLeftWins) {
  struct Case {
    uint16_t buttons;
    float strafe;
  };
  const Case cases[] = {{0, 0.0f},
                        {WPAD_BUTTON_LEFT, -1.0f},
                        {WPAD_BUTTON_RIGHT, 1.0f},
                        {WPAD_BUTTON_LEFT | WPAD_BUTTON_RIGHT, -1.0f},
                        {WPAD_BUTTON_UP | WPAD_BUTTON_A, 0.0f}};
  Connect({0});
  for (const Case& c : cases) {
    source.remotes[0].buttons = c.buttons;
    Frames(1);
    EXPECT_EQ(PadStrafe(0), c.strafe) << c.buttons;
    EXPECT_EQ(PadStrafe(1), 0.0f) << "a port without a remote";
  }
  // Port numbers run from 0 to 3, so -1 and 4 lie just outside each end and read 0.
  EXPECT_EQ(PadStrafe(-1), 0.0f);
  EXPECT_EQ(PadStrafe(4), 0.0f);
}

TEST_F(PortReadingsTest, TheNunchuksSidewaysAccelerationIsTheNewestSampleOfThePortsChannel) {
  Connect({0});
  // Two passes on one channel: the second expects -1 g although +1 g was delivered a frame
  // earlier, so an older sample or an average would fail.
  for (const int counts : {kWpadCountsPerG, -kWpadCountsPerG}) {
    source.remotes[0].nunchuk.x = static_cast<int16_t>(counts);
    Frames(1);
    EXPECT_NEAR(NunchukSideways(0), counts > 0 ? 1.0f : -1.0f, 0.05f);
  }
  EXPECT_EQ(NunchukSideways(1), 0.0f) << "a port without a channel";
  EXPECT_EQ(NunchukSideways(7), 0.0f);
}

TEST_F(PortReadingsTest, TheRemotesRecentAccelerationsComeNewestFirstUpToTheCapacity) {
  Connect({0});
  // These samples go straight into channel 0, with no call to Frames between them.
  kestrel::test::KaltoChannel channel(0);
  channel.Remote(1, 2, 3);
  channel.Remote(4, 5, 6);
  CVector3 samples[3];
  // The result is the number of samples written, 2 here although there is room for 3.
  ASSERT_EQ(RecentRemoteAccelerations(0, samples, 3), 2);
  EXPECT_EQ(samples[0], CVector3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(samples[1], CVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(RecentRemoteAccelerations(0, samples, 1), 1);
  EXPECT_EQ(RecentRemoteAccelerations(1, samples, 3), 0) << "a port without a channel";
}

}  // namespace
