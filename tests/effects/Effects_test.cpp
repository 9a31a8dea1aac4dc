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

// No particle definitions are loaded: no system is made. A procedural system stands
// unless its start velocity is at least 0.001 long, and stops emitting when deactivated.
TEST(Effects, ParticleSystemsMadeAndTheirStartVelocity) {
  EXPECT_EQ(CPSManager::Create(0x7A11u, true), nullptr);
  CParticleSystem system;
  IParticleSystem& any = system;
  EXPECT_EQ(any.AsProceduralParticleSystem(), &system);
  struct Case {
    float x;
    bool moving;
  };
  for (const Case& c : {Case{0.0005f, false}, Case{0.001f, true}, Case{0.0f, false}}) {
    system.SetSystemInitialVelocity(CVector3(c.x, 0.0f, 0.0f));
    EXPECT_EQ(system.IsMoving(), c.moving) << c.x;
  }
  EXPECT_TRUE(system.IsActive());
  any.DeActivate();
  EXPECT_FALSE(system.IsActive());
}

}  // namespace
