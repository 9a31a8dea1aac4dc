// Effects while nothing is drawn: a fade takes no time, there is no back-buffer
// memory to lend, a sprite is not loaded; the fog keeps what it is set to.

#include <gtest/gtest.h>

#include "effects/BackBufferCopy.h"
#include "effects/CFader.h"
#include "effects/CFog.h"
#include "effects/CSprite.h"

namespace {

TEST(Effects, FadeIsOverAtOnceAndNothingIsLent) {
  CFader::FadeOut(CFader::BLACK, 60.0f, true, 0, 0);
  EXPECT_FALSE(CFader::IsFading());
  EXPECT_EQ(BackBufferCopy::BorrowMemory(1024), nullptr);
  const CSprite sprite("DATA/STRAP/strap_us.gsh", 0);
  EXPECT_FALSE(sprite.IsLoaded());
}

TEST(Fog, KeepsTheSettingsItIsGiven) {
  CFog fog;
  fog.SetColor(CColor{128, 128, 128, 128});
  fog.SetStart(80.0f);
  fog.SetEnd(100.0f);
  fog.SetMode(1);
  fog.Enable();
  EXPECT_EQ(fog.GetColor().g, 128);
  EXPECT_FLOAT_EQ(fog.GetStart(), 80.0f);
  EXPECT_FLOAT_EQ(fog.GetEnd(), 100.0f);
  EXPECT_EQ(fog.GetMode(), 1);
  EXPECT_TRUE(fog.IsEnabled());
  fog.Disable();
  EXPECT_FALSE(fog.IsEnabled());
}

}  // namespace
