// The aiming side of the motions: the pointer's recovery when the bar is lost, its
// mapping to the screen and the turn response, the players' gesture and aim options
// read back within their limits, the dead-zone and calibration screens, the parachute
// steering and the quick turn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/Calibration.h"
#include "input/DirectionDetection.h"
#include "input/GestureCallbacks.h"
#include "input/GestureOptions.h"
#include "input/InputSteps.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "game/Services.h"
#include "render/CScreen.h"
#include "tests/input/InputFixture.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/UiServices.h"

namespace {

// A fresh profile in a core settings block of the test's own, on a 640 x 480 screen
// whose 2D layer covers it whole.
class AimingTest : public kestrel::test::InputTest {
 protected:
  // The settings and screen values are globals shared with other tests, so they are saved before
  // being replaced. The options are reset after the block is zeroed, since the zeroing would wipe
  // their defaults.
  void SetUp() override {
    InputTest::SetUp();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    core_.profile.controllerOptions.TotalReset();
    g_GameSettings.AttachCoreSettings(&core_);
    savedWidth_ = CScreen::m_sWidth;
    savedHeight_ = CScreen::m_sHeight;
    savedScale_[0] = CScreen::m_2dXScale;
    savedScale_[1] = CScreen::m_2dYScale;
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 480;
    CScreen::m_2dXScale = CScreen::m_2dYScale = 1.0f;
  }
  void TearDown() override {
    // Closing the dead-zone screen stores its zones in the current options, so it has to happen
    // while the test's own block is attached. The saved block goes back before core_ is destroyed.
    disableDeadzoneConfiguration(deadzoneConfiguration().port);
    disableAimingCalibration(0);
    resetSimulatedInput();
    resetPointerRecovery();
    resetDirectionDetection();
    CScreen::m_sWidth = savedWidth_;
    CScreen::m_sHeight = savedHeight_;
    CScreen::m_2dXScale = savedScale_[0];
    CScreen::m_2dYScale = savedScale_[1];
    g_GameSettings.AttachCoreSettings(savedCore_);
    InputTest::TearDown();
  }
  SControllerOptions& Options() { return core_.profile.controllerOptions; }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedWidth_ = 0, savedHeight_ = 0;
  float savedScale_[2] = {};
};

TEST_F(AimingTest, HalfWayToTheEdgeTurnsAtTheCurvesResponse) {
  Options().innerDeadZone = 0.0f;
  Options().outerDeadZone = 1.0f;
  EXPECT_NEAR(AxisResponse(0.5f, 0.8f), 0.27434f, 0.00001f);
  int x = 0, y = 0;
  createRightAxisFromScreenCoords(CVector2(480.0f, 240.0f), x, y, 0);
  // The point 480 is half way from the centre 320 to the edge 640. The axis runs from 1 through
  // 128 to 255, so a response of 0.27434 gives 162.8, cut to 162.
  EXPECT_EQ(x, static_cast<int>(1.0f + 127.0f * (1.0f + AxisResponse(0.5f, 0.8f))));
  EXPECT_EQ(y, 128) << "the centre line";
  createRightAxisFromScreenCoords(CVector2(0.0f, 480.0f), x, y, 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 255);
  // The deflection is still 0.5, now below the inner zone of 0.6, so the axis falls back to its
  // centre value.
  Options().innerDeadZone = 0.6f;
  createRightAxisFromScreenCoords(CVector2(480.0f, 240.0f), x, y, 0);
  EXPECT_EQ(x, 128) << "inside the inner dead zone";
}

TEST_F(AimingTest, ALostPointerHoldsThenGlidesToTheCentreInFortyFrames) {
  PointerRecovery recovery;
  CVector2 p(0.4f, -0.2f), r(0.4f, -0.2f);
  RecoverPointer(recovery, true, p, r);
  int frames = 0;
  // Frames count from 0, so indices 0 to 44 are the first 45 bad frames, whose output is left as
  // passed in. The glide begins at index 45 and is done at 84. The limit of 200 only ends the loop
  // if the glide never finishes.
  for (; frames < 200; ++frames) {
    CVector2 lostP(0.0f, 0.0f), lostR(0.0f, 0.0f);
    RecoverPointer(recovery, false, lostP, lostR);
    if (frames < 45) {
      EXPECT_EQ(lostP.x, 0.0f) << "the output's own value up to 45 bad frames";
    } else if (recovery.correctionDone) {
      break;
    }
  }
  EXPECT_EQ(frames - 45 + 1, 40) << "the 46th bad frame starts a glide of 40 frames";
  // The glide moves lastGood itself from 0.4 to the centre, so it no longer holds the last
  // position sensed.
  EXPECT_NEAR(recovery.lastGood.x, 0.0f, 1e-6f);
  CVector2 back(0.3f, 0.1f), backRaw(0.3f, 0.1f);
  RecoverPointer(recovery, true, back, backRaw);
  EXPECT_EQ(back.x, 0.3f) << "seen again: the sensed position at once";
  // A new record has no good position to hold or glide from. The passed 0.3 is replaced at once,
  // without the wait of 45 frames.
  PointerRecovery never;
  CVector2 q(0.3f, 0.3f), qr(0.3f, 0.3f);
  RecoverPointer(never, false, q, qr);
  EXPECT_EQ(q.x, 0.0f) << "a port that never saw the bar aims at the centre";
}

TEST_F(AimingTest, TheSensorFrameMapsOntoTheScreenThroughItsInnerFrame) {
  CVector2 centre(512.0f, 384.0f);
  CProcessInput::ProcessCoreControllerPointerForJoystick(centre, 0);
  // The inner frame starts at 102, 160 and measures 820 by 448. The sensor centre gives 410 * 640
  // / 820 = 320 and 224 * 480 / 448 = 240, the centre of the screen.
  EXPECT_FLOAT_EQ(centre.x, (512.0f - 102.0f) * 640.0f / 820.0f);
  EXPECT_FLOAT_EQ(centre.y, (384.0f - 160.0f) * 480.0f / 448.0f);
  CVector2 corner(0.0f, 0.0f);
  CProcessInput::ProcessCoreControllerPointerForJoystick(corner, 0);
  EXPECT_FLOAT_EQ(corner.x, 0.0f) << "clamped into the inner frame first";
  EXPECT_FLOAT_EQ(corner.y, 0.0f);
  int a = 0, b = 0;
  // Converting NaN to an integer is undefined in C++, so the twist has to be checked before the
  // cast.
  CProcessInput::ProcessAxisRotation(2.0f, std::numeric_limits<float>::quiet_NaN(), a, b);
  EXPECT_EQ(a, 192);
  EXPECT_EQ(b, 0) << "a twist that went wrong reads level";
}

// The hook is a lambda without captures, so the flag it reads cannot be a local of the test.
bool g_levelInPlay = false;

// The cursors of a port's view follow its pointer only while a level is in play: the
// crosshair at the pointer, the second cursor beside it.
TEST_F(AimingTest, ThePointerCursorsFollowThePointerOnlyInPlay) {
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::test::SavedHooks<kestrel::input::Steps> steps(kestrel::input::g_steps);
  FillInputSteps();
  kestrel::game::g_services.levelInPlay = [] { return g_levelInPlay; };
  kestrel::game::g_services.levelIsShell = [] { return false; };
  CHeadsUpDisplay hud;
  CHeadsUpDisplay* const savedHud = CHeadsUpDisplay::sm_pActiveHUD;
  CHeadsUpDisplay::sm_pActiveHUD = &hud;
  Connect({0});
  for (const bool inPlay : {false, true}) {
    g_levelInPlay = inPlay;
    // Both cursors start far off the screen. A cursor that was not moved is then distinct from one
    // placed at a pointer near zero.
    hud.GetCrosshair().m_position.x = hud.GetSecondCursor().m_position.x = -1000.0f;
    Frames(1);
    CVector2 pointer;
    g_inputMgr.GetPointerCoords(0, pointer);
    if (inPlay) {
      EXPECT_EQ(hud.GetCrosshair().m_position.x, pointer.x);
      EXPECT_EQ(hud.GetCrosshair().m_position.y, pointer.y);
      EXPECT_EQ(hud.GetSecondCursor().m_position.x, pointer.x - 12.0f);
      EXPECT_EQ(hud.GetSecondCursor().m_position.y, pointer.y - 6.5f);
    } else {
      EXPECT_EQ(hud.GetCrosshair().m_position.x, -1000.0f) << "out of play the cursors stay";
      EXPECT_EQ(hud.GetSecondCursor().m_position.x, -1000.0f);
    }
  }
  g_levelInPlay = false;
  // The active HUD points at a local object, so the earlier pointer must be back before that
  // object is destroyed.
  CHeadsUpDisplay::sm_pActiveHUD = savedHud;
}

// Before an update places a port's pointer it is the centre of the port's view, as the
// processing gives a remote that never saw the bar; a placed pointer is kept until
// the pointers are reset.
TEST_F(AimingTest, APointerNoUpdateHasPlacedIsTheCentreOfItsView) {
  CVector2 pointer;
  g_inputMgr.GetPointerCoords(0, pointer);
  EXPECT_FALSE(g_inputMgr.IsPointerPlaced(0));
  EXPECT_EQ(pointer.x, 320.0f);
  EXPECT_EQ(pointer.y, 240.0f);
  // The corner 0, 0 is a real position. Whether a pointer was placed needs its own flag and cannot
  // be read from the coordinates.
  g_inputMgr.SetPointerCoords(0, CVector2(0.0f, 0.0f));
  g_inputMgr.GetPointerCoords(0, pointer);
  EXPECT_TRUE(g_inputMgr.IsPointerPlaced(0));
  EXPECT_EQ(pointer.x, 0.0f);
  EXPECT_EQ(pointer.y, 0.0f);
  // In a four-view split the last port's pointer is the centre of the lower right view.
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
    info->type = 3;
    return true;
  };
  kestrel::test::SavedHooks<kestrel::input::Steps> steps(kestrel::input::g_steps);
  FillInputSteps();
  CHeadsUpDisplay* const savedHud = CHeadsUpDisplay::sm_pActiveHUD;
  CHeadsUpDisplay hud;
  hud.Initialize(5);
  g_inputMgr.GetPointerCoords(3, pointer);
  // The lower right view covers 320 to 640 across and 240 to 480 down, so its centre is 480, 360.
  EXPECT_EQ(pointer.x, 480.0f);
  EXPECT_EQ(pointer.y, 360.0f);
  CHeadsUpDisplay::sm_pActiveHUD = savedHud;
  // Resetting the pointer processing forgets what was placed.
  resetPointerRecovery();
  EXPECT_FALSE(g_inputMgr.IsPointerPlaced(0));
  g_inputMgr.GetPointerCoords(0, pointer);
  // The pointer had been placed at 0, and the earlier HUD is active again, so 320 shows both that
  // the place was forgotten and that the full screen is the view.
  EXPECT_EQ(pointer.x, 320.0f);
}

