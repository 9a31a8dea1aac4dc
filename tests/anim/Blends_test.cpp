// Blend tasks: the linear blend's ranges and gap weights, the phase-matched blend's
// common rate, the matrix blend's triangles and corners, and the blend of opposite
// rotation hemispheres.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "anim/LinearBlend.h"
#include "anim/MatrixBlend.h"
#include "anim/PhaseMatchedLinearBlend.h"
#include "anim/PoseBlend.h"
#include "anim/StateFileRecords.h"
#include "anim/data/PoseBuffer.h"
#include "core/VOP.h"
#include "tests/anim/AnimFixture.h"
#include "tests/anim/PoseTasksSupport.h"

namespace {

using namespace ORVO::Anim::Pose;
using anim_test::KnownPoseTask;
using anim_test::X;
using ORVO::Character::PoseBuffer;

// A character whose expressions each have their own value.
class ScriptedCharacter : public anim_test::Character {
 public:
  float EvaluateExpr(LuaScript& script, const char*) override { return values[&script]; }
  std::map<const LuaScript*, float> values;
};

class Blends : public anim_test::AnimFixture {
 protected:
  void SetUp() override {
    AnimFixture::SetUp();
    BindSkeleton(anim_test::kChain);
    m_scripted.skeleton.Bind(m_character.skeleton.GetData());
    m_choreographer2.SetSkeleton(&m_scripted.skeleton);
  }
  void Step(Task& task, float dt, float* pose) {
    ChoreographerScope scope(&m_choreographer2);
    task.Evaluate(dt, pose);
  }
  // A linear blend over two ranges [0, 1] and [2, 3] with the blend value x.
  TaskPointer Linear(float x) {
    m_scripted.values[&m_start] = x;
    m_scripted.values[&m_target] = x;
    m_scripted.values[&m_time] = 0.0f;
    LinearBlend::SubTaskInfo entries[2];
    entries[0] = {0.0f, 1.0f, m_low};
    entries[1] = {2.0f, 3.0f, m_high};
    ChoreographerScope scope(&m_choreographer2);
    return LinearBlend::Create(m_start, m_target, m_time, 2, entries);
  }

