// The camera's projections for each screen shape and split-screen layout, its
// derived matrices and the matrices it publishes to render methods, and when its
// shake may run: never while the game is paused, never started while the free-fly
// camera is on.

#include <gtest/gtest.h>

#include <cmath>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "platform/host/HostOptions.h"
#include "render/CCamera.h"
#include "render/FreeFlyCamera.h"
#include "ui/CPauseMenu.h"

namespace {

using kestrel::host::AspectRatio;
using kestrel::host::GetHostOptions;
using kestrel::host::HostOptions;
using kestrel::host::SetHostOptions;

// Checks all 16 elements without stopping at the first mismatch, so a failure shows the whole
// pattern of wrong cells. A tolerance of 0 asks for equal values.
void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, float tolerance) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_NEAR(actual.m[row][column], expected.m[row][column], tolerance)
          << "row " << row << " column " << column;
    }
  }
}

// Compares exactly and returns the answer instead of failing, so that a test can require two
// matrices to differ.
bool SameMatrix(const CMatrix& a, const CMatrix& b) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (a.m[row][column] != b.m[row][column]) return false;
    }
  }
  return true;
}

// Host options, the pause screen and the free-fly switch are shared by the whole process, not held
// by the camera. TearDown puts them back after each test, or a wide screen or a paused game would
// carry over into the next one.
class CameraTest : public testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  void TearDown() override {
    SetHostOptions(savedOptions_);
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    SetFreeFlyCameraOnForTests(false);
  }
  // Starts from the saved options, not the current ones, so repeated calls change the aspect and
  // nothing else.
  void SetWideScreen(bool wide) {
    HostOptions options = savedOptions_;
    options.aspect = wide ? AspectRatio::Wide16x9 : AspectRatio::Standard4x3;
    SetHostOptions(options);
  }

  // Copied while the fixture is being built, before a test body can change the options, so
  // TearDown has the earlier state to return to.
  HostOptions savedOptions_ = GetHostOptions();
  CCamera camera_;
};

struct PerspectiveCase {
  bool wide;
  int layout;
  float xScale;  // x extent as a multiple of tan(half angle)
  // A multiple of the same tangent as xScale, so the two together fix the shape of the view.
  float yScale;
};

// Layouts 1 and 2 halve the y extent, 3 and 4 halve the x extent, and 7, 11 and 12 give the same
// result as 0. Wide screen stretches x by 4/3 and leaves y alone, so 1 to 0.75 (4:3) becomes
// 1.33333 to 0.75 (16:9). For wide layout 3, tan(0.5) is about 0.5463, giving extents of about
// 0.3642 and 0.4097.
TEST_F(CameraTest, CalculateAndSetPerspectiveFollowsAspectAndLayout) {
  const PerspectiveCase cases[] = {
      {false, 0, 1.0f, 0.75f},         {false, 1, 1.0f, 0.375f},
      {false, 2, 1.0f, 0.375f},        {false, 3, 0.5f, 0.75f},
      {false, 4, 0.5f, 0.75f},         {false, 7, 1.0f, 0.75f},
      {false, 12, 1.0f, 0.75f},        {true, 0, 1.33333f, 0.75f},
      {true, 3, 1.33333f * 0.5f, 0.75f}, {true, 11, 1.33333f, 0.75f},
  };
  const float t = std::tan(0.5f);
  for (const PerspectiveCase& c : cases) {
    SetWideScreen(c.wide);
    camera_.Initialize(c.layout);
    camera_.CalculateAndSetPerspective(0.5f);
    EXPECT_TRUE(camera_.IsPerspective());
    EXPECT_NEAR(camera_.GetXExtent(), t * c.xScale, 1e-6f) << c.layout << " wide " << c.wide;
    EXPECT_NEAR(camera_.GetYExtent(), t * c.yScale, 1e-6f) << c.layout << " wide " << c.wide;
    // The scale applies to the tangent, not to the angle, so the field of view has to go back
    // through atan. Halving x gives about 0.533 radians, not 0.5.
    EXPECT_NEAR(camera_.GetHFOV(), 2.0f * std::atan(t * c.xScale), 1e-6f);
  }
}

// The argument is half the angle, so 0.5 comes back as a full angle of 1.0. Layout 1 cuts only the
// height.
TEST_F(CameraTest, TopHalfLayoutKeepsTheFullHorizontalAngle) {
  SetWideScreen(false);
  camera_.Initialize(1);
  camera_.CalculateAndSetPerspective(0.5f);
  EXPECT_NEAR(camera_.GetHFOV(), 1.0f, 1e-6f);
}

