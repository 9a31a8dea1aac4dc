// A port's device: the remote's status translated into the device state (buttons,
// analog bytes, the Nunchuk stick, accelerations), the pointer rebuilt from the dots,
// and the rumble motor with its safety limit.

#include <gtest/gtest.h>

#include "input/CRevDevice.h"
#include "tests/input/InputFixture.h"
#include "ui/CPauseMenu.h"

namespace {

using kestrel::test::InputTest;

// A device of its own on channel 0 (not a port's).
class DeviceTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    source.remotes[0] = kestrel::wpad::IdleRemote();
    device.SetChannel(0);
    device.Reset();
  }
  // Each call is one update, so the number of Read calls is the number of samples taken. A later
  // Read can change what an earlier reference shows: check a state before reading again.
  const SInputState& Read() {
    device.Update();
    return device.GetState();
  }
  CRevDevice device;
};

TEST_F(DeviceTest, TheStickMapsToBytesAboutTheCentreWithTheVerticalInverted) {
  struct Case {
    int8_t x, y;
    uint8_t byteX, byteY;
  };
  // The range is 58 counts either way, scaled to 127 about 128. Half of it, 29, gives 128 + 63.5,
  // cut to 191. The vertical is subtracted instead, so 58 gives 1, and -127, clamped to -58, gives
  // 255.
  const Case cases[] = {{58, 58, 255, 1}, {-58, -58, 1, 255}, {0, 0, 128, 128}, {29, 0, 191, 128},
                        {100, -127, 255, 255}};  // beyond the range: clamped first
  for (const Case& c : cases) {
    source.remotes[0].stickX = c.x;
    source.remotes[0].stickY = c.y;
    const SInputState& state = Read();
    EXPECT_EQ(state.analog[kAnalogStickX], c.byteX) << int(c.x);
    EXPECT_EQ(state.analog[kAnalogStickY], c.byteY) << int(c.y);
    EXPECT_EQ(state.analog[kAnalogSecondStickX], 0);
  }
}

