// The motion graph: first row for a key wins, the key's order, the argument order of
// AddTransition, and a fresh empty table after shutdown.

#include <gtest/gtest.h>

#include "anim/RTRMotionGraph.h"

namespace {

// Each test adds rows to the one static table, reads them back through LookUpTransitionToDest and
// leaves the clean-up to TearDown, so no row carries over into the next test. Rows go in as (to,
// from) but are asked for as (from, to): AddTransition(2, 1, ...) is found by a look-up of 1, 2.
class MotionGraph : public ::testing::Test {
 protected:
  void TearDown() override { RTRMotionGraph::Shutdown(); }
};

TEST_F(MotionGraph, TheFirstRowForAKeyWinsAndSwappedKeysAreOtherRows) {
  // (to, from, state, substate)
  RTRMotionGraph::AddTransition(2, 1, 100, 10);
  RTRMotionGraph::AddTransition(2, 1, 200, 20);
  RTRMotionGraph::TransitionData data;
  ASSERT_TRUE(RTRMotionGraph::LookUpTransitionToDest(1, 2, data));
  EXPECT_EQ(data.stateId, 100u);
  EXPECT_EQ(data.substateId, 10u);
  // A failed look-up must leave the caller's data as it was, so the 7 has to survive.
  data = {7, 7};
  EXPECT_FALSE(RTRMotionGraph::LookUpTransitionToDest(2, 1, data));
  EXPECT_EQ(data.stateId, 7u);
}

TEST_F(MotionGraph, KeysCompareUnsignedByFromThenTo) {
  // Two of these have the top bit set, which a signed compare would sort below 1 and 5.
  const uint32_t poses[] = {0xFFFFFFF0u, 5u, 0x80000000u, 1u};
  for (uint32_t from : poses) {
    for (uint32_t to : poses) RTRMotionGraph::AddTransition(to, from, from ^ to, from + to);
  }
  EXPECT_EQ(RTRMotionGraph::RowCount(), 16u);
  for (uint32_t from : poses) {
    for (uint32_t to : poses) {
      RTRMotionGraph::TransitionData data;
      ASSERT_TRUE(RTRMotionGraph::LookUpTransitionToDest(from, to, data));
      EXPECT_EQ(data.stateId, from ^ to);
      EXPECT_EQ(data.substateId, from + to);
    }
  }
}

TEST_F(MotionGraph, AfterShutdownTheTableIsEmpty) {
  RTRMotionGraph::AddTransition(2, 1, 100, 10);
  RTRMotionGraph::Shutdown();
  RTRMotionGraph::TransitionData data;
  EXPECT_FALSE(RTRMotionGraph::LookUpTransitionToDest(1, 2, data));
  EXPECT_EQ(RTRMotionGraph::RowCount(), 0u);
}

}  // namespace