TEST_F(AimingTest, ParachuteLeanHasADeadBandAndSteeringSurvivesAMissingNunchuk) {
  const float lean45 = 45.0f * 3.14159265f / 180.0f;
  // The Nunchuk tipped forward 45 degrees against a level remote.
  const ZQ::Kalto::Math::Coordinate3 remote{0, -100, 0};
  // This is the remote's level vector of length 100 turned by the lean angle, so the two devices
  // differ only by that tilt.
  const ZQ::Kalto::Math::Coordinate3 nunchuk{0, -100 * std::cos(lean45), 100 * std::sin(lean45)};
  const ParachuteSteering steering = SteerParachute(remote, nunchuk);
  EXPECT_NEAR(steering.lean, 1.0f, 1e-4f);
  // A lean of 1 scales to 128, one more than the axis allows, so the clamp is needed to end at
  // 127.
  EXPECT_EQ(std::clamp(static_cast<int>(128.0f * steering.lean), -127, 127), 127);
  const float lean20 = 20.0f * 3.14159265f / 180.0f;
  EXPECT_EQ(SteerParachute(remote, {0, -100 * std::cos(lean20), 100 * std::sin(lean20)}).lean, 0.0f);
  // A missing Nunchuk reads as a zero vector, which has no angle. The steering must come out as
  // numbers and the lean as exactly 0.
  const ParachuteSteering missing = SteerParachute(remote, {});
  EXPECT_FALSE(std::isnan(missing.turn));
  EXPECT_FALSE(std::isnan(missing.forward));
  EXPECT_EQ(missing.lean, 0.0f);
}