  ScriptedCharacter m_scripted;
  Choreographer m_choreographer2{&m_scripted};
  LuaScript m_start{}, m_target{}, m_time{};
  ORVO::Resource::Pointer<KnownPoseTask> m_low = KnownPoseTask::Make(0.0f);
  ORVO::Resource::Pointer<KnownPoseTask> m_high = KnownPoseTask::Make(8.0f);
  PoseBuffer m_pose;
};

TEST_F(Blends, ALinearBlendBelowTheFirstRangePlaysItsFirstTaskAlone) {
  TaskPointer blend = Linear(-1.0f);
  EXPECT_TRUE(blend->Busy());
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_FLOAT_EQ(X(m_pose.data), 0.0f);
  EXPECT_EQ(m_low->posed, 1);
  EXPECT_EQ(m_high->timeOnly, 1);
}

TEST_F(Blends, ALinearBlendInTheGapWeighsFromTheLeftRangesLowerBound) {
  TaskPointer blend = Linear(1.5f);
  Step(*blend, 0.1f, m_pose.data);
  // w = (1.5 - 0) / (2 - 0) = 0.75 of the way from 0 to 8.
  EXPECT_FLOAT_EQ(X(m_pose.data), 6.0f);
  auto& linear = static_cast<LinearBlend&>(*blend);
  EXPECT_EQ(linear.GetLowIndex(), 0);
  EXPECT_EQ(linear.GetHighIndex(), 1);
}

TEST_F(Blends, ALinearBlendAboveEveryRangeWritesNothingAndStaysBusy) {
  TaskPointer blend = Linear(5.0f);
  m_pose.data[ORVO::Character::kPoseTranslation] = 42.0f;
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_FLOAT_EQ(X(m_pose.data), 42.0f);
  EXPECT_EQ(static_cast<LinearBlend&>(*blend).GetLowIndex(), -1);
  EXPECT_TRUE(blend->Busy());
}

TEST_F(Blends, ALinearBlendEndsWhenAnySubTaskEnds) {
  TaskPointer blend = Linear(0.5f);
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_TRUE(blend->Busy());
  m_high->busy = false;
  EXPECT_FALSE(blend->Busy());
}

TEST_F(Blends, APhaseMatchedBlendKeepsEveryCycleAtOneRate) {
  LuaScript value{};
  auto walk = KnownPoseTask::Make(0.0f);
  auto run = KnownPoseTask::Make(8.0f);
  PhaseMatchedLinearBlend::SubTaskInfo entries[2];
  entries[0] = {1.0f, 1.0f, 1.0f, walk};
  entries[1] = {2.0f, 0.5f, 2.0f, run};
  TaskPointer blend = PhaseMatchedLinearBlend::Create(value, 2, entries);
  // At the first entry's value it plays at its own speed.
  m_scripted.values[&value] = 1.0f;
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_FLOAT_EQ(walk->elapsed, 0.1f);
  EXPECT_FLOAT_EQ(run->elapsed, 0.05f);  // rate 1 cycle a second of a 0.5 s cycle
  // At twice the last entry's value the last cycle runs at double speed.
  m_scripted.values[&value] = 4.0f;
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_FLOAT_EQ(run->elapsed, 0.05f + 0.2f);
  EXPECT_FLOAT_EQ(X(m_pose.data), 8.0f);
  // Half way: the rates of the two mixed, the poses mixed by the weight.
  m_scripted.values[&value] = 1.5f;
  Step(*blend, 0.1f, m_pose.data);
  EXPECT_FLOAT_EQ(X(m_pose.data), 4.0f);
}

class MatrixBlends : public Blends {
 protected:
  // Four corners of the unit square; triangles (0, 1, 3) and (0, 3, 2) share the
  // diagonal.
  void SetUp() override {
    Blends::SetUp();
    const uint32_t bytes = sizeof(ORVO::Character::MatrixBlendOperator) + 12 * 2;
    m_record = static_cast<uint8_t*>(VOP_alloc("test", bytes, 0));
    auto* triangles = reinterpret_cast<ORVO::Character::MatrixBlendOperator*>(m_record);
    triangles->k = 2;
    auto* corners = reinterpret_cast<kestrel::be_i32*>(triangles + 1);
    const int32_t list[6] = {0, 1, 3, 0, 3, 2};
    for (int i = 0; i < 6; ++i) corners[i] = list[i];
    const float points[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    MatrixBlend::SubTaskInfo entries[4];
    for (int i = 0; i < 4; ++i) {
      m_corners[i] = KnownPoseTask::Make(static_cast<float>(i * 10));
      entries[i] = {points[i][0], points[i][1], m_corners[i]};
    }
    m_blend = MatrixBlend::Create(m_x, m_y, triangles, 4, entries);
  }
  void TearDown() override {
    m_blend = nullptr;
    VOP_free(m_record);
    Blends::TearDown();
  }
  void At(float x, float y) {
    m_scripted.values[&m_x] = x;
    m_scripted.values[&m_y] = y;
    Step(*m_blend, 0.1f, m_pose.data);
  }
  uint8_t* m_record = nullptr;
  LuaScript m_x{}, m_y{};
  ORVO::Resource::Pointer<KnownPoseTask> m_corners[4];
  TaskPointer m_blend;
};

TEST_F(MatrixBlends, APointOnASharedEdgeUsesTheEarlierTriangle) {
  EXPECT_TRUE(m_blend->Busy());
  At(0.5f, 0.5f);
  auto& blend = static_cast<MatrixBlend&>(*m_blend);
  EXPECT_EQ(blend.GetCorner(0), 0);
  EXPECT_EQ(blend.GetCorner(1), 1);
  EXPECT_EQ(blend.GetCorner(2), 3);
  // Half of corner 0 (x 0) and half of corner 3 (x 30); corner 1 weighs nothing.
  EXPECT_NEAR(X(m_pose.data), 15.0f, 1e-4f);
  EXPECT_EQ(m_corners[2]->timeOnly, 1);
}

TEST_F(MatrixBlends, APointOutsideEveryTriangleHoldsTheStillPoseAndAdvancesNothing) {
  At(0.5f, 0.5f);
  At(2.0f, 2.0f);
  auto& blend = static_cast<MatrixBlend&>(*m_blend);
  EXPECT_EQ(blend.GetCorner(2), 3);
  EXPECT_EQ(m_corners[0]->posed, 1);
  EXPECT_EQ(m_corners[2]->timeOnly, 1);
}

TEST_F(MatrixBlends, WithoutAPoseNothingAdvances) {
  m_scripted.values[&m_x] = 0.2f;
  Step(*m_blend, 0.1f, nullptr);
  for (const auto& corner : m_corners) EXPECT_EQ(corner->elapsed, 0.0f);
}

}  // namespace
