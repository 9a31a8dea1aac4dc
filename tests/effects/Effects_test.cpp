// Effects while nothing is drawn: a fade takes no time, there is no back-buffer
// memory to lend, a sprite of a file that is not there is not loaded.

#include <gtest/gtest.h>

#include "effects/BackBufferCopy.h"
#include "effects/CFader.h"
#include "effects/CPSManager.h"
#include "effects/CSprite.h"

namespace {

TEST(Effects, FadeIsOverAtOnceAndNothingIsLent) {
  CFader::FadeOut(CFader::BLACK, 60.0f, true, 0, 0);
  EXPECT_FALSE(CFader::IsFading());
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