TEST_F(AimingTest, OptionsFromSaveDataAreReadWithinTheScreensLimits) {
  Options().innerDeadZone = 3.0f;
  // Comparisons with NaN are false, so a plain clamp may let it through. It has to be caught
  // separately, and the outer zone then reads as 1.
  Options().outerDeadZone = std::numeric_limits<float>::quiet_NaN();
  float inner = 0, outer = 0;
  getDeadzones(0, inner, outer, false);
  EXPECT_EQ(inner, kMaxInnerDeadZone);
  EXPECT_EQ(outer, 1.0f);
  Options().innerDeadZone = 0.5f;
  // Both values are within their own limits here but in the wrong order, so the outer zone is
  // raised to the inner 0.5.
  Options().outerDeadZone = 0.1f;
  getDeadzones(0, inner, outer, false);
  EXPECT_EQ(outer, 0.5f) << "never below the inner";
  Options().aimingCalibrated = 1;
  // The calibrated flag is set, yet a scale this large makes the answer no. The flag alone does
  // not decide it.
  Options().calibrationScaleX = 1e6f;  // points a millionth of a pixel apart
  Options().calibrationScaleY = 1.0f;
  EXPECT_FALSE(aimingHasBeenCalibrated(0, false));
  Options().gestureSensitivity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(getGestureSensitivity(0, false), 0.5f);
  setGestureSensitivity(0, false, 0.2f);
  EXPECT_FLOAT_EQ(getGestureSensitivity(0, false), 0.2f);
}

