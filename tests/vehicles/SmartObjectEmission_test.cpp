// Debris thrown out of smart objects: where each piece stands, how it is turned and
// pushed. The frame's forward and up axes are made unit (or zero when their length
// cannot be trusted); a cone of 0 without speed variation pushes straight forward;
// spin 0 gives no turn whatever its variation; a box of 0 keeps the pieces at the
// frame's position and any other keeps them inside it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/StaticObjectFactory.h"
#include "tests/support/PrintChannelOn.h"
#include "vehicles/SmartObjectEmission.h"

namespace smart_object_emission_test {

using SmartObject::EmissionSettings;
using SmartObject::EmittedPiece;

constexpr float kDegrees = 0.0174533f;

// Forward along world x, up along world z, standing at (10, 20, 3).
CMatrix Frame() {
  CMatrix frame(true);
  frame.SetRight(CVector3(0.0f, -1.0f, 0.0f));
  frame.SetFront(CVector3(1.0f, 0.0f, 0.0f));
  frame.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  frame.SetPos(CVector3(10.0f, 20.0f, 3.0f));
  return frame;
}

void ExpectNear(const CVector3& got, const CVector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class SmartObjectEmission : public ::testing::Test {
 protected:
  // The pieces draw from the program's generator: each test starts it afresh.
  void SetUp() override { MathFunSRandom(1234u); }
  void TearDown() override { MathFunSRandom(1u); }
};

TEST_F(SmartObjectEmission, TheFramesForwardAndUpAxesBecomeUnitOrZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CVector3 axis;
    CVector3 unit;
  } cases[] = {
      {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}},
      {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{nan, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
      {{1e-40f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // subnormal length
  };
  for (const Case& c : cases) {
    CMatrix frame(true);
    frame.SetFront(c.axis);
    frame.SetUp(c.axis);
    const CMatrix normalised = SmartObject::NormalisedEmissionFrame(frame);
    ExpectNear(normalised.GetFront(), c.unit, "forward");
    ExpectNear(normalised.GetUp(), c.unit, "up");
  }
}

TEST_F(SmartObjectEmission, ANarrowConeWithoutVariationPushesStraightForwardAtTheSpeed) {
  EmissionSettings settings;
  settings.count = 1;
  settings.speed = 7.0f;
  for (int i = 0; i < 5; ++i) {
    const EmittedPiece piece = SmartObject::PlanEmittedPiece(settings, Frame());
    ExpectNear(piece.linearImpulse, CVector3(7.0f, 0.0f, 0.0f), "straight");
    ExpectNear(piece.placement.GetPos(), CVector3(10.0f, 20.0f, 3.0f), "at the frame");
    ExpectNear(piece.placement.GetFront(), CVector3(0.0f, 1.0f, 0.0f), "upright");
  }
  // A cone keeps the push at the speed, within the cone about the forward axis.
  settings.coneDegrees = 30.0f;
  for (int i = 0; i < 20; ++i) {
    const EmittedPiece piece = SmartObject::PlanEmittedPiece(settings, Frame());
    EXPECT_NEAR(piece.linearImpulse.Length(), 7.0f, 1e-3f);
    EXPECT_GE(piece.linearImpulse.x / 7.0f, std::cos(30.0f * kDegrees) - 1e-3f) << i;
  }
}

TEST_F(SmartObjectEmission, SpinZeroTurnsNothingAndASpinTurnsAboutTheUprightUpOrRightAxis) {
  EmissionSettings settings;
  settings.speed = 1.0f;
  settings.spinVariation = 45.0f;
  for (int i = 0; i < 5; ++i) {
    ExpectNear(SmartObject::PlanEmittedPiece(settings, Frame()).angularImpulse, CVector3(0.0f, 0.0f, 0.0f), "none");
  }
  settings.spinDegrees = 90.0f;
  settings.spinVariation = 0.0f;
  bool aboutUp = false;
  bool aboutRight = false;
  for (int i = 0; i < 40; ++i) {
    const CVector3 spin = SmartObject::PlanEmittedPiece(settings, Frame()).angularImpulse;
    EXPECT_NEAR(spin.Length(), 90.0f * kDegrees, 1e-4f);
    aboutUp = aboutUp || std::fabs(spin.z) > 1.0f;
    aboutRight = aboutRight || std::fabs(spin.x) > 1.0f;
    EXPECT_NEAR(spin.y, 0.0f, 1e-6f);
  }
  EXPECT_TRUE(aboutUp);
  EXPECT_TRUE(aboutRight);
}

TEST_F(SmartObjectEmission, ARandomlyTurnedPieceSpinsAboutOneOfItsOwnAxes) {
  EmissionSettings settings;
  settings.randomOrientation = true;
  settings.spinDegrees = 60.0f;
  for (int i = 0; i < 20; ++i) {
    const EmittedPiece piece = SmartObject::PlanEmittedPiece(settings, Frame());
    const CVector3 axis = piece.angularImpulse * (1.0f / (60.0f * kDegrees));
    const float alongUp = std::fabs(axis.Dot(piece.placement.GetUp()));
    const float alongRight = std::fabs(axis.Dot(piece.placement.GetRight()));
    EXPECT_NEAR(std::fmax(alongUp, alongRight), 1.0f, 1e-4f) << i;
    EXPECT_NEAR(piece.placement.GetRight().Cross(piece.placement.GetFront()).Dot(piece.placement.GetUp()), 1.0f,
                1e-4f);
  }
}

TEST_F(SmartObjectEmission, AVolumeOfZeroKeepsPiecesAtTheFrameAndABoxKeepsThemInside) {
  EmissionSettings settings;
  settings.inVolume = true;
  for (int i = 0; i < 5; ++i) {
    ExpectNear(SmartObject::PlanEmittedPiece(settings, Frame()).placement.GetPos(), CVector3(10.0f, 20.0f, 3.0f),
               "box 0");
  }
  // Right 2, up 4, forward 6: world y within 1, z within 2, x within 3 of the frame.
  settings.box = CVector3(2.0f, -4.0f, 6.0f);
  for (int i = 0; i < 40; ++i) {
    const CVector3 offset = SmartObject::PlanEmittedPiece(settings, Frame()).placement.GetPos() - Frame().GetPos();
    EXPECT_LE(std::fabs(offset.y), 1.0f) << i;
    EXPECT_LE(std::fabs(offset.z), 2.0f) << i;
    EXPECT_LE(std::fabs(offset.x), 3.0f) << i;
  }
}

TEST_F(SmartObjectEmission, TheSameSeedThrowsTheSamePieces) {
  EmissionSettings settings;
  settings.randomOrientation = true;
  settings.inVolume = true;
  settings.box = CVector3(1.0f, 1.0f, 1.0f);
  settings.coneDegrees = 40.0f;
  settings.speed = 5.0f;
  settings.speedVariation = 2.0f;
  settings.spinDegrees = 30.0f;
  settings.spinVariation = 10.0f;
  MathFunSRandom(99u);
  const EmittedPiece first = SmartObject::PlanEmittedPiece(settings, Frame());
  MathFunSRandom(99u);
  const EmittedPiece again = SmartObject::PlanEmittedPiece(settings, Frame());
  ExpectNear(again.placement.GetPos(), first.placement.GetPos(), "position");
  ExpectNear(again.linearImpulse, first.linearImpulse, "push");
  ExpectNear(again.angularImpulse, first.angularImpulse, "spin");
}

// A type that is no thrown static-object type throws nothing and names the owner and
// the type; a count of 0 throws nothing and says nothing.
TEST_F(SmartObjectEmission, AnUnknownTypeThrowsNothingAndIsReportedWithItsOwner) {
  ASSERT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton(), nullptr);
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  EmissionSettings settings;
  settings.objectType = 0x1234ABCD;
  settings.count = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(SmartObject::EmitMeshes(settings, Frame(), "Barrel"), 0);
  settings.count = 0;
  EXPECT_EQ(SmartObject::EmitMeshes(settings, Frame(), "Crate"), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("SmartObject Barrel: emitted type 1234ABCD is not a thrown static-object type"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("Crate"), std::string::npos) << printed;
}

}  // namespace smart_object_emission_test
