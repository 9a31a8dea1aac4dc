/*
 * Computes the split-screen rectangles by halving the screen and leaving a pixel on each side of
 * the middle lines. ComputeSplitScreenLayouts fills the fixed two-player halves first, then places
 * the three- and four-player quadrants by each player's screen position, and last makes small
 * corrections that depend on the number of local players. SplitScreenLayoutOfPlayer picks the
 * index into that table.
 */
#include "game/flow/SplitScreenLayouts.h"

#include <utility>

#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"

namespace {

// On a 640 by 480 screen, position 0 gives 0, 0 to 319, 239 and position 3 gives 321, 241 to 640,
// 480.
SScreenRect Quadrant(int32_t position, int32_t width, int32_t height) {
  const int32_t midX = width / 2;
  const int32_t midY = height / 2;
  const bool right = position == 1 || position == 3;
  const bool bottom = position == 2 || position == 3;
  SScreenRect rect;
  rect.left = right ? midX + 1 : 0;
  rect.right = right ? width : midX - 1;
  rect.top = bottom ? midY + 1 : 0;
  rect.bottom = bottom ? height : midY - 1;
  return rect;
}

int32_t PositionOf(const std::array<int32_t, 4>& positions, int player) {
  const int32_t position = positions[player];
  return position >= 0 && position <= 3 ? position : player;
}

// The quadrant no one of the first three players sits in (the first such).
int32_t UnusedQuadrant(const std::array<int32_t, 4>& positions) {
  for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
    bool used = false;
    for (int player = 0; player < 3; ++player) used |= PositionOf(positions, player) == quadrant;
    if (!used) return quadrant;
  }
  // Three players cover at most three of the four quadrants, so the loop has already returned by
  // now.
  return 3;
}

}  // namespace

SSplitScreenLayouts ComputeSplitScreenLayouts(int32_t width, int32_t height,
                                              const std::array<int32_t, 4>& screenPositions,
                                              int32_t localPlayers) {
  const int32_t midX = width / 2;
  const int32_t midY = height / 2;
  SSplitScreenLayouts layouts;
  auto& views = layouts.views;
  views[0] = {0, 0, width, height};
  views[1] = {0, 0, width, midY - 1};
  views[2] = {0, midY + 1, width, height};
  views[3] = {0, 0, midX - 1, height};
  views[4] = {midX + 1, 0, width, height};
  // Views 1 and 3 belong to the first player's side before the swap. With positions 2 and 0, the
  // first player sits lower, so view 1 becomes the bottom half and view 3 the right half.
  if (localPlayers == 2 && PositionOf(screenPositions, 0) >= PositionOf(screenPositions, 1)) {
    std::swap(views[1], views[2]);
    std::swap(views[3], views[4]);
  }
  for (int player = 0; player < 3; ++player) {
    views[5 + player] = Quadrant(PositionOf(screenPositions, player), width, height);
  }
  for (int player = 0; player < 4; ++player) {
    views[8 + player] = Quadrant(PositionOf(screenPositions, player), width, height);
  }
  // No fourth player sits here, so the last view takes the free quadrant: positions 0, 1 and 3
  // leave 2.
  if (localPlayers == 3) views[11] = Quadrant(UnusedQuadrant(screenPositions), width, height);
  layouts.horizontalGap = {0, midY - 1, width, midY + 1};
  layouts.verticalGap = {midX - 1, 0, midX + 1, height};
  return layouts;
}

int SplitScreenLayoutOfPlayer(int player, int localPlayers) {
  return MPUtilities::SplitLayoutOfPlayer(player, localPlayers, g_GameSettings.IsVerticalSplit());
}