TEST_F(AimingTest, TheDeadZoneScreenMovesTheZonesWithTheStickAndStoresThem) {
  Connect({0});
  source.remotes[0].stickX = 58;  // fully right
  enableDeadzoneConfiguration(0, false);
  EXPECT_NE(*configuringDeadzones(0), 0);
  EXPECT_EQ(*configuringDeadzones(1), 0);
  // Twelve frames are enough to take the inner zone to its limit. The outer zone must give way if
  // the inner one reaches it, so that the pair stays in order.
  Frames(12);
  EXPECT_FLOAT_EQ(deadzoneConfiguration().inner, kMaxInnerDeadZone);
  EXPECT_GE(deadzoneConfiguration().outer, deadzoneConfiguration().inner);
  source.remotes[0].stickX = 0;
  source.remotes[0].stickY = -58;  // the outer zone shrinks, never below the inner
  Frames(12);
  EXPECT_FLOAT_EQ(deadzoneConfiguration().outer, kMaxInnerDeadZone);
  disableDeadzoneConfiguration(0);
  EXPECT_EQ(*configuringDeadzones(0), 0);
  // The screen works on its own copy of the zones, and disabling it is what writes them to the
  // options, with dynamicAim switched on as well.
  EXPECT_FLOAT_EQ(Options().innerDeadZone, kMaxInnerDeadZone);
  EXPECT_NE(Options().dynamicAim, 0);
}

TEST_F(AimingTest, TheCalibrationCarriesTheTwoPointsOntoTheTargets) {
  Connect({0});
  enableAimingCalibration(0, false);
  // Advancing is ignored until a frame with both dots has made the pointer valid, so the step
  // stays at 0 and no point is stored.
  advanceAimingCalibration(0);
  EXPECT_EQ(getCalibrationStep(), 0) << "no valid pointer seen";
  Frames(1);  // both dots seen
  updateAimingCalibrationScreen(0, 50.0f, 60.0f);
  ASSERT_TRUE(isPointerDataValid());
  advanceAimingCalibration(0);
  EXPECT_EQ(getCalibrationStep(), 1);
  // The first point was at x = 50, so the two are half a pixel apart. The scale divides by that
  // distance, and a tiny one would blow it up; the step waits for a better point.
  updateAimingCalibrationScreen(0, 50.5f, 400.0f);
  advanceAimingCalibration(0);
  EXPECT_EQ(getCalibrationStep(), 1) << "points less than a pixel apart across";
  updateAimingCalibrationScreen(0, 600.0f, 400.0f);
  advanceAimingCalibration(0);
  EXPECT_EQ(*configuringAimingCalibration(0), 0);
  ASSERT_TRUE(aimingHasBeenCalibrated(0, false));
  float ox, oy, sx, sy;
  getCalibrationData(0, ox, oy, sx, sy, false);
  // The targets are 25, 40 and 620, 410. Across, the scale is 595 / 550, about 1.08, with the
  // offset at 50; down, it is 370 / 340 with the offset at 60.
  EXPECT_FLOAT_EQ((50.0f - ox) * sx + 25.0f, 25.0f);
  EXPECT_FLOAT_EQ((600.0f - ox) * sx + 25.0f, 620.0f);
  EXPECT_FLOAT_EQ((400.0f - oy) * sy + 40.0f, 410.0f);
}

TEST_F(AimingTest, AQuickTurnWithTheTurnLimitOnEndsOnItsNextStep) {
  do180(2, false);
  ASSERT_TRUE(simulatedInputDoing180(2));
  EXPECT_FLOAT_EQ(simulatedTurn(2).remaining, -3.14159265f);
  float yaw = 0.0f;
  process180(2, nullptr, yaw);
  // One step puts a tenth of the half turn into the yaw, about -0.314 radians or 18 degrees.
  EXPECT_FLOAT_EQ(yaw, -3.14159265f / 10.0f);
  resetSimulatedInput();
  EXPECT_FALSE(simulatedInputDoing180(2));
}

}  // namespace
