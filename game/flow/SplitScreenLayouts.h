#pragma once
// The rectangles of the split-screen views: twelve layouts and the two gap bars
// between views, computed from the screen size and where each local player's view
// sits. A two-pixel gap separates views.
//
//   0        the full screen
//   1, 2     two players stacked: top, bottom
//   3, 4     two players side by side: left, right
//   5 to 7   three players: the quadrant of each player's screen position
//   8 to 11  four players: the quadrant of each player's screen position
//
// Screen positions number the quadrants 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right.

#include <array>
#include <cstdint>

struct SScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const SScreenRect&) const = default;
};

struct SSplitScreenLayouts {
  static constexpr int kCount = 12;
  std::array<SScreenRect, kCount> views;
  SScreenRect horizontalGap;  // between the top and bottom views
  SScreenRect verticalGap;    // between the left and right views
};

// screenPositions: the four local players' positions from the core settings; a
// value outside 0..3 counts as the player's own index. localPlayers: 1 to 4.
SSplitScreenLayouts ComputeSplitScreenLayouts(int32_t width, int32_t height,
                                              const std::array<int32_t, 4>& screenPositions,
                                              int32_t localPlayers);

// The layout of a local player's view (player 0 to localPlayers - 1):
// MPUtilities::SplitLayoutOfPlayer with the match's vertical-split choice.
int SplitScreenLayoutOfPlayer(int player, int localPlayers);
