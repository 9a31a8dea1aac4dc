// Skeletons and joint masks: mask ranges and walks, skeleton images restored once and
// refused whole when bad, poses turned into global and skinning matrices (row vectors,
// the root's matrix its scale alone, skinning matrices transposed), attach points and
// the restricting partition.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/data/Mask.h"
#include "anim/data/PoseBuffer.h"
#include "anim/data/SkeletonData.h"
#include "core/BigEndian.h"
#include "tests/anim/AnimFixture.h"

namespace {

using namespace ORVO::Character;
using ORVO::Anim::Pose::Mask;
using anim_test::AnimFixture;

std::vector<int> Walk(const Mask& mask) {
  std::vector<int> joints;
  mask.ForEach([&](int joint) { joints.push_back(joint); });
  return joints;
}

class Skeletons : public AnimFixture {};

constexpr const char* kBody =
    "joint character_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 1 0 0 1.3\n"
    "joint JO_object_L 2 -0.3 0 1.1\n"
    "joint JO_head 2 0 0 1.7\n";

TEST_F(Skeletons, MaskRangesAndWalks) {
  const SkeletonData* data = BindSkeleton(kBody);
  Mask mask;
  mask.Bind(data);
  EXPECT_TRUE(mask.Empty());
  EXPECT_TRUE(mask.Add(5));
  EXPECT_EQ(mask.First(), 5);
  EXPECT_EQ(mask.End(), 6);
  EXPECT_TRUE(mask.Add(2));
  EXPECT_EQ(mask.First(), 2);
  EXPECT_EQ(mask.End(), 6);
  EXPECT_EQ(Walk(mask), (std::vector<int>{2, 5}));
  // Unknown names and negative indices change nothing; nor do joints from 64 on.
  const Mask before = mask;
  EXPECT_FALSE(mask.Add(-1));
  EXPECT_FALSE(mask.Add("JO_tail"));
  EXPECT_FALSE(mask.Add(64));
  EXPECT_EQ(Walk(mask), Walk(before));
  EXPECT_EQ(mask.First(), before.First());

  Mask all;
  all.Bind(data);
  all.SetAll(true);
  EXPECT_EQ(all.End(), 5);
  Mask none;
  none.Bind(data);
  none.SetAsInverseOf(all);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.First(), 0);
  EXPECT_EQ(none.End(), 0);

  Mask low, high;
  low.Bind(data);
  high.Bind(data);
  low.Add(0);
  low.Add(1);
  high.Add(3);
  Mask both = low;
  both &= high;
  EXPECT_TRUE(both.Empty());
  // The joints of the whole skeleton that a partition lacks.
  Mask partition;
  partition.Bind(data);
  partition.Add("JO_pelvis");
  partition.Add("JO_head");
  EXPECT_EQ(Walk(partition.MissingMask(&all)), (std::vector<int>{0, 2, 3}));
  both |= low;
  EXPECT_EQ(Walk(both), (std::vector<int>{0, 1}));
}

