// Game-object pools: slot strides, serials, the free-slot hint, recycling and the
// pool's life across restart and shutdown.

#include <gtest/gtest.h>

#include <vector>

#include "scene/GameObjectFactory.h"

namespace {

// Fills, empties and refills small pools with a probe object that reports its own destruction and
// its recycle requests to the test. A pool hands out fixed-size slots, each a header followed by
// the object; the header's serial is non-zero while the slot is live and 0 once it is freed. Init
// must succeed before a pool gives out memory, Reset empties it but keeps it usable, and after
// Shutdown it needs Init again. Serials keep counting through all of these.
struct Probe : IGameObject {
  explicit Probe(int* destroyed = nullptr, std::vector<Probe*>* recycled = nullptr)
      : m_destroyed(destroyed), m_recycled(recycled) {}
  ~Probe() override {
    if (m_destroyed != nullptr) ++*m_destroyed;
  }
  void IGO_Recycle() override {
    if (m_recycled != nullptr) m_recycled->push_back(this);
  }
  int* m_destroyed;
  std::vector<Probe*>* m_recycled;
  char m_payload[40] = {};
};

// Gives null when the pool has no slot to offer, because a failed allocation leaves the pointer
// passed in as it was.
Probe* Make(GameObjectFactory& pool, int* destroyed = nullptr, std::vector<Probe*>* recycled = nullptr) {
  Probe* probe = nullptr;
  AllocGameObject(pool, probe, destroyed, recycled);
  return probe;
}

TEST(GameObjectFactory, ObjectSizeRoundsUpToSixteenAndSlotsCarryTheHeader) {
  struct Case {
    int32_t size, rounded, stride;
  };
  // 836 rounds up to 53 * 16 = 848, and the 16-byte header makes the stride 864. 432 is already a
  // multiple of 16 and stays.
  for (const Case& c : {Case{836, 848, 864}, Case{432, 432, 448}, Case{1, 16, 32}}) {
    GameObjectFactory pool;
    ASSERT_TRUE(pool.Init("Test", c.size, 2, 0.0f));
    EXPECT_EQ(pool.GetObjectSize(), c.rounded) << c.size;
    EXPECT_EQ(pool.Stride(), c.stride) << c.size;
  }
}

TEST(GameObjectFactory, SerialsStartAtOneAndContinueAfterReset) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 4, 0.0f));
  Probe* first = Make(pool);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_slot->serial, 1u);
  EXPECT_EQ(first->m_slot->object, first);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(first), reinterpret_cast<uint8_t*>(first->m_slot) + 16);
  EXPECT_EQ(Make(pool)->m_slot->serial, 2u);
  int destroyed = 0;
  // The third object is the only one with a counter, so one destruction is seen although Reset
  // clears three objects. The peak stays at 3 and the next serial is 4.
  Make(pool, &destroyed);
  pool.Reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(pool.GetUsed(), 0);
  EXPECT_EQ(pool.GetPeak(), 3);
  EXPECT_EQ(Make(pool)->m_slot->serial, 4u);
}

TEST(GameObjectFactory, FullPoolRefusesAndFreedSlotIsTakenWithoutScanning) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 3, 0.0f));
  Probe* probes[3] = {Make(pool), Make(pool), Make(pool)};
  for (Probe* probe : probes) ASSERT_NE(probe, nullptr);
  Probe* untouched = probes[0];
  EXPECT_EQ(AllocGameObject(pool, untouched), nullptr);
  EXPECT_EQ(untouched, probes[0]);

  int destroyed = 0;
  probes[1]->m_destroyed = &destroyed;
  // The slot is fetched first because the probe can no longer be read once it has destroyed
  // itself; the header belongs to the pool and stays readable.
  GameObjectSlotHeader* freed = probes[1]->m_slot;
  probes[1]->IGO_Destroy();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(freed->serial, 0u);
  EXPECT_EQ(freed->object, nullptr);
  EXPECT_EQ(pool.GetUsed(), 2);
  Probe* again = Make(pool);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_slot, freed);
  EXPECT_EQ(again->m_payload[0], 0);

  // Freeing null is ignored and must not lower the used count.
  pool.FreeGameObject(nullptr);
  EXPECT_EQ(pool.GetUsed(), 3);
}

