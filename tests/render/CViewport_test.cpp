// Viewport matrices: the clip-to-view matrix of a rectangle, rebuilt after the
// rectangle changes, and the changed flag draw contexts consume.

#include <gtest/gtest.h>

#include "render/CViewport.h"

namespace {

void ExpectRows(const CMatrix& m, const float (&rows)[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m[r][c], rows[r][c]) << r << "," << c;
}

// The scales are the width 110 - 10 = 100 and the height 70 - 20 = 50. The offsets are 10 + 110 -
// 1 = 119 and -(20 + 70 - 1) = -89. The matrix is built when first asked for, even on a const
// viewport.
TEST(CViewport, ClipToViewScalesByTheSizeAndOffsetsByTheEdges) {
  const CViewport viewport(10, 20, 110, 70, 3);
  EXPECT_FALSE(viewport.IsClipToViewValid());
  ExpectRows(viewport.GetTMClipToView(), {{100, 0, 0, 0}, {0, 50, 0, 0}, {0, 0, 1, 0}, {119, -89, 0, 1}});
  EXPECT_TRUE(viewport.IsClipToViewValid());
  EXPECT_EQ(viewport.Index(), 3);
}

TEST(CViewport, SetRectRebuildsTheMatrixAndMarksTheViewportChanged) {
  CViewport viewport(0, 0, 640, 448, 0);
  viewport.GetTMClipToView();
  // Clears the changed flag after the matrix is built, so both states checked below come from
  // SetRect.
  viewport.MarkApplied();
  viewport.SetRect(320, 0, 640, 224);
  EXPECT_TRUE(viewport.HasChanged());
  EXPECT_FALSE(viewport.IsClipToViewValid());
  ExpectRows(viewport.GetTMClipToView(), {{320, 0, 0, 0}, {0, 224, 0, 0}, {0, 0, 1, 0}, {959, -223, 0, 1}});
}

TEST(CViewport, DefaultViewportIsEmptyChangedAndHasNoOffsets) {
  const CViewport viewport;
  EXPECT_TRUE(viewport.HasChanged());
  EXPECT_FALSE(viewport.IsClipToViewValid());
  EXPECT_EQ(viewport.Width(), 0.0f);
  EXPECT_EQ(viewport.OffsetX(), 0.0f);
  EXPECT_EQ(viewport.OffsetY(), 0.0f);
  // The same formula with zero edges leaves 0 + 0 - 1 = -1 and its negative, 1.
  ExpectRows(viewport.GetTMClipToView(), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}});
}

}  // namespace
