// The remote library over a host source: probes, statuses, the pointer camera's dots,
// the stick clamp, the motor and the processed samples.

#include <gtest/gtest.h>

#include "platform/wpad/DotPair.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/KPAD.h"
#include "platform/wpad/WPAD.h"

namespace {

using namespace kestrel::wpad;

// Drives the remote library from a sample that the test edits in place, and checks what comes out.
// The fixture plugs a FixedSource into channel 0; a test changes source.sample, calls WPADProbe to
// have the library take it in, then reads a status. Motor commands travel the other way and land
// in the source's motor flag. The library is handed a pointer to a source that dies with the
// fixture, so TearDown gives channel 0 the idle source again.
class FixedSource : public InputSource {
 public:
  RemoteSample Sample(int32_t channel, int64_t) override {
    ++samples;
    return channel == 0 ? sample : RemoteSample{};
  }
  void SetMotor(int32_t, bool on) override { motor = on; }
  RemoteSample sample = IdleRemote();
  bool motor = false;
  int samples = 0;
};

// Channel 0 fed by a fixed source for the test; the library's start afterwards.
class Wpad : public testing::Test {
 protected:
  void SetUp() override { SetChannelSource(0, &source); }
  void TearDown() override {
    SetChannelSource(0, IdleRemoteSource());
    ResetChannels();
  }
  FixedSource source;
};

TEST_F(Wpad, TheLibraryStartsWithAnIdleRemoteOnChannelZeroOnly) {
  SetChannelSource(0, IdleRemoteSource());
  uint32_t type = 99;
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, WPAD_DEV_NUNCHUK);
  // 4 and -1 lie outside the channels and must answer like an empty one. type still holds the
  // nunchuk from the probe above, so the first pass also shows that a failed probe overwrites it.
  for (int32_t channel : {1, 2, 3, 4, -1}) {
    EXPECT_EQ(WPADProbe(channel, &type), WPAD_ERR_NO_CONTROLLER) << channel;
    EXPECT_EQ(type, WPAD_DEV_NONE);
  }
}

TEST_F(Wpad, ReadsGiveWhatTheLastProbeSaw) {
  source.sample.buttons = WPAD_BUTTON_A | WPAD_BUTTON_C;
  source.sample.stickX = 100;
  source.sample.stickY = -100;
  source.sample.remote = Acceleration{1, 2, 3};
  source.sample.nunchuk = Acceleration{4, 5, 6};
  source.sample.otherKey = true;
  uint32_t type = 0;
  ASSERT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
  source.sample.buttons = 0;  // not seen until the next probe
  source.sample.otherKey = false;
  EXPECT_TRUE(WPADIsOtherKeyHeld(0));
  for (int32_t channel : {-1, 1, 4}) EXPECT_FALSE(WPADIsOtherKeyHeld(channel)) << channel;
  WPADFSStatus status;
  WPADRead(0, &status);
  EXPECT_EQ(status.err, WPAD_ERR_NONE);
  EXPECT_EQ(status.dev, WPAD_DEV_NUNCHUK);
  EXPECT_EQ(status.button, WPAD_BUTTON_A | WPAD_BUTTON_C);
  EXPECT_EQ(status.accX, 1);
  EXPECT_EQ(status.fsAccZ, 6);
  EXPECT_EQ(status.obj[0].size, 0) << "the camera is off until switched on";
  // The sample's stick of 100, -100 must end at the two ends of the range with its signs kept.
  WPADClampStick(0, &status, WPAD_STICK_CLAMP_RANGE);
  EXPECT_EQ(status.fsStickX, kWpadStickRange);
  EXPECT_EQ(status.fsStickY, -kWpadStickRange);
  KPADStatus kpad;
  ASSERT_EQ(KPADRead(0, &kpad, 1), 1);
  // Raw acceleration counts 100 to the g: the remote's 3 reads as 0.03 and the nunchuk's 5 as
  // 0.05.
  EXPECT_FLOAT_EQ(kpad.acc.z, 0.03f);
  EXPECT_FLOAT_EQ(kpad.nunchukAcc.y, 0.05f);
  EXPECT_EQ(KPADRead(0, &kpad, 0), 0);
  EXPECT_EQ(KPADRead(1, &kpad, 1), 0) << "no remote";
}

TEST_F(Wpad, WithoutANunchukTheStatusHasNoNunchukPartAndTheClassicReadsItsHome) {
  source.sample.extension = Extension::None;
  // Z belongs to the nunchuk, so without one it must be dropped from the status while button 1
  // passes.
  source.sample.buttons = WPAD_BUTTON_Z | WPAD_BUTTON_1;
  uint32_t type = 0;
  ASSERT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, WPAD_DEV_NONE);
  WPADFSStatus status;
  WPADRead(0, &status);
  EXPECT_EQ(status.button, WPAD_BUTTON_1);
  WPADCLStatus classic;
  WPADReadClassic(0, &classic);
  EXPECT_EQ(classic.err, WPAD_ERR_NO_CONTROLLER);
  source.sample.extension = Extension::Classic;
  source.sample.classicHome = true;
  ASSERT_EQ(WPADProbe(0, &type), WPAD_ERR_NONE);
  EXPECT_EQ(type, WPAD_DEV_CLASSIC);
  WPADReadClassic(0, &classic);
  EXPECT_EQ(classic.err, WPAD_ERR_NONE);
  EXPECT_EQ(classic.clButton, WPAD_CL_BUTTON_HOME);
}