TEST_F(DeviceTest, ButtonsBecomeTheGamesBitsAndBytes) {
  source.remotes[0].buttons = WPAD_BUTTON_A | WPAD_BUTTON_2 | WPAD_BUTTON_C | WPAD_BUTTON_LEFT | WPAD_BUTTON_PLUS;
  source.remotes[0].remote = kestrel::wpad::Acceleration{1, 2, 3};
  source.remotes[0].nunchuk = kestrel::wpad::Acceleration{4, 5, 6};
  const SInputState& state = Read();
  EXPECT_EQ(state.buttons, kButtonA | kButton2 | kButtonC | kButtonPadLeft | kButtonPlus);
  EXPECT_EQ(state.analog[kAnalogA], 255);
  EXPECT_EQ(state.analog[kAnalogB], 0);
  EXPECT_EQ(state.analog[kAnalog2], 255);
  EXPECT_EQ(state.analog[kAnalogC], 255);
  EXPECT_EQ(state.analog[kAnalogPadLeft], 255);
  EXPECT_EQ(state.analog[kAnalogPlus], 255);
  const int32_t accelerations[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(state.accelerations[i], accelerations[i]);
  // Without its Nunchuk C and Z read nothing.
  source.remotes[0].extension = kestrel::wpad::Extension::None;
  EXPECT_EQ(Read().analog[kAnalogC], 0);
  EXPECT_EQ(device.GetState().buttons & kButtonC, 0);
}

TEST_F(DeviceTest, HomeSetsTheGlobalFlagAndAClassicControllersHomeCounts) {
  // The flag is static, shared by all devices, so it is cleared before the checks and again after
  // them; left set, it would reach later tests.
  CRevDevice::sm_bAnyRemoteHoldsHome = false;
  source.remotes[0].extension = kestrel::wpad::Extension::Classic;
  source.remotes[0].classicHome = true;
  const SInputState& state = Read();
  EXPECT_EQ(state.buttons & kButtonHome, kButtonHome);
  EXPECT_EQ(state.analog[kAnalogHome], 255);
  EXPECT_FALSE(CRevDevice::sm_bAnyRemoteHoldsHome) << "only the remote's own HOME sets the flag";
  source.remotes[0].buttons = WPAD_BUTTON_HOME;
  Read();
  EXPECT_TRUE(CRevDevice::sm_bAnyRemoteHoldsHome);
  CRevDevice::sm_bAnyRemoteHoldsHome = false;
}

TEST_F(DeviceTest, ThePointerIsTheMirroredDotsCentreAveragedOverThreeSamples) {
  CRevDevice::sm_bDPDsEnabled = true;
  Read();  // switches the camera on
  Read();
  Read();
  // The reads after the first fill the three-sample average. The idle remote's dots do not move
  // between them, so the average equals the midpoint of the newest pair, which the pointer check
  // below relies on.
  const SInputState& state = Read();
  EXPECT_EQ(state.objectCount, 2);
  const CRevDevice::DotPair pair = device.GetNewestDotPair();
  EXPECT_EQ(pair.x1 - pair.x0, -200) << "mirrored";
  EXPECT_FLOAT_EQ(state.pointer[0], static_cast<float>(pair.x0 + (pair.x1 - pair.x0) / 2));
  CRevDevice::sm_bDPDsEnabled = false;
  Read();
  EXPECT_FALSE(WPADIsDpdEnabled(0));
  EXPECT_EQ(device.GetState().objectCount, 0);
  CRevDevice::sm_bDPDsEnabled = true;
}

DPDObject Dot(int16_t x, int16_t y) { return DPDObject{x, y, 3, 0}; }

TEST_F(DeviceTest, ALostDotIsPlacedOffTheSensorOrByDistance) {
  // The last pair (mirrored): (400, 50) and (600, 50).
  const DPDObject two[4] = {Dot(624, 718), Dot(424, 718), {}, {}};
  device.PushDpd(two);
  // One dot at mirrored (420, 50): a partner 200 right stays on the sensor, one 200
  // left too; by distance to the last pair the seen dot is the first.
  const DPDObject one[4] = {Dot(604, 718), {}, {}, {}};
  // The kept span is (200, 0). As the first dot the pair would be (420, 620), 20 from the last
  // one; as the second it would be (220, 420), 180 away.
  device.PushDpd(one);
  CRevDevice::DotPair pair = device.GetNewestDotPair();
  EXPECT_EQ(pair.x0, 420);
  EXPECT_EQ(pair.x1, 620);
  // Equally near either way: the seen dot is taken as the second.
  const DPDObject tie[4] = {Dot(504, 718), {}, {}, {}};  // mirrored (520, 50), last pair (420, 620)
  // As the first dot the pair would be (520, 720), as the second (320, 520): both lie 100 from
  // (420, 620) and both stay on the sensor.
  device.PushDpd(tie);
  EXPECT_EQ(device.GetNewestDotPair().x1, 520);
  // A partner that would fall above the sensor is the lost dot.
  const DPDObject vertical[4] = {Dot(400, 768), Dot(400, 568), {}, {}};
  device.PushDpd(vertical);  // mirrored (624, 0) and (624, 200): span (0, 200)
  const DPDObject top[4] = {Dot(400, 700), {}, {}, {}};  // mirrored (624, 68)
  // The seen 68 is nearer the old first dot at 0 than the second at 200, so distance alone would
  // take it as the first. A partner outside the view decides before that: 68 - 200 = -132 is off
  // the sensor, so the seen dot is the second.
  device.PushDpd(top);
  pair = device.GetNewestDotPair();
  EXPECT_EQ(pair.y0, -132) << "the unclamped partner above the top";
  EXPECT_EQ(pair.y1, 68);
}

TEST_F(DeviceTest, WithNoDotsThePairKeepsMovingByAFifthOfHalfItsLastMotion) {
  // Six pushes, so that the newest pair has one five pushes older to measure its motion against:
  // x0 runs from 200 to 250.
  for (int16_t step = 0; step < 6; ++step) {
    const DPDObject dots[4] = {Dot(static_cast<int16_t>(824 - 10 * step), 384),
                               Dot(static_cast<int16_t>(624 - 10 * step), 384), {}, {}};
    device.PushDpd(dots);  // mirrored x0 = 200 + 10 step
  }
  const DPDObject none[4] = {};
  device.PushDpd(none);
  // The pair five pushes older is 50 behind: 250 + truncate(0.5 x 50) / 5 = 255.
  EXPECT_EQ(device.GetNewestDotPair().x0, 255);
  // The estimate of 255 is now part of the history, and the pair five pushes before it is at 210,
  // so the motion is 45: 22 / 5 = 4 in whole numbers.
  device.PushDpd(none);
  EXPECT_EQ(device.GetNewestDotPair().x0, 259);  // 255 + truncate(0.5 x 45) / 5
}

// Frames of rumble until the motor state changes, at most `limit`.
int FramesUntilMotor(CRevDevice& device, bool on, int limit) {
  // The state is read after each update, so 0 means the first update already did it, and a result
  // equal to the limit means it did not happen.
  for (int frame = 0; frame < limit; ++frame) {
    device.UpdateActuators(1.0f);
    if (device.IsMotorOn() == on) return frame;
  }
  return limit;
}

TEST_F(DeviceTest, RumbleAt240StaysOnAndAt20NeverStarts) {
  device.SetActuatorFX(13, 0, 240.0f / 255.0f, 10.0f);
  ASSERT_EQ(FramesUntilMotor(device, true, 10), 0);
  EXPECT_TRUE(source.motor[0]);
  for (int frame = 0; frame < 120; ++frame) {
    device.UpdateActuators(1.0f);
    ASSERT_TRUE(device.IsMotorOn()) << frame;
  }
  device.SetActuatorFX(0, 0, 0.0f, 0.0f);
  EXPECT_EQ(FramesUntilMotor(device, false, 10), 0);
  device.SetActuatorFX(13, 0, 20.0f / 255.0f, 10.0f);
  // At 59.94 frames a second 600 frames span the effect's ten seconds, so the motor stayed off for
  // its whole length.
  EXPECT_EQ(FramesUntilMotor(device, true, 600), 600);
}

TEST_F(DeviceTest, EffectsOfTheTableStartTheirIntensities) {
  struct Case {
    int32_t effect;
    uint8_t actuator;
    bool started;
    int32_t storedEffect;
    float intensity;
  };
  // Effects 5, 9, 10 and 12 have a fixed strength and ignore the 0.5 passed in, while effect 1
  // keeps it. Effect 5 on actuator 1 is stored as 10. Asking for actuator 1 still fills slot 0,
  // the one checked below.
  const Case cases[] = {{5, 1, true, 10, 177.0f},  {10, 0, true, 10, 177.0f}, {9, 0, true, 9, 100.0f},
                        {12, 1, true, 12, 255.0f}, {1, 0, true, 1, 0.5f},     {13, 1, false, 0, 0.0f},
                        {0, 1, false, 0, 0.0f},    {14, 0, false, 0, 0.0f}};
  for (const Case& c : cases) {
    device.Reset();
    CRevDevice fresh;
    fresh.SetChannel(0);
    fresh.SetActuatorFX(c.effect, c.actuator, 0.5f, 2.0f);
    const SActuator& a = fresh.GetActuator(0);
    EXPECT_EQ(a.active, c.started) << c.effect;
    if (!c.started) continue;
    EXPECT_EQ(a.effect, c.storedEffect) << c.effect;
    EXPECT_EQ(a.intensity, c.intensity) << c.effect;
    EXPECT_EQ(a.remaining, 2.0f);
  }
}

TEST_F(DeviceTest, RumbleLongerThan15SecondsStopsFor5) {
  constexpr float kFramesPerSecond = 59.94f;
  // The effect lasts 60 seconds, four times the limit, so the stop cannot be its own end, and
  // after the 5 seconds of rest enough of it is left to start the motor again.
  device.SetActuatorFX(13, 0, 1.0f, 60.0f);
  ASSERT_EQ(FramesUntilMotor(device, true, 10), 0);
  const int on = FramesUntilMotor(device, false, 3000);
  EXPECT_NEAR(on / kFramesPerSecond, 15.0f, 0.1f);
  EXPECT_TRUE(device.IsVibrationHeldOff());
  const int off = FramesUntilMotor(device, true, 3000);
  EXPECT_NEAR(off / kFramesPerSecond, 5.0f, 0.1f);
  EXPECT_FALSE(device.IsVibrationHeldOff());
}

TEST_F(DeviceTest, ThePauseScreenStopsTheMotor) {
  device.SetActuatorFX(11, 0, 0.0f, 10.0f);
  ASSERT_EQ(FramesUntilMotor(device, true, 10), 0);
  g_PauseScreen.PauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  device.UpdateActuators(1.0f);
  EXPECT_FALSE(device.IsMotorOn());
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  // The pause stopped the motor but kept the effect, so it resumes on the first update without a
  // new SetActuatorFX.
  EXPECT_EQ(FramesUntilMotor(device, true, 10), 0);
}

TEST_F(DeviceTest, WithoutARemoteTheMotorWaits) {
  source.remotes[0].connected = false;
  device.SetActuatorFX(11, 0, 0.0f, 10.0f);
  EXPECT_EQ(FramesUntilMotor(device, true, 10), 10);
}

}  // namespace
