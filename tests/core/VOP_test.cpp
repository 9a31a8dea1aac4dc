/*
 * Checks the memory front end, its pools and the heap behind them. A request goes to the first
 * pool whose blocks fit it, to the next pool if that one is full, and otherwise to the heap;
 * PoolOf shows which one served it, and HeaderOf reads the flags of heap blocks. The pools, the
 * current class and the tracking callbacks are shared by the whole program, so the tests put back
 * what they take or change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "core/QuickMallocHeap.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleArena.h"
#include "tests/core/PrivateHeap.h"

namespace {

// Gives -1 for a block that no pool owns, which the tests read as one from the heap.
int PoolOf(const void* p) {
  for (int i = 0; i < kSmallPoolCount; ++i) {
    if (g_smallPool[i].Owns(p)) return i;
  }
  return -1;
}

}  // namespace

TEST(VOP, RequestSizesChooseThePoolOrTheHeapEnd) {
  struct Case {
    int32_t size;
    int pool;  // -1: the heap
  };
  // Pool limits are inclusive: 16 bytes still fit pool 0 and 17 move on to pool 1, while 257
  // exceeds the largest pool's 256. Size 0 still yields a block.
  const Case cases[] = {{0, 0}, {16, 0}, {17, 1}, {64, 2}, {200, 4}, {256, 4}, {257, -1}};
  for (const Case& c : cases) {
    void* p = VOP_alloc("t", c.size, MEMFLAG_CLASS_ALIGN);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(kestrel::InConsoleArena(p, std::max(c.size, 1)));
    EXPECT_EQ(PoolOf(p), c.pool) << c.size;
    if (c.pool < 0) {
      EXPECT_TRUE(HeaderOf(p).flags & MEMFLAG_HIGH_END);  // large: high end
    }
    VOP_free(p);
  }
  void* lowLarge = VOP_alloc("t", 1000, MEMFLAG_LOW_END);
  // The low-end flag steers the request but is not kept in the header; a low block is known by the
  // missing high-end flag.
  EXPECT_FALSE(HeaderOf(lowLarge).flags & (MEMFLAG_HIGH_END | MEMFLAG_LOW_END));
  VOP_free(lowLarge);
}

TEST(VOP, BlocksComeBackZeroFilled) {
  for (int32_t size : {24, 5000}) {
    auto* first = static_cast<uint8_t*>(VOP_alloc("t", size, 0));
    // Dirties the block, so the zeros found in the same block later must come from the second
    // allocation.
    std::memset(first, 0xAB, size);
    VOP_free(first);
    auto* again = static_cast<uint8_t*>(VOP_alloc("t", size, 0));
    EXPECT_EQ(again, first);  // reused: last freed first, first fit
    EXPECT_TRUE(std::all_of(again, again + size, [](uint8_t b) { return b == 0; }));
    VOP_free(again);
  }
}

TEST(VOP, FullPoolPassesRequestsToTheNextPool) {
  VOP_startmemory();
  MemPool& pool = g_smallPool[0];
  const uint32_t usedBefore = pool.UsedCount();  // long-lived blocks of other code
  std::vector<void*> taken;
  while (pool.UsedCount() < pool.BlockCount()) taken.push_back(VOP_alloc("t", 12, 0));
  void* overflow = VOP_alloc("t", 12, 0);
  EXPECT_EQ(PoolOf(overflow), 1);
  VOP_free(overflow);
  for (void* p : taken) VOP_free(p);
  EXPECT_EQ(pool.UsedCount(), usedBefore);
}

TEST(VOP, FullLargestPoolPassesSmallRequestsToTheHeapsLowEnd) {
  VOP_startmemory();
  MemPool& pool = g_smallPool[kSmallPoolCount - 1];
  std::vector<void*> taken;
  while (pool.UsedCount() < pool.BlockCount()) taken.push_back(VOP_alloc("t", 256, 0));
  void* overflow = VOP_alloc("t", 256, 0);
  ASSERT_NE(overflow, nullptr);
  EXPECT_EQ(PoolOf(overflow), -1);
  EXPECT_FALSE(HeaderOf(overflow).flags & MEMFLAG_HIGH_END);
  // Within the first 1,048,576 bytes above the low guard, whereas large requests go to the high
  // end by default.
  EXPECT_LT(reinterpret_cast<uintptr_t>(overflow), memclass[0]->lowGuard + (1u << 20));
  VOP_free(overflow);
  for (void* p : taken) VOP_free(p);
}

TEST(VOP, ReallocKeepsPoolBlockAtItsSizeAndMovesOtherwise) {
  auto* p = static_cast<uint8_t*>(VOP_alloc("t", 20, 0));
  ASSERT_EQ(PoolOf(p), 1);
  std::memset(p, 7, 20);
  EXPECT_EQ(VOP_realloc("t", p, 32, 0), p);  // the pool's block size
  // Above 256 bytes the block leaves its 32-byte pool for the heap. The 20 written bytes move
  // along, and the end of the larger block reads as zero.
  auto* moved = static_cast<uint8_t*>(VOP_realloc("t", p, 600, 0));
  ASSERT_NE(moved, p);
  EXPECT_EQ(moved[19], 7);
  EXPECT_EQ(moved[599], 0);
  auto* shrunk = static_cast<uint8_t*>(VOP_realloc("t", moved, 10, 0));
  EXPECT_EQ(shrunk[9], 7);
  VOP_free(shrunk);
  void* fresh = VOP_realloc("t", nullptr, 40, 0);
  EXPECT_EQ(PoolOf(fresh), 2);
  VOP_free(fresh);
}

TEST(VOP, FreeOfNullAndAlignedRequests) {
  EXPECT_EQ(VOP_free(nullptr), 1);
  // No pool's blocks are 512-aligned, so a small request with that alignment goes
  // to the heap.
  void* aligned = VOP_allocalign("t", 16, 512, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 512, 0u);
  EXPECT_EQ(PoolOf(aligned), -1);
  void* byPool = VOP_allocalign("t", 16, 8, 0);  // raised to 32: the 32-byte pool
  EXPECT_EQ(PoolOf(byPool), 1);
  VOP_free(aligned);
  VOP_free(byPool);
}

TEST(VOP, OutOfMemoryPrintsTheMessageAndReturnsNull) {
  // A request for 10,000 bytes cannot fit in 4,096, and both sizes asked for here are above 256,
  // so no pool can serve them.
  PrivateHeap heap(4096);
  const int32_t previous = VOP_setclassid(heap.id());
  testing::internal::CaptureStdout();
  void* p = VOP_alloc("t", 10000, 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  VOP_setclassid(previous);
  EXPECT_EQ(p, nullptr);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "\nMEMORY ALLOCATION ERROR: MEM_alloc failed for 10000 bytes. Out of memory?: "
                "Largest unused == %d, Total free ==  %d.\n\n",
                MEM_largestunused(0), MEM_totalunused(0));
  EXPECT_EQ(printed, expected);
  // The program goes on: the same heap still serves what fits.
  VOP_setclassid(heap.id());
  void* fits = VOP_alloc("t", 1000, 0);
  VOP_setclassid(previous);
  EXPECT_NE(fits, nullptr);
  VOP_free(fits);
}

TEST(VOP, LabelsReachTheTrackingCallback) {
  static std::string label;
  Veskmem::gAllocFreeCallbacks.beforeAlloc = [](const MemBlockInfo_t* info) {
    label = info->label ? info->label : "(none)";
  };
  const char* saved = VOP_getallocid();
  VOP_setallocid("Level load");
  // With a null label the allocation carries the id set by VOP_setallocid.
  void* p = VOP_alloc(nullptr, 1000, 0);
  VOP_setallocid(saved);
  Veskmem::gAllocFreeCallbacks = {};
  EXPECT_EQ(label, "Level load");
  VOP_free(p);
}

TEST(VOP, FillRoutines) {
  uint8_t bytes[12];
  std::memset(bytes, 0xEE, sizeof bytes);
  // 10 / 4 gives two whole words and the remainder is dropped. Byte 7 is 0x01 because words are
  // stored low byte first.
  VOP_intfill(bytes, 10, 0x01020304);  // two words; bytes 8 and 9 untouched
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[8], 0xEE);
  VOP_charfill(bytes, 12, 0x5A);
  EXPECT_EQ(bytes[11], 0x5A);
}

TEST(VOP, PoolsStayConsistentWhenThreadsAllocateTogether) {
  VOP_startmemory();
  std::vector<uint32_t> usedBefore;
  for (const MemPool& pool : g_smallPool) usedBefore.push_back(pool.UsedCount());
  auto churn = [](int seed) {
    std::vector<void*> held;
    for (int i = 0; i < 20000; ++i) {
      // Sizes run from 0 to 299, so the threads meet in the pools and in the heap.
      const int32_t size = (seed * 31 + i * 7) % 300;
      if (held.size() < 64) {
        auto* p = static_cast<uint8_t*>(VOP_alloc("t", size, 0));
        if (p && size > 0) p[size - 1] = static_cast<uint8_t>(seed);
        held.push_back(p);
      } else {
        VOP_free(held[i % held.size()]);
        held[i % held.size()] = nullptr;
        // The index stays the same up to here because held keeps its 64 entries until this erase;
        // then 63 remain and the next round allocates.
        held.erase(held.begin() + static_cast<long>(i % held.size()));
      }
    }
    for (void* p : held) VOP_free(p);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(churn, t);
  for (auto& t : threads) t.join();
  for (int i = 0; i < kSmallPoolCount; ++i) EXPECT_EQ(g_smallPool[i].UsedCount(), usedBefore[i]);
}

namespace {

struct Tracked {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)
 public:
  static inline int constructed = 0;
  Tracked() { ++constructed; }
  int value = 5;
  uint8_t payload[1000] = {};
};

}  // namespace

TEST(ClassAllocation, NewGoesThroughTheFrontEndAndFailsWithNull) {
  Tracked::constructed = 0;
  Tracked* object = new Tracked;
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(kestrel::InConsoleArena(object, sizeof *object));
  EXPECT_EQ(object->value, 5);
  delete object;

  PrivateHeap heap(512);
  const int32_t previous = VOP_setclassid(heap.id());
  testing::internal::CaptureStdout();
  // The language skips the constructor on a null block only if operator new is declared
  // non-throwing, so the class macro has to keep it so.
  Tracked* failed = new Tracked;
  testing::internal::GetCapturedStdout();
  VOP_setclassid(previous);
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(Tracked::constructed, 1);  // no constructor ran on a null block
}

TEST(MemPool, RoundsSizesAndReusesLastFreedFirst) {
  struct Case {
    int32_t size, count;
    uint32_t blockSize, blockCount;
  };
  // Sizes and counts both round up: 5 bytes become 8 and 20 become 32, while 1 block becomes 32
  // and 33 become 64.
  for (const Case& c : {Case{5, 1, 8, 32}, Case{12, 33, 16, 64}, Case{20, 64, 32, 64}}) {
    MemPool pool;
    ASSERT_TRUE(pool.Create(c.size, c.count));
    EXPECT_EQ(pool.BlockSize(), c.blockSize);
    EXPECT_EQ(pool.BlockCount(), c.blockCount);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), c.blockSize);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    // Ownership goes by address, not by use: a has been freed here and still belongs to the pool.
    EXPECT_TRUE(pool.Owns(a));
    pool.Destroy();
    EXPECT_FALSE(pool.Owns(a));
  }
}

TEST(QuickMallocHeap, FillsToTheLastByteAndNoFurther) {
  QuickMallocHeap heap(1024);
  ASSERT_NE(heap.Base(), nullptr);
  void* first = heap.Alloc(10, 1);
  void* aligned = heap.Alloc(100, 64);
  EXPECT_EQ(first, heap.Base());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  const uint32_t rest = 1024 - static_cast<uint32_t>(static_cast<uint8_t*>(aligned) + 100 - heap.Base());
  // With a base aligned to 64, the blocks cover offsets 0 to 9 and 64 to 163, so 860 bytes are
  // left. Refusing 861 must use up nothing, or the exact fit after it would fail.
  EXPECT_EQ(heap.Alloc(rest + 1, 1), nullptr);
  EXPECT_NE(heap.Alloc(rest, 1), nullptr);
  EXPECT_EQ(heap.Alloc(1, 1), nullptr);
}