TEST_F(Wpad, TheCameraSeesTheBarAsTwoLevelDotsMirroredAgainstTheAim) {
  KPADEnableDPD(0);
  EXPECT_TRUE(WPADIsDpdEnabled(0));
  uint32_t type = 0;
  WPADProbe(0, &type);
  WPADFSStatus status;
  WPADRead(0, &status);
  EXPECT_EQ(status.obj[1].x - status.obj[0].x, kDotSeparation);
  // Half the separation added to the left dot gives the middle of the bar, which for an idle
  // remote is the middle of a 1024 by 768 camera.
  EXPECT_NEAR(status.obj[0].x + kDotSeparation / 2, 512, 1) << "the screen's centre is the camera's";
  EXPECT_NEAR(status.obj[0].y, 384, 1);
  EXPECT_EQ(status.obj[0].y, status.obj[1].y);
  EXPECT_EQ(status.obj[2].size, 0);
  KPADStatus kpad;
  KPADRead(0, &kpad, 1);
  EXPECT_EQ(kpad.dpdValid, 2);
  // Aiming right and down moves the dots left and up in the camera.
  source.sample.pointer = PointerAim{true, 600, 400};
  WPADProbe(0, &type);
  WPADFSStatus moved;
  WPADRead(0, &moved);
  EXPECT_LT(moved.obj[0].x, status.obj[0].x);
  EXPECT_LT(moved.obj[0].y, status.obj[0].y);
  // An aim off the screen must give dots of size 0 even though the camera is still on.
  source.sample.pointer = PointerAim{false, 0, 0};
  WPADProbe(0, &type);
  WPADRead(0, &moved);
  EXPECT_EQ(moved.obj[0].size, 0);
  KPADDisableDPD(0);
  EXPECT_FALSE(WPADIsDpdEnabled(0));
}

// The game maps the dots' mirrored centre back to the screen: across by 1.15 about
// the camera's centre, then the inner 820-pixel frame from 102 stretched over the
// screen's width (down likewise with 1.1, 448 and 160). The aim lands where it was.
TEST_F(Wpad, TheGamesPointerMappingLandsOnTheAimedPixel) {
  // The two opposite corners push the dots furthest, so they also test that both dots stay within
  // the camera's width.
  for (const PointerAim aim : {PointerAim{true, 0, 0}, PointerAim{true, 639, 479}, PointerAim{true, 100, 300}}) {
    DPDObject dots[WPAD_DPD_MAX_OBJECTS];
    AimToDots(aim, dots);
    const double centreX = (dots[0].x + dots[1].x) / 2.0, centreY = (dots[0].y + dots[1].y) / 2.0;
    // The factors are -1/1024 and about 1/768, which turn distances from the centre into fractions
    // of the camera's size; the minus sign undoes the mirroring. A centreX of 256 gives across
    // 0.25, senseX 806.4 and a screen position of about 549.8.
    const double across = (centreX - 512) * -0.0009765625, down = (centreY - 384) * 0.0013020834;
    const double senseX = 1024 * (0.5 + 1.15 * across), senseY = 768 * (0.5 - 1.1 * down);
    // The 0.5 compares with the middle of the aimed pixel. One camera unit is about 0.9 of a
    // screen pixel across and 1.2 down, so the tolerance leaves room for roughly one unit of
    // error.
    EXPECT_NEAR((senseX - 102) * 640 / 820, aim.x + 0.5, 1.0) << aim.x;
    EXPECT_NEAR((senseY - 160) * 480 / 448, aim.y + 0.5, 1.0) << aim.y;
    for (int i = 0; i < 2; ++i) {
      EXPECT_GE(dots[i].x, 0);
      EXPECT_LT(dots[i].x, kWpadCameraWidth);
    }
  }
}

TEST_F(Wpad, TheMotorFollowsTheCommandsAndAnUnpluggedRemoteReadsAsNone) {
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  EXPECT_TRUE(source.motor);
  EXPECT_TRUE(IsMotorRunning(0));
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  EXPECT_FALSE(source.motor);
  source.sample.connected = false;
  uint32_t type = 0;
  EXPECT_EQ(WPADProbe(0, &type), WPAD_ERR_NO_CONTROLLER);
  // Left unset on purpose of the check: the read has to fill in the error and clear the buttons
  // even with no remote.
  WPADFSStatus status;
  WPADRead(0, &status);
  EXPECT_EQ(status.err, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(status.button, 0);
}

TEST_F(Wpad, AccelerationParametersSmoothTheProcessedSample) {
  KPADSetAccParam(0, 0.5f, 0.5f);
  source.sample.remote = Acceleration{100, -100, 0};
  uint32_t type = 0;
  WPADProbe(0, &type);
  KPADStatus kpad;
  KPADRead(0, &kpad, 1);
  EXPECT_FLOAT_EQ(kpad.acc.x, 0.5f);   // half of the 1 g step
  EXPECT_FLOAT_EQ(kpad.acc.y, -0.5f);
  // The smoothed value carries over between reads: from 0.5 towards 1.2 is 0.7, and half of that
  // added gives 0.85.
  source.sample.remote = Acceleration{120, -100, 0};
  WPADProbe(0, &type);
  KPADRead(0, &kpad, 1);
  EXPECT_FLOAT_EQ(kpad.acc.x, 0.85f);  // beyond the play radius: half the way again
  // With no play radius and full weight the output follows the sample at once, so x reaches 1.2
  // and y -1.0, the two parts of the length checked below.
  KPADSetAccParam(0, 0.0f, 1.0f);
  WPADProbe(0, &type);
  KPADRead(0, &kpad, 1);
  EXPECT_FLOAT_EQ(kpad.acc.x, 1.2f);
  EXPECT_FLOAT_EQ(kpad.accValue, std::sqrt(1.2f * 1.2f + 1.0f));
}

}  // namespace
