/*
 * Checks how a 640 by 448 screen is cut into views: the full screen, halves and quadrants share
 * one table, and its index tells the layout. The halves and quadrants are handed out by each
 * player's screen position, and a gap is kept between neighbours.
 */
#include "game/flow/SplitScreenLayouts.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 448;
// Edges are left, top, right, bottom. The middle is 320 by 224, and each view stops one pixel
// short of it, hence 319 and 321, 223 and 225.
const SScreenRect kTopLeft{0, 0, 319, 223};
const SScreenRect kTopRight{321, 0, 640, 223};
const SScreenRect kBottomLeft{0, 225, 319, 448};
const SScreenRect kBottomRight{321, 225, 640, 448};

TEST(SplitScreenLayouts, FixedLayoutsLeaveATwoPixelGap) {
  SSplitScreenLayouts layouts = ComputeSplitScreenLayouts(kW, kH, {0, 1, 2, 3}, 2);
  EXPECT_EQ(layouts.views[0], (SScreenRect{0, 0, kW, kH}));
  EXPECT_EQ(layouts.views[1], (SScreenRect{0, 0, kW, 223}));
  EXPECT_EQ(layouts.views[2], (SScreenRect{0, 225, kW, kH}));
  EXPECT_EQ(layouts.views[3], (SScreenRect{0, 0, 319, kH}));
  EXPECT_EQ(layouts.views[4], (SScreenRect{321, 0, kW, kH}));
  EXPECT_EQ(layouts.horizontalGap, (SScreenRect{0, 223, kW, 225}));
  EXPECT_EQ(layouts.verticalGap, (SScreenRect{319, 0, 321, kH}));
}

TEST(SplitScreenLayouts, TwoPlayersTradeViewsWhenTheFirstSitsLater) {
  // Player 0 sits at position 1, after player 1, so the first view of each pair becomes the bottom
  // or right half.
  SSplitScreenLayouts layouts = ComputeSplitScreenLayouts(kW, kH, {1, 0, 2, 3}, 2);
  EXPECT_EQ(layouts.views[1], (SScreenRect{0, 225, kW, kH}));
  EXPECT_EQ(layouts.views[2], (SScreenRect{0, 0, kW, 223}));
  EXPECT_EQ(layouts.views[3], (SScreenRect{321, 0, kW, kH}));
  EXPECT_EQ(layouts.views[4], (SScreenRect{0, 0, 319, kH}));
}

TEST(SplitScreenLayouts, QuadrantsFollowScreenPositions) {
  // Positions run row by row: 0 top left, 1 top right, 2 bottom left, 3 bottom right. Views 8 to
  // 11 belong to players 0 to 3.
  SSplitScreenLayouts four = ComputeSplitScreenLayouts(kW, kH, {3, 2, 1, 0}, 4);
  EXPECT_EQ(four.views[8], kBottomRight);
  EXPECT_EQ(four.views[9], kBottomLeft);
  EXPECT_EQ(four.views[10], kTopRight);
  EXPECT_EQ(four.views[11], kTopLeft);
}

TEST(SplitScreenLayouts, WithThreePlayersTheUnusedQuadrantIsTheLastLayout) {
  // Views 5 to 7 are the three players'. They take positions 0, 3 and 1, which leaves 2, the
  // bottom left, for view 11.
  SSplitScreenLayouts three = ComputeSplitScreenLayouts(kW, kH, {0, 3, 1, 2}, 3);
  EXPECT_EQ(three.views[5], kTopLeft);
  EXPECT_EQ(three.views[6], kBottomRight);
  EXPECT_EQ(three.views[7], kTopRight);
  EXPECT_EQ(three.views[11], kBottomLeft);
}

TEST(SplitScreenLayouts, PositionsOutsideTheQuadrantsCountAsThePlayersIndex) {
  // Player 0's -1 becomes 0 and player 1's 7 becomes 1.
  SSplitScreenLayouts four = ComputeSplitScreenLayouts(kW, kH, {-1, 7, 2, 3}, 4);
  EXPECT_EQ(four.views[8], kTopLeft);
  EXPECT_EQ(four.views[9], kTopRight);
}

}  // namespace
