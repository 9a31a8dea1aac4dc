// Emitters and their pool: the listener-relative azimuth, the occlusion volume's
// bounds, distances without a listener, and the pool's slots and generations.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "audio/EmitterPool.h"
#include "audio/SoundEmitter.h"
#include "core/CMatrix.h"
#include "scene/SceneNode.h"

namespace sound_emitters_test {
namespace {

// A full turn is 65536 units, so a quarter turn is 16384. With an identity listener, front is +Y
// and right is +X: (5, 0, 0) gives 16384 and (-5, 0, 0) gives -16384. A point straight overhead
// has no horizontal direction and gives 0.
TEST(SoundEmitters, AzimuthIsMeasuredFromTheListenersFrontTowardItsRight) {
  SceneNode listener;
  listener.SetTMLocalToWorld(CMatrix(true));
  struct {
    CVector3 position;
    int azimuth;
  } cases[] = {
      {{0.0f, 5.0f, 0.0f}, 0},       {{5.0f, 0.0f, 0.0f}, 16384}, {{-5.0f, 0.0f, 0.0f}, -16384},
      {{0.0f, -5.0f, 0.0f}, -32768}, {{0.0f, 0.0f, 9.0f}, 0},
  };
  for (const auto& c : cases) {
    const int azimuth = Vantor::CalculateAzimuth(c.position, &listener);
    // Straight behind is half a turn, where -32768 and 32768 are the same direction, so either
    // sign passes.
    EXPECT_TRUE(azimuth == c.azimuth || (std::abs(azimuth) == 32768 && std::abs(c.azimuth) == 32768))
        << c.position.x << "," << c.position.y << " gave " << azimuth;
  }
  // -16384 masked to 16 bits is 65536 - 16384 = 49152.
  EXPECT_EQ(static_cast<uint16_t>(Vantor::CalculateAzimuth({-5.0f, 0.0f, 0.0f}, &listener) & 0xFFFF), 49152)
      << "left, cut to 16 bits";
}

TEST(SoundEmitters, OcclusionVolumeBoundsAreInclusive) {
  Vantor::SoundOcclusionVolume& volume = Vantor::GetSoundOcclusionVol();
  // The volume is shared state, so the old one is put back at the end. The checks are EXPECT
  // because a failing ASSERT would return before that.
  const Vantor::SoundOcclusionVolume saved = volume;
  volume.kind = 0;
  volume.centre = {0.0f, 0.0f, 0.0f};
  volume.radius = 10.0f;
  EXPECT_TRUE(Vantor::IsEmitterInOcclusionBox({10.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(Vantor::IsEmitterInOcclusionBox({10.01f, 0.0f, 0.0f}));
  // Kind 1 is an upright cylinder that keeps the radius of 10 from above: the first point lies on
  // both its side and its top, the second is 0.5 below its bottom.
  volume.kind = 1;
  volume.top = 2.0f;
  volume.bottom = -1.0f;
  EXPECT_TRUE(Vantor::IsEmitterInOcclusionBox({0.0f, 10.0f, 2.0f}));
  EXPECT_FALSE(Vantor::IsEmitterInOcclusionBox({0.0f, 0.0f, -1.5f}));
  // Kind 2 is a box in its own frame, here the identity. The first point is a corner, which passes
  // only if -3 counts as 3; the second is 0.5 past the Y extent.
  volume.kind = 2;
  volume.boxFrame = CMatrix(true);
  volume.halfExtents[0] = -3.0f;  // absolute values count
  volume.halfExtents[1] = 1.0f;
  volume.halfExtents[2] = 1.0f;
  EXPECT_TRUE(Vantor::IsEmitterInOcclusionBox({3.0f, 1.0f, -1.0f}));
  EXPECT_FALSE(Vantor::IsEmitterInOcclusionBox({3.0f, 1.5f, 0.0f}));
  volume = saved;
}

TEST(SoundEmitters, WithoutAListenerAPointIsAtZeroAndANodeFarAway) {
  // This point is 5 units from the origin, so a distance of 0 shows that the origin does not stand
  // in for the missing listener.
  PositionSoundEmitter point({3.0f, 4.0f, 0.0f});
  EXPECT_EQ(point.GetDistance(), 0.0f);
  EXPECT_EQ(point.GetAzimuth(), 0);
  SceneNode node;
  SceneNodeSoundEmitter follower(&node);
  EXPECT_EQ(follower.GetDistance(), 3.4028235e38f);
  EXPECT_EQ(follower.GetAzimuth(), 0);
  EXPECT_EQ(follower.GetType(), 0);
  EXPECT_EQ(point.GetType(), 1);
}

TEST(SoundEmitters, NodeEmitterCopiesForgetTheirNodeWhenItIsDestroyed) {
  alignas(32) unsigned char slot[Vantor::kLargestSoundEmitter];
  Vantor::SoundEmitter* copy = nullptr;
  {
    SceneNode node;
    SceneNodeSoundEmitter emitter(&node);
    // The clone is built in the caller's buffer. At the end of the block the emitter is destroyed
    // before the node, so the copy needs its own tie to the node to be cleared.
    copy = emitter.Clone(slot);
    EXPECT_EQ(copy->GetObjRef(), &node);
  }
  EXPECT_EQ(copy->GetObjRef(), nullptr);
  // The object lives in a stack buffer, so its destructor is called by hand and nothing is
  // deleted.
  copy->~SoundEmitter();
}

TEST(SoundEmitters, PoolHandsOutAlignedSlotsUntilFullAndIgnoresStaleReturns) {
  Vantor::EmitterPool pool(160);
  unsigned int generation = 0;
  EXPECT_EQ(pool.GetEmitterMem(generation), nullptr) << "not built";
  pool.InitializePool(24);
  std::set<uintptr_t> slots;
  std::vector<char*> given;
  for (int i = 0; i < 160; ++i) {
    char* slot = pool.GetEmitterMem(generation);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 32, 0u);
    slots.insert(reinterpret_cast<uintptr_t>(slot));
    given.push_back(slot);
    new (slot) PositionSoundEmitter({1.0f, 2.0f, 3.0f});  // the pool destroys what it holds
  }
  EXPECT_EQ(slots.size(), 160u);
  // The set is sorted, so comparing neighbours is enough to show that no two slots of 24 bytes
  // overlap.
  for (auto it = std::next(slots.begin()); it != slots.end(); ++it) EXPECT_GE(*it - *std::prev(it), 24u);
  EXPECT_EQ(pool.GetEmitterMem(generation), nullptr) << "the 161st";
  const unsigned int old = generation;
  pool.FreeEmitterMem(given[0] + 1, generation);  // not a slot
  EXPECT_EQ(pool.GetEmitterMem(generation), nullptr);
  // The pool was full, so this is its one free slot and the next request has to return it.
  pool.FreeEmitterMem(given[0], generation);
  ASSERT_EQ(pool.GetEmitterMem(generation), given[0]);
  new (given[0]) PositionSoundEmitter({1.0f, 2.0f, 3.0f});
  new (given[0]) PositionSoundEmitter({1.0f, 2.0f, 3.0f});
  pool.ShutDownPool();
  pool.InitializePool(24);
  char* fresh = pool.GetEmitterMem(generation);
  new (fresh) PositionSoundEmitter({1.0f, 2.0f, 3.0f});
  // The address is a real slot of the rebuilt pool, so only the generation of the first build can
  // make the pool turn this return down.
  pool.FreeEmitterMem(fresh, old);
  char* next = pool.GetEmitterMem(generation);
  EXPECT_NE(next, fresh) << "a stale generation frees nothing";
  new (next) PositionSoundEmitter({1.0f, 2.0f, 3.0f});
}

}  // namespace
}  // namespace sound_emitters_test