TEST_F(Skeletons, AnImageIsRestoredOnceAndBadOnesAreRefusedWholeWithAMessage) {
  const std::vector<uint8_t> good = testsupport::SkeletonBytes(kBody);
  testsupport::ConsoleImage image(good);
  const SkeletonData* data = SkeletonData::Load(image.data(), image.size(), "body");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(SkeletonData::Load(image.data(), image.size(), "again"), data);
  EXPECT_EQ(static_cast<const void*>(data), image.data());
  EXPECT_STREQ(data->GetJointName(4), "JO_head");
  EXPECT_EQ(data->FindJoint(""), -1);
  EXPECT_EQ(data->FindJoint(static_cast<const char*>(nullptr)), -1);

  const uint32_t region = SkeletonData::OwnRegion(5);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"no joint", good});
  kestrel::StoreBE16(&cases.back().bytes[8], 0);
  cases.push_back({"81 joints", good});
  kestrel::StoreBE16(&cases.back().bytes[8], 81);
  cases.push_back({"a joint table past the image", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"a record inside the skeleton's own region", good});
  kestrel::StoreBE32(&cases.back().bytes[12 + 4], 16);
  cases.push_back({"a later parent", good});
  kestrel::StoreBE32(&cases.back().bytes[region + 76], 3);  // joint 0's parent
  cases.push_back({"no still rotation", good});
  kestrel::StoreBE32(&cases.back().bytes[region + 80], 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SkeletonData::Reset();
    testsupport::ConsoleImage bad(c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SkeletonData::Load(bad.data(), bad.size(), "bad skeleton"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad skeleton"), std::string::npos);
  }
}

TEST_F(Skeletons, PosesBecomeRowVectorGlobalsAndTransposedSkinningMatrices) {
  BindSkeleton(kBody);
  Skeleton& skeleton = m_character.skeleton;
  // Bound: the still pose. A joint whose global matrix is its bind matrix skins with
  // the identity.
  EXPECT_NEAR(skeleton.GetMatrix(4)->GetPos().z, 1.7f, 1e-6f);
  Skeleton::Startup();
  skeleton.PrepForSkinning();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(static_cast<float>(Skeleton::s_pAnimationBuffer[4].m[r][c]), r == c ? 1.0f : 0.0f, 1e-6f);

  // Joint 0's rotation and translation do not enter the matrices; a quarter turn of
  // the pelvis about z (x, y, z, w order) carries the chest's offset with it.
  PoseBuffer pose;
  skeleton.GetStillPose(pose.data);
  float* root = PoseJoint(pose.data, 0);
  root[kPoseRotation + 2] = std::sqrt(0.5f);
  root[kPoseRotation + 3] = std::sqrt(0.5f);
  root[kPoseTranslation] = 5.0f;
  float* pelvis = PoseJoint(pose.data, 1);
  pelvis[kPoseRotation + 2] = std::sqrt(0.5f);
  pelvis[kPoseRotation + 3] = std::sqrt(0.5f);
  PoseJoint(pose.data, 2)[kPoseTranslation] = 1.0f;  // the chest one along the pelvis's x
  skeleton.StorePose(pose.data);
  const CMatrix& rootMatrix = *skeleton.GetMatrix(0);
  EXPECT_EQ(rootMatrix.GetPos().x, 0.0f);
  EXPECT_EQ(rootMatrix.m[0][1], 0.0f);
  const CVector3 chest = skeleton.GetMatrix(2)->GetPos();
  EXPECT_NEAR(chest.x, 0.0f, 1e-6f);  // x turned onto y: row vector times the pelvis's matrix
  EXPECT_NEAR(chest.y, 1.0f, 1e-6f);
  EXPECT_NEAR(chest.z, 1.3f, 1e-6f);
  // The skinning matrix is the transpose of inverse bind x global: its translation
  // sits in the fourth column.
  skeleton.PrepForSkinning();
  const CMatrix bind = SkeletonData::Load(m_skeletonImage.data(), m_skeletonImage.size())->GetJoint(2).inverseBind.Get();
  CMatrix product;
  Math::Multiply(product, *skeleton.GetMatrix(2), bind);  // b x a
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(static_cast<float>(Skeleton::s_pAnimationBuffer[2].m[r][c]), product.m[c][r]);

  // Scale 2 doubles joint 0's scale in the caller's pose and every global position.
  skeleton.SetScale(2.0f);
  skeleton.GetStillPose(pose.data);
  skeleton.StorePose(pose.data);
  EXPECT_EQ(PoseJoint(pose.data, 0)[kPoseScale], 2.0f);
  EXPECT_NEAR(skeleton.GetMatrix(4)->GetPos().z, 3.4f, 1e-5f);
}

TEST_F(Skeletons, MultiplyTakesItsOperandsInReverse) {
  CMatrix a(true), b(true), out;
  a.SetPos(CVector3(1.0f, 0.0f, 0.0f));
  b.BuildRotZ(1.5707963f);
  Math::Multiply(out, a, b);  // b x a: turn, then move
  EXPECT_NEAR(out.GetPos().x, 1.0f, 1e-6f);
  CMatrix expected;
  expected.Multiply(b, a);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], expected.m[r][c]);
  Math::Multiply(a, a, b);  // into an operand
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], expected.m[r][c]);
}

TEST_F(Skeletons, AttachPointsFallBackToTheObjectJointsThenTheRoot) {
  BindSkeleton(kBody);
  const Skeleton& skeleton = m_character.skeleton;
  EXPECT_EQ(skeleton.FindAttachPoint("JO_head"), skeleton.GetMatrix(4));
  EXPECT_EQ(skeleton.FindAttachPoint("lt_hand"), skeleton.GetMatrix(3));   // JO_object_L
  EXPECT_EQ(skeleton.FindAttachPoint("rt_hand"), skeleton.GetMatrix(0));   // no JO_object_R: the root
  EXPECT_EQ(skeleton.FindAttachPoint("anything"), skeleton.GetMatrix(0));
  BindSkeleton("joint JO_root -1 0 0 0\n");
  EXPECT_EQ(m_character.skeleton.FindAttachPoint("lt_hand"), nullptr);
}

TEST_F(Skeletons, ARestrictingPartitionLimitsStoredJointsAndGrowsWhenAskedForOthers) {
  BindSkeleton(kBody);
  Skeleton& skeleton = m_character.skeleton;
  Skeleton::Partition partition;
  partition.Initialize(skeleton, 1, true);
  partition.AddJoint("character_root");
  partition.AddJoint("JO_pelvis");
  skeleton.SetActivePartition(&partition);
  PoseBuffer pose;
  skeleton.GetStillPose(pose.data, nullptr);
  PoseJoint(pose.data, 1)[kPoseTranslation + 2] = 2.0f;
  PoseJoint(pose.data, 4)[kPoseTranslation + 2] = 9.0f;
  skeleton.StorePose(pose.data);
  EXPECT_NEAR(skeleton.GetMatrix(1)->GetPos().z, 2.0f, 1e-6f);
  // The head lies outside: untouched by the store, then added when asked for.
  EXPECT_FALSE(skeleton.GetActivePartition()->Contains(4));
  EXPECT_NEAR(skeleton.GetMatrix(4)->GetPos().z, 1.7f, 1e-6f);
  EXPECT_TRUE(skeleton.GetActivePartition()->Contains(4));
  // Stored now, below the chest as the chest stands (the chest itself lies outside).
  skeleton.StorePose(pose.data);
  EXPECT_NEAR(skeleton.GetMatrix(4)->GetPos().z, 1.3f + 9.0f, 1e-5f);
  skeleton.SetActivePartition(nullptr);
}

}  // namespace
