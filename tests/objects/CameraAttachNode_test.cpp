// Camera attach nodes: placed properties reaching their registered callback, lookup
// by id in table order, the 32-node table and the count cleared at a restart.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CRC32.h"
#include "objects/CameraAttachNode.h"
#include "objects/ObjectClassRegistrations.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace {

class CameraAttachNodeTest : public ::testing::Test {
 protected:
  // The callback is registered by the object classes' start-up.
  void SetUp() override { ObjectClassRegistrations::StartUp(); }
  void TearDown() override { CameraAttachNode::Reset(); }
  // A placed record of the id at x, turned 1 radian about z.
  static testsupport::RecordTrigger Placed(int32_t id, float x) {
    testsupport::RecordTrigger source{"", "", {testsupport::IntField(CameraAttachNode::kIdField, id)}};
    source.matrix.BuildRotZ(1.0f);
    source.matrix.SetPos(CVector3(x, 2.0f, 3.0f));
    return source;
  }
};

TEST_F(CameraAttachNodeTest, PropertiesReachTheCallbackAndTheFirstOfAnIdIsFound) {
  PropertyCreationCallbackObject::Callback callback =
      PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("CameraAttachNode"));
  ASSERT_EQ(callback, &CameraAttachNode::LoadCameraAttachNodePropertiesTrigger);
  testsupport::RecordTriggers triggers({Placed(7, 1.0f), Placed(7, 5.0f), Placed(9, 8.0f)});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  TriggerObject& first = triggers[0];
  TriggerObject& second = triggers[1];
  TriggerObject& other = triggers[2];
  callback(&first);
  callback(&second);
  callback(&other);
  CameraAttachNode* node = CameraAttachNode::GetAttachNode(7);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetTriggerObject(), &first);
  CMatrix matrix;
  node->GetMatrix(matrix);
  EXPECT_FLOAT_EQ(matrix.GetPos().x, 1.0f);
  EXPECT_NEAR(matrix.GetRight().x, std::cos(1.0f), 1e-6f);
  EXPECT_EQ(CameraAttachNode::GetAttachNode(9)->GetTriggerObject(), &other);
  EXPECT_EQ(CameraAttachNode::GetAttachNode(8), nullptr);

  // After a restart nothing is found until the properties are created again.
  CameraAttachNode::Reset();
  EXPECT_EQ(CameraAttachNode::GetAttachNode(7), nullptr);
  callback(&second);
  EXPECT_EQ(CameraAttachNode::GetAttachNode(7)->GetTriggerObject(), &second);
}

TEST_F(CameraAttachNodeTest, TheThirtyThirdPropertyIsIgnored) {
  std::vector<testsupport::RecordTrigger> sources;
  for (int i = 0; i <= CameraAttachNode::kMaxNodes; ++i) sources.push_back(Placed(i, 0.0f));
  testsupport::RecordTriggers triggers(sources);
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  for (size_t i = 0; i < triggers.Count(); ++i) CameraAttachNode::LoadCameraAttachNodePropertiesTrigger(&triggers[i]);
  EXPECT_EQ(CameraAttachNode::GetNumNodes(), CameraAttachNode::kMaxNodes);
  EXPECT_NE(CameraAttachNode::GetAttachNode(CameraAttachNode::kMaxNodes - 1), nullptr);
  EXPECT_EQ(CameraAttachNode::GetAttachNode(CameraAttachNode::kMaxNodes), nullptr);
}

}  // namespace
