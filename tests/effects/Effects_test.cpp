// Effects while nothing is drawn: there is no back-buffer memory to lend, a sprite of
// a file that is not there is not loaded.

#include <gtest/gtest.h>

#include "effects/BackBufferCopy.h"
#include "effects/CPSManager.h"
#include "effects/CSprite.h"

namespace {

TEST(Effects, NothingIsLentAndAMissingSpriteIsNotLoaded) {
  EXPECT_EQ(BackBufferCopy::BorrowMemory(1024), nullptr);
  const CSprite sprite("DATA/STRAP/strap_us.gsh", CSprite::kLoadDefault);
  EXPECT_FALSE(sprite.IsLoaded());
}

// No particle definitions are loaded: no system is made.
TEST(Effects, NoParticleSystemWithoutDefinitions) {
  EXPECT_EQ(CPSManager::Create(0x7A11u, true), nullptr);
  EXPECT_EQ(CPSManager::Create(0u, true), nullptr);
}

}  // namespace

namespace {

// The region copied for a view: sizes rounded up to even and shifted back inside the
// 640 x 448 render context; the shares of the context it covers.
TEST(BackBufferCopyRegion, ViewsPastTheEdgeAreShiftedBackInside) {
  const int32_t savedWidth = BackBufferCopy::m_RCW, savedHeight = BackBufferCopy::m_RCH;
  BackBufferCopy::m_RCW = 640;
  BackBufferCopy::m_RCH = 448;
  struct Case {
    float x, y, width, height;
    BackBufferCopy::Rect rect;
    int32_t dx, dy;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 640.0f, 448.0f, {0, 0, 640, 448}, 0, 0},
      {320.0f, 224.0f, 319.0f, 223.0f, {320, 224, 320, 224}, 0, 0},
      {321.0f, 225.0f, 319.0f, 223.0f, {320, 224, 320, 224}, 1, 1},
      {0.5f, 0.0f, 320.9f, 224.0f, {0, 0, 320, 224}, 0, 0},
  };
  for (const Case& c : cases) {
    BackBufferCopy::AdjustViewportParameters(c.x, c.y, c.width, c.height);
    const BackBufferCopy::Rect& rect = BackBufferCopy::m_AdjustVPRect;
    EXPECT_EQ(rect.x, c.rect.x) << c.x;
    EXPECT_EQ(rect.y, c.rect.y) << c.y;
    EXPECT_EQ(rect.width, c.rect.width) << c.width;
    EXPECT_EQ(rect.height, c.rect.height) << c.height;
    EXPECT_EQ(BackBufferCopy::m_viewXAdjustDelta, c.dx);
    EXPECT_EQ(BackBufferCopy::m_viewYAdjustDelta, c.dy);
    EXPECT_FLOAT_EQ(BackBufferCopy::m_fViewW, static_cast<float>(c.rect.width) / 640.0f);
  }
  BackBufferCopy::m_RCW = savedWidth;
  BackBufferCopy::m_RCH = savedHeight;
  BackBufferCopy::AdjustViewportParameters(0.0f, 0.0f, static_cast<float>(savedWidth), static_cast<float>(savedHeight));
}

}  // namespace