TEST_F(CameraTest, WideScreenHalfAngleOfThirtyFiveDegreesWidensToFortyThree) {
  SetWideScreen(true);
  camera_.Initialize(0);
  camera_.CalculateAndSetPerspective(0.610865f);
  EXPECT_NEAR(camera_.GetHFOV() * 0.5f * 180.0f / 3.14159265f, 43.0335f, 1e-3f);
}

TEST_F(CameraTest, ProjectionChangesRebuildTheClipMatrixAndRaiseTheChangedFlag) {
  camera_.SetNearPlane(0.5f);
  camera_.SetFarPlane(200.0f);
  camera_.SetPerspective(0.6f, 0.4f);
  // Lowers the flag raised by the setup, so the check further down sees the one raised by
  // SetOrthographic.
  camera_.ClearProjectionChanged();
  camera_.BeginUpdate(1.0f);
  CMatrix expected;
  // The perspective projection reaches 100 times past the far distance.
  expected.Perspective(std::tan(0.6f), std::tan(0.4f), 0.5f, 20000.0f);
  ExpectMatrixNear(camera_.GetCameraToClip(), expected, 1e-4f);
  EXPECT_FLOAT_EQ(camera_.GetVFOV(), 0.8f);

  camera_.SetOrthographic(320.0f, 240.0f);
  EXPECT_TRUE(camera_.IsProjectionChanged());
  EXPECT_FALSE(camera_.IsPerspective());
  EXPECT_EQ(camera_.GetHFOV(), 0.0f);
  camera_.BeginUpdate(1.0f);
  // The orthographic projection uses the far distance as it is, 200, without the factor of 100.
  expected.Orthographic(320.0f, 240.0f, 0.5f, 200.0f);
  ExpectMatrixNear(camera_.GetCameraToClip(), expected, 1e-6f);
}

// Takes a camera-space point out to world space and back, so the two matrices must be inverses of
// each other for a camera that is both moved and turned.
TEST_F(CameraTest, WorldToCameraPutsTheEyeAtTheOriginLookingDownY) {
  camera_.SetPosition(CVector3(10.0f, -4.0f, 2.0f));
  camera_.Yaw(1.2f);
  camera_.Pitch(-0.3f);
  camera_.BeginUpdate(1.0f);
  const CMatrix& toWorld = camera_.GetTMLocalToWorld();
  const CVector3 ahead = toWorld.TransformPoint(CVector3(1.0f, 5.0f, -2.0f));
  const CVector3 back = camera_.GetWorldToCamera().TransformPoint(ahead);
  EXPECT_NEAR(back.x, 1.0f, 1e-4f);
  EXPECT_NEAR(back.y, 5.0f, 1e-4f);
  EXPECT_NEAR(back.z, -2.0f, 1e-4f);
  CMatrix expected;
  // Points are row vectors, with the translation in the last row, so the matrix applied first
  // stands on the left.
  expected.Multiply(camera_.GetWorldToCamera(), camera_.GetCameraToClip());
  ExpectMatrixNear(camera_.GetWorldToClip(), expected, 1e-6f);
}