TEST(GameObjectFactory, HintFollowsOnlyWhileTheNextSlotIsFreeThenTheScanFindsTheFirstFreeSlot) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 4, 0.0f));
  Probe* probes[4] = {Make(pool), Make(pool), Make(pool), Make(pool)};
  uint8_t* first = pool.Begin().slot;
  // Turns a slot's byte distance from the first slot into its index.
  auto slotIndex = [&](Probe* probe) { return (reinterpret_cast<uint8_t*>(probe->m_slot) - first) / pool.Stride(); };
  probes[1]->IGO_Destroy();  // becomes the hint
  probes[2]->IGO_Destroy();  // the hint is kept
  probes[0]->IGO_Destroy();
  EXPECT_EQ(slotIndex(Make(pool)), 1);  // from the hint, which moves on to the free slot 2
  EXPECT_EQ(slotIndex(Make(pool)), 2);  // from the hint, which ends: slot 3 is live
  EXPECT_EQ(slotIndex(Make(pool)), 0);  // found by the scan
}

TEST(GameObjectFactory, ReachingTheThresholdAsksTheOldestObjectToRecycle) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 10, 0.8f));
  std::vector<Probe*> recycled;
  std::vector<Probe*> probes;
  // The threshold is 0.8 * 10 = 8 slots, compared with the number in use before the allocation:
  // the eighth sees 7 and passes, the ninth sees 8 and asks.
  for (int i = 0; i < 8; ++i) probes.push_back(Make(pool, nullptr, &recycled));
  EXPECT_TRUE(recycled.empty()) << "the 8th allocation (7 used) recycles nothing";
  probes.push_back(Make(pool, nullptr, &recycled));
  ASSERT_EQ(recycled.size(), 1u);
  EXPECT_EQ(recycled[0], probes[0]);
  // Recycling only asks: the object stays until it destroys itself, and is asked again.
  EXPECT_EQ(pool.GetUsed(), 9);
  probes[0]->IGO_Destroy();
  // Eight are in use again, so this allocation asks too. With probes[0] gone, probes[1] has the
  // lowest serial.
  Make(pool, nullptr, &recycled);
  ASSERT_EQ(recycled.size(), 2u);
  EXPECT_EQ(recycled[1], probes[1]);
}

TEST(GameObjectFactory, FailedInitLeavesNoSlots) {
  GameObjectFactory pool;
  // The objects alone would take 2^40 bytes, more than a 32-bit size can hold.
  EXPECT_FALSE(pool.Init("Huge", 1 << 20, 1 << 20, 0.0f));
  EXPECT_EQ(pool.GetCapacity(), 0);
  EXPECT_EQ(Make(pool), nullptr);
  GameObjectSlotHeader* slot = nullptr;
  EXPECT_EQ(pool.GetMemoryForInstance(&slot), nullptr);
}

TEST(GameObjectFactory, ShutdownDestroysObjectsAndHandsOutNothingUntilInit) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 2, 0.0f));
  int destroyed = 0;
  Make(pool, &destroyed);
  Make(pool, &destroyed);
  pool.Shutdown();
  EXPECT_EQ(destroyed, 2);
  GameObjectSlotHeader* slot = nullptr;
  EXPECT_EQ(pool.GetMemoryForInstance(&slot), nullptr);
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 2, 0.0f));
  // Two serials were used before the shutdown, and the new Init does not start over.
  EXPECT_EQ(Make(pool)->m_slot->serial, 3u);
}

TEST(GameObjectFactory, PoolsListThemselvesNewestFirstAndUnlinkOnDestruction) {
  // The list is shared by the whole program and may already hold other pools, so the end state is
  // compared with this head instead of null.
  GameObjectFactory* before = GameObjectFactory::GetList();
  {
    GameObjectFactory older;
    GameObjectFactory newer;
    EXPECT_EQ(GameObjectFactory::GetList(), &newer);
    EXPECT_EQ(newer.GetNextPool(), &older);
    EXPECT_EQ(GameObjectFactory::FindById(older.GetId()), &older);
  }
  EXPECT_EQ(GameObjectFactory::GetList(), before);
}

TEST(GameObjectFactory, WalkVisitsLiveSlotsInAddressOrder) {
  GameObjectFactory pool;
  ASSERT_TRUE(pool.Init("Test", sizeof(Probe), 5, 0.0f));
  Probe* probes[4] = {Make(pool), Make(pool), Make(pool), Make(pool)};
  probes[1]->IGO_Destroy();
  std::vector<IGameObject*> seen;
  int remaining = pool.GetUsed();
  // The walk stops on the number of live objects, not at the pool's end. Free slots are passed
  // over without being counted, so remaining must match the live slots or the cursor would run on
  // past the last one.
  for (GameObjectFactory::Cursor cursor = pool.Begin(); remaining > 0; cursor.Next()) {
    if (cursor.Header()->serial == 0) continue;
    seen.push_back(cursor.Header()->object);
    --remaining;
  }
  EXPECT_EQ(seen, (std::vector<IGameObject*>{probes[0], probes[2], probes[3]}));
}

}  // namespace
