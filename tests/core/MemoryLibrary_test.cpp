/*
 * Exercises the heap allocator, its table of memory classes and the virtual memory heap. Most
 * tests build a PrivateHeap, allocate from it through heap.flags(), and end by comparing
 * MEM_largestunused with firstSpan(), which holds only if the freed space has merged back into one
 * block. Block headers take 16 bytes, and many of the expected numbers come from that. Tests of
 * the standing heaps call VOP_startmemory first, since those heaps are shared by the whole
 * process. Hooks and callbacks are global too, so tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "core/VirtualMemory.h"
#include "tests/core/PrivateHeap.h"

namespace {
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

TEST(MemoryLibrary, StandingHeapsExistAfterStartUp) {
  VOP_startmemory();
  ASSERT_NE(memclass[0], nullptr);
  EXPECT_STREQ(memclass[0]->name, "RAM");
  ASSERT_NE(memclass[MEM2_getclassid()], nullptr);
  // Only the first eight characters are compared, so the rest of the name is left open.
  EXPECT_EQ(std::string(memclass[MEM2_getclassid()]->name, 8), "MEM2 hea");
  const int vm = VirtualMemory::GetSingleton().GetMemClass();
  ASSERT_NE(memclass[vm], nullptr);
  EXPECT_STREQ(memclass[vm]->name, "VM heap");
  // The VM heap is nested at the high end of the MEM2 heap.
  EXPECT_GT(memclass[vm]->lowGuard, memclass[MEM2_getclassid()]->lowGuard + (32u << 20));
}

TEST(MemoryLibrary, RefusesBadRequests) {
  PrivateHeap heap(4096);
  struct Case {
    int32_t size, alignment, offset;
    bool accepted;
  };
  const Case cases[] = {
      {64, 48, 0, false},   // alignment not a power of two
      {64, -8, 0, false},   // negative alignment
      {-1, 0, 0, false},    // negative size
      {64, 0, -1, false},   // negative offset
      {64, 16, 64, true},   // offset equal to the size
      {64, 16, 65, false},  // offset past the size
  };
  // An accepted block is freed before the next case, so the cases all meet the same empty heap and
  // a refusal cannot come from lack of room.
  for (const Case& c : cases) {
    void* p = MEM_allocalign("t", c.size, c.alignment, c.offset, heap.flags());
    EXPECT_EQ(p != nullptr, c.accepted) << c.size << " " << c.alignment << " " << c.offset;
    MEM_free(p);
  }
  EXPECT_EQ(MEM_allocalign("t", 8, 0, 0, 63), nullptr);  // unregistered class
}

// A requested alignment of 0 falls back to the heap's default of 16, or to its class alignment of
// 128 when MEMFLAG_CLASS_ALIGN is set. With an offset, the aligned place is the address plus the
// offset: a block at 40 modulo 64 satisfies offset 24, because 40 + 24 = 64.
TEST(MemoryLibrary, AlignmentOffsetsAndClassAlignment) {
  PrivateHeap heap(8192, 16, 128);
  void* byDefault = MEM_allocalign("t", 10, 0, 0, heap.flags());
  void* byClass = MEM_allocalign("t", 10, 0, 0, heap.flags(MEMFLAG_CLASS_ALIGN));
  void* withOffset = MEM_allocalign("t", 40, 64, 24, heap.flags());
  EXPECT_EQ(Address(byDefault) % 16, 0u);
  EXPECT_EQ(Address(byClass) % 128, 0u);
  EXPECT_EQ((Address(withOffset) + 24) % 64, 0u);
  for (void* p : {byDefault, byClass, withOffset}) EXPECT_EQ(MEM_free(p), 1);
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
}

TEST(MemoryLibrary, WholeFreeSpanFitsExactly) {
  PrivateHeap heap(4096);
  const int32_t span = heap.firstSpan();
  EXPECT_EQ(MEM_largestunused(heap.id()), span);       // counts the header
  EXPECT_EQ(MEM_totalunused(heap.id()), span - 16);    // does not
  // The header needs 16 bytes of the span, so the largest request that fits is span - 16, and this
  // one is a single byte too big.
  EXPECT_EQ(MEM_allocz("t", span - 15, heap.flags()), nullptr);
  void* all = MEM_allocz("t", span - 16, heap.flags());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(MEM_totalunused(heap.id()), 0);
  // Even a request for zero bytes needs room for a header, and none is left.
  EXPECT_EQ(MEM_allocz("t", 0, heap.flags()), nullptr);
  MEM_free(all);
}

TEST(MemoryLibrary, FreeMergesWithBothNeighbours) {
  PrivateHeap heap(4096);
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(MEM_allocz("t", 100, heap.flags()));
  EXPECT_LT(Address(blocks[0]), Address(blocks[1]));  // low end, address order
  // Blocks 0 and 2 have used blocks beside them (1 and 3), so freeing them first leaves separate
  // free areas for block 1 to join.
  MEM_free(blocks[0]);
  MEM_free(blocks[2]);
  const int32_t before = MEM_totalunused(heap.id());
  MEM_free(blocks[1]);  // between two free blocks
  // Three free blocks became one: the freed block's whole span (header and 100
  // bytes) and the header of the free block above it are gained.
  EXPECT_EQ(MEM_totalunused(heap.id()) - before, (16 + 100) + 16);
  // A 16-byte header and 100 bytes make 116, which alignment rounds up to a step of 128. Three
  // such steps minus one header are the 368 bytes that fit only if the three areas really are one.
  void* merged = MEM_allocz("t", 3 * 128 - 16, heap.flags());
  EXPECT_EQ(merged, blocks[0]);
  MEM_free(merged);
  MEM_free(blocks[3]);
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
  EXPECT_EQ(MEM_totalunused(heap.id()), heap.firstSpan() - 16);
}

TEST(MemoryLibrary, FreeReclaimsTheAlignmentGapAfterTheBlockBelow) {
  PrivateHeap heap(8192);
  void* first = MEM_allocz("t", 8, heap.flags());
  void* small = MEM_allocalign("t", 8, 1024, 0, heap.flags());
  void* aligned = MEM_allocalign("t", 8, 1024, 0, heap.flags());
  void* guardAbove = MEM_allocz("t", 8, heap.flags());
  ASSERT_NE(aligned, nullptr);
  EXPECT_GT(Address(aligned) - Address(small), 1000u);  // a gap lies between them
  MEM_free(aligned);
  // The free space now starts right after the small block's data.
  void* next = MEM_allocalign("t", 8, 4, 0, heap.flags());
  // The new block's header follows the 8 data bytes of the small block directly, so its data
  // begins 8 + 16 = 24 bytes after that block's address.
  EXPECT_EQ(Address(next), Address(small) + 8 + 16);
  for (void* p : {small, next, guardAbove, first}) MEM_free(p);
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
}

TEST(MemoryLibrary, HighEndAndLargestPlacement) {
  PrivateHeap heap(16384);
  void* low = MEM_allocz("t", 64, heap.flags());
  void* high = MEM_allocz("t", 64, heap.flags(MEMFLAG_HIGH_END));
  // The two blocks land at opposite ends of a 16384-byte heap, hence the distance of more than
  // 16000.
  EXPECT_GT(Address(high), Address(low) + 16000);
  EXPECT_EQ(HeaderOf(high).flags & MEMFLAG_HIGH_END, MEMFLAG_HIGH_END);
  // Split the rest so the larger free block lies above a smaller one.
  void* divider = MEM_allocz("t", 64, heap.flags());
  void* fill = MEM_allocz("t", 2000, heap.flags());
  // Freeing the divider leaves a hole that a 32-byte request would fit, so an ordinary first-fit
  // search would stop there instead of going on to the larger area above.
  MEM_free(divider);
  void* largest = MEM_allocz("t", 32, heap.flags(MEMFLAG_LARGEST));
  EXPECT_GT(Address(largest), Address(fill));  // not the first fit below `fill`
  for (void* p : {low, high, fill, largest}) MEM_free(p);
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
}

TEST(MemoryLibrary, FailCallbackCanFreeAndRetry) {
  PrivateHeap heap(4096);
  // The callback has no captures, so what it shares with the test is static. Both values are set
  // again below, because statics would keep their old contents if the test were repeated in one
  // process.
  static void* hog = nullptr;
  static int calls = 0;
  hog = MEM_allocz("t", heap.firstSpan() - 16, heap.flags());
  calls = 0;
  // Returning 1 asks the allocator to try again and returning 0 lets the request fail. Clearing
  // hog makes a second call give up, so a heap that still cannot serve the request does not loop.
  MEM_allocfailcallback = [](int, int32_t, uint32_t) {
    ++calls;
    if (hog == nullptr) return 0;
    MEM_free(hog);
    hog = nullptr;
    return 1;
  };
  void* p = MEM_allocz("t", 100, heap.flags());
  MEM_allocfailcallback = nullptr;
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(calls, 1);
  MEM_free(p);
}

TEST(MemoryLibrary, TrackingHooksSeeLabelsAndBlocks) {
  PrivateHeap heap(4096);
  static std::vector<std::string> seen;
  seen.clear();
  Veskmem::gAllocFreeCallbacks.afterAlloc = [](const MemBlockInfo_t* info) {
    seen.push_back(std::string("alloc ") + info->label + " " + std::to_string(info->size));
  };
  Veskmem::gAllocFreeCallbacks.afterFree = [](const MemBlockInfo_t* info) {
    seen.push_back("free " + std::to_string(info->size));
  };
  MEM_free(MEM_allocz("loading", 40, heap.flags()));
  // Both hooks are removed before the comparison, so later tests' allocations are not recorded
  // here.
  Veskmem::gAllocFreeCallbacks = {};
  EXPECT_EQ(seen, (std::vector<std::string>{"alloc loading 40", "free 40"}));
}

TEST(MemoryLibrary, SecondFreeOfABlockIsRefused) {
  PrivateHeap heap(4096);
  void* p = MEM_allocz("t", 40, heap.flags());
  EXPECT_EQ(MEM_free(p), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(MEM_free(p), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not a block in use"), std::string::npos);
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
}

TEST(MemoryLibrary, ClassTableHandsOutIdsFromTwoAndRefusesWhenFull) {
  VOP_startmemory();
  std::vector<std::unique_ptr<PrivateHeap>> heaps;
  int id;
  // MEMCLASS_getfree returns kMemClassCount when no id is left. Each heap made here takes an id,
  // which ends the loop, and the vector keeps the heaps alive so the ids stay taken.
  while ((id = MEMCLASS_getfree()) < kMemClassCount) {
    EXPECT_GE(id, 2);
    heaps.push_back(std::make_unique<PrivateHeap>(256));
  }
  EXPECT_EQ(MEMCLASS_getfree(), kMemClassCount);
  auto* block = static_cast<uint8_t*>(VOP_alloc("t", 512, 0));
  // An id just past the table is refused, and so is an id already in use in the next line. Both
  // calls return 0 and the block still belongs to the test, which frees it.
  EXPECT_EQ(MEMCLASS_create(kMemClassCount, "x", block, 512, 32, 32, 0, 0, 0, 1), 0);
  EXPECT_EQ(MEMCLASS_create(heaps.front()->id(), "x", block, 512, 32, 32, 0, 0, 0, 1), 0);
  VOP_free(block);
}

TEST(MemoryLibrary, PurgeFreesEveryBlockOfAClass) {
  PrivateHeap heap(8192);
  // Ten sizes from 50 to 320 bytes are allocated and their pointers dropped, so only the purge can
  // bring the space back.
  for (int i = 0; i < 10; ++i) MEM_allocalign("t", 50 + i * 30, 0, 0, heap.flags());
  MEMCLASS_purge(heap.id());
  EXPECT_EQ(MEM_largestunused(heap.id()), heap.firstSpan());
}

TEST(VirtualMemory, FlushAllRestoresTheFreeTotalOfANewHeap) {
  VOP_startmemory();
  VirtualMemory& vm = VirtualMemory::GetSingleton();
  const int32_t fresh = vm.FreeBytesWhenMade();
  for (int i = 0; i < 20; ++i) {
    auto* p = static_cast<uint8_t*>(vm.Alloc("t", 1000 + i, 0));
    ASSERT_NE(p, nullptr);
    // Byte 999 exists in each block, the smallest being 1000 bytes, and reads 0 without having
    // been written here.
    EXPECT_EQ(p[999], 0);
  }
  EXPECT_LT(MEM_totalunused(vm.GetMemClass()), fresh);
  vm.FlushAll();
  EXPECT_EQ(MEM_totalunused(vm.GetMemClass()), fresh);
}

TEST(MemoryLibraryDeathTest, RestoreRemovesEveryClassButTheLast) {
  // The threadsafe style runs the test binary again for the child instead of going on from a bare
  // fork. The child leaves through _Exit, which skips static destructors that might still use the
  // removed heaps; its exit code carries the result.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process: restoring takes the standing heaps away.
  EXPECT_EXIT(
      {
        VOP_startmemory();
        memclass[kMemClassCount - 2] = memclass[0];  // one class under two ids
        void* block = VOP_alloc("t", 4096, 0);
        MEMCLASS_create(kMemClassCount - 1, "last", block, 4096, 32, 32, 0, 0, 0, 1);
        MEM_restore();  // id 63 is left alone
        bool cleared = memclass[kMemClassCount - 1] != nullptr;
        for (int id = 0; id < kMemClassCount - 1; ++id) cleared = cleared && !memclass[id];
        std::_Exit(cleared ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