TEST_F(CameraTest, EveryTransformChangeIsSeenByTheNextUpdate) {
  struct Change {
    const char* name;
    void (*apply)(CCamera&);
  };
  const Change changes[] = {
      {"Move", [](CCamera& c) { c.Move(CVector3(1.0f, 2.0f, 3.0f)); }},
      {"SetPosition", [](CCamera& c) { c.SetPosition(CVector3(4.0f, 0.0f, 0.0f)); }},
      {"Yaw", [](CCamera& c) { c.Yaw(0.5f); }},
      {"Pitch", [](CCamera& c) { c.Pitch(0.5f); }},
      {"Roll", [](CCamera& c) { c.Roll(0.5f); }},
      {"Rotate", [](CCamera& c) { c.Rotate(CVector3(0.0f, 0.0f, 1.0f), 0.5f); }},
      {"SetBasis", [](CCamera& c) {
         // Three perpendicular unit vectors, the third being the cross product of the first two: a
         // quarter turn about z with no scale or mirroring.
         c.SetBasis(CVector3(0.0f, 1.0f, 0.0f), CVector3(-1.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
       }},
      {"Transform", [](CCamera& c) {
         CMatrix m;
         m.BuildTrans(CVector3(0.0f, 0.0f, 7.0f));
         c.Transform(m);
       }},
      {"PreTransform", [](CCamera& c) {
         CMatrix m;
         m.BuildTrans(CVector3(0.0f, 7.0f, 0.0f));
         c.PreTransform(m);
       }},
  };
  for (const Change& change : changes) {
    CCamera camera;
    // Brings the view up to date before the change, so the second update has to notice the change
    // itself and cannot pass merely by being the first.
    camera.BeginUpdate(1.0f);
    change.apply(camera);
    camera.BeginUpdate(1.0f);
    CMatrix expected;
    expected.FastInverse(camera.GetTMLocalToWorld());
    ExpectMatrixNear(camera.GetWorldToCamera(), expected, 1e-6f);
    // The inverse check alone would also pass if the change had done nothing, since both matrices
    // would still be identity.
    EXPECT_FALSE(SameMatrix(camera.GetWorldToCamera(), CMatrix(true)))
        << change.name << " left the view as it was";
  }
}

TEST_F(CameraTest, PublishedMatricesFollowTheUpdatedCameraInBigEndian) {
  CCamera::InitClass();
  camera_.SetPosition(CVector3(3.0f, 4.0f, 5.0f));
  camera_.BeginUpdate(1.0f);
  bool found = false;
  const auto* position = static_cast<const kestrel::be_f32*>(
      ZQGL::DynamicLoader::GetRegisteredVar("Camera::CameraPosition", found));
  ASSERT_TRUE(found);
  EXPECT_EQ(static_cast<float>(position[0]), 3.0f);
  EXPECT_EQ(static_cast<float>(position[1]), 4.0f);
  EXPECT_EQ(static_cast<float>(position[2]), 5.0f);
  const auto* worldToCamera = static_cast<const kestrel::be_f32*>(
      ZQGL::DynamicLoader::GetRegisteredVar("Camera::WorldToCamera", found));
  ASSERT_TRUE(found);
  // Element 12 is row 3, column 0, the x translation. The camera is not turned, so an eye at x = 3
  // moves the world by -3.
  EXPECT_EQ(static_cast<float>(worldToCamera[12]), -3.0f);
  EXPECT_EQ(CCamera::g_CameraToWorld.GetPos(), CVector3(3.0f, 4.0f, 5.0f));
  ZQGL::DynamicLoader::gSymbolPool.FreeMemory();
}

TEST_F(CameraTest, ResetReturnsTheCameraToTheOrigin) {
  camera_.SetPosition(CVector3(3.0f, 4.0f, 5.0f));
  camera_.Yaw(0.7f);
  camera_.Reset();
  camera_.BeginUpdate(1.0f);
  // With a tolerance of 0, Reset must restore an exact identity; turning back by -0.7 could leave
  // rounding behind.
  ExpectMatrixNear(camera_.GetWorldToCamera(), CMatrix(true), 0.0f);
}

// The remaining time goes from 55 to 50, stays at 50 through the paused update, and reaches 45
// after the game resumes. The paused update must also leave the matrix alone, not just the clock.
TEST_F(CameraTest, ShakeHoldsStillWhilePausedAndResumesWhereItStopped) {
  camera_.Initialize(0);
  camera_.StartCameraShake(4, nullptr, 1.0f);
  camera_.PostUpdate(5.0f);
  // A copy, not a reference, because later updates change the camera's own matrix.
  const CMatrix before = camera_.GetTMLocalToWorld();
  g_PauseScreen.PauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  camera_.PostUpdate(5.0f);
  EXPECT_EQ(camera_.GetShaker().GetRemainingTime(), 50.0f);
  ExpectMatrixNear(camera_.GetTMLocalToWorld(), before, 0.0f);
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  camera_.PostUpdate(5.0f);
  EXPECT_EQ(camera_.GetShaker().GetRemainingTime(), 45.0f);
  EXPECT_NE(camera_.GetTMLocalToWorld().m[0][0], before.m[0][0]);
}

// A request made while the free-fly camera is on leaves the shaker at rest. The same request
// afterwards runs for the full 55 of preset 5.
TEST_F(CameraTest, ShakeIsNotStartedWhileTheFreeFlyCameraIsOn) {
  camera_.Initialize(0);
  SetFreeFlyCameraOnForTests(true);
  camera_.StartCameraShake(5, nullptr, 1.0f);
  EXPECT_EQ(camera_.GetShaker().GetRemainingTime(), 0.0f);
  SetFreeFlyCameraOnForTests(false);
  camera_.StartCameraShake(5, nullptr, 1.0f);
  EXPECT_EQ(camera_.GetShaker().GetRemainingTime(), 55.0f);
}

// Half intensity gives 1.25, so the preset's own magnitude is 2.5. The duration of 6 is not
// scaled.
TEST_F(CameraTest, PresetShakeIsScaledByItsIntensity) {
  camera_.StartCameraShake(12, nullptr, 0.5f);
  EXPECT_FLOAT_EQ(camera_.GetShaker().GetMagnitude(), 1.25f);
  EXPECT_EQ(camera_.GetShaker().GetRemainingTime(), 6.0f);
}

}  // namespace
