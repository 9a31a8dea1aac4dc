// A vehicle's skeleton posed joint by joint in its joints' local records: a turned
// joint carries the joints below it, and a joint posed to a matrix in the vehicle's
// space lands there whatever its parent's turn.

#include <gtest/gtest.h>

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/MathFun.h"
#include "core/VOP.h"
#include "tests/support/ConsoleImage.h"
#include "tests/support/SkeletonImage.h"
#include "vehicles/VehicleSkeletonPose.h"

namespace vehicle_skeleton_pose_test {
namespace {

// A root, a mount half a unit up and a unit ahead, and a wheel below the mount, out to
// the right.
constexpr const char* kJoints =
    "joint character_root -1 0 0 0\n"
    "joint JO_MOUNT 0 0 1 0.5\n"
    "joint JO_WHEEL 1 0.8 1 0.2\n";
constexpr int kMount = 1;
constexpr int kWheel = 2;

class VehicleSkeletonPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    image_.Assign(testsupport::SkeletonBytes(kJoints));
    ASSERT_NE(image_.data(), nullptr);
    const ORVO::Character::SkeletonData* data =
        ORVO::Character::SkeletonData::Load(image_.data(), image_.size(), "vehicle skeleton");
    ASSERT_NE(data, nullptr);
    skeleton_.Bind(data);
  }
  void TearDown() override {
    skeleton_.Bind(nullptr);
    ORVO::Character::SkeletonData::Reset();
  }

  static void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, const char* what) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 3; ++column) {
        EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-5f) << what << " [" << row << "][" << column << "]";
      }
    }
  }

  testsupport::ConsoleImage image_;  // freed after TearDown has made the loader forget it
  ORVO::Character::Skeleton skeleton_;
};

TEST_F(VehicleSkeletonPoseTest, ATurnedMountCarriesItsWheelAndAWheelPosedInTheVehicleSpaceLandsThere) {
  VehicleSkeletonPose pose(skeleton_);
  EXPECT_FALSE(pose.IsPosable(0)) << "the root";
  EXPECT_FALSE(pose.IsPosable(3)) << "past the joints";
  EXPECT_FALSE(pose.IsPosable(-1));
  ASSERT_TRUE(pose.IsPosable(kWheel));
  const CVector3 still = pose.GetModelMatrix(kWheel).GetPos();
  EXPECT_NEAR(still.x, 0.8f, 1e-5f);
  EXPECT_NEAR(still.y, 1.0f, 1e-5f);
  EXPECT_NEAR(still.z, 0.2f, 1e-5f);
  // The mount turned a quarter left: the wheel, 0.8 to its right and 0.3 below, now
  // stands 0.8 ahead of it (its matrix worked out again, not the one before the turn).
  pose.SetLocal(kMount, VehicleSkeletonPose::TurnCoaxJoint(pose.GetLocal(kMount), kestrel::core::kHalfPi, 0.0f));
  const CVector3 carried = pose.GetModelMatrix(kWheel).GetPos();
  EXPECT_NEAR(carried.x, 0.0f, 1e-5f);
  EXPECT_NEAR(carried.y, 1.8f, 1e-5f);
  EXPECT_NEAR(carried.z, 0.2f, 1e-5f);
  // Posed to a matrix of the vehicle's space (rolled about x, somewhere else), the
  // stored wheel stands there, the mount keeping its turn.
  CMatrix rolled(true);
  rolled.BuildRotX(0.3f);
  rolled.SetPos(CVector3(0.5f, 2.0f, -0.1f));
  ASSERT_TRUE(pose.SetModelMatrix(kWheel, rolled));
  pose.Store();
  CMatrix turned(true);
  turned.BuildRotZ(kestrel::core::kHalfPi);
  turned.SetPos(CVector3(0.0f, 1.0f, 0.5f));
  ExpectMatrixNear(*skeleton_.GetMatrix(kMount), turned, "mount");
  ExpectMatrixNear(*skeleton_.GetMatrix(kWheel), rolled, "wheel");
}

}  // namespace
}  // namespace vehicle_skeleton_pose_test
