// The scripting memory and its pools: carving moves a bump offset (an aligned offset
// moves on by a whole alignment) and refuses to pass the block's end; a slot pool
// gives its capacity and then null, owns only its slot starts and reuses a freed slot
// first. The script objects' pool lives from the first start through restarts and is
// given back at shutdown.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ObjectInstanceAllocator.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ScriptMemory.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

class ScriptMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
  }
  void TearDown() override {
    BSUtilShutdownScriptingSystem();
    BSUtilFreeScriptMemory();
  }
};

TEST_F(ScriptMemory, CarvesMoveTheOffsetAndStopAtTheBlocksEnd) {
  BSUtilShutdownScriptingSystem();
  ASSERT_FALSE(BSUtilHasScriptMemory());
  EXPECT_EQ(BSUtilGetMemory(4, 0), nullptr);  // no block
  ASSERT_TRUE(BSUtilAllocateScriptMemory(64));
  auto* start = static_cast<unsigned char*>(BSUtilGetMemory(0, 0));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
  struct Carve {
    int32_t size, alignment;
    ptrdiff_t at;  // -1: refused
  };
  const Carve carves[] = {
      {4, 0, 0},    // from the start
      {4, 4, 8},    // offset 4 is aligned: it moves on by a whole alignment
      {2, 8, 16},   // offset 12 raised to 16
      {47, 0, -1},  // 18 + 47 passes 64: refused, offset kept
      {46, 0, 18},  // exactly to the end
      {1, 0, -1},
  };
  for (const Carve& carve : carves) {
    auto* piece = static_cast<unsigned char*>(BSUtilGetMemory(carve.size, carve.alignment));
    if (carve.at < 0) {
      EXPECT_EQ(piece, nullptr) << carve.size;
    } else {
      EXPECT_EQ(piece - start, carve.at) << carve.size;
    }
  }
  BSUtilFreeScriptMemory();
  EXPECT_EQ(BSUtilGetScriptMemorySize(), 0);
}

TEST_F(ScriptMemory, APoolGivesItsCapacityThenNullAndOwnsOnlyItsSlotStarts) {
  struct Case {
    size_t objectSize;
    int capacity;
  };
  for (const Case& c : {Case{sizeof(BSObject), kMaxBSObjects}, Case{44, 50}, Case{36, 30}, Case{1, 1}}) {
    BSUtilObjectInstanceMemoryAllocator pool;
    const size_t slot = BSUtilObjectInstanceMemoryAllocator::SlotSize(c.objectSize);
    EXPECT_GE(slot, c.objectSize + sizeof(void*));
    std::vector<void*> memory(slot * static_cast<size_t>(c.capacity) / sizeof(void*));
    pool.Init(memory.data(), c.objectSize, c.capacity);
    std::vector<void*> taken;
    for (int i = 0; i < c.capacity; ++i) {
      void* element = pool.GetFreeElement();
      ASSERT_NE(element, nullptr) << c.capacity << " slot " << i;
      // Address order, each slot whole inside the memory.
      EXPECT_EQ(static_cast<unsigned char*>(element) - reinterpret_cast<unsigned char*>(memory.data()),
                static_cast<ptrdiff_t>(slot * static_cast<size_t>(i)));
      taken.push_back(element);
    }
    EXPECT_EQ(pool.GetFreeElement(), nullptr) << "slot " << c.capacity + 1 << " of " << c.capacity;
    EXPECT_EQ(pool.GetNumUsed(), c.capacity);
    EXPECT_TRUE(pool.DoWeOwnThisMemory(taken.back()));
    EXPECT_FALSE(pool.DoWeOwnThisMemory(static_cast<unsigned char*>(taken.front()) + 1));
    EXPECT_FALSE(pool.DoWeOwnThisMemory(static_cast<unsigned char*>(taken.back()) + slot));
    int outside = 0;
    pool.FreeElement(&outside);  // not the pool's: nothing happens
    EXPECT_EQ(pool.GetNumUsed(), c.capacity);
    pool.FreeElement(taken.front());
    EXPECT_EQ(pool.GetFreeElement(), taken.front());
  }
}

TEST_F(ScriptMemory, AnEmptyPoolGivesNothing) {
  BSUtilObjectInstanceMemoryAllocator pool;
  pool.Init(nullptr, 32, 10);
  EXPECT_EQ(pool.GetCapacity(), 0);
  EXPECT_EQ(pool.GetFreeElement(), nullptr);
  EXPECT_FALSE(pool.DoWeOwnThisMemory(nullptr));
}

TEST_F(ScriptMemory, ObjectsLiveInTheBlockKeptOverARestartAndGivenBackAtShutdown) {
  BSObjectClassInfo plain(ZQ::CRC32::CalcString("TestMemoryPlain"), nullptr, 1);
  BSUtilInitScriptingSystem(false);
  ASSERT_TRUE(BSUtilHasScriptMemory());
  const int32_t size = BSUtilGetScriptMemorySize();
  EXPECT_GE(static_cast<size_t>(size),
            BSUtilObjectInstanceMemoryAllocator::SlotSize(sizeof(BSObject)) * static_cast<size_t>(kMaxBSObjects));
  EXPECT_EQ(size % 16, 0);
  BSObject* kept = CreateBSObject("TestMemoryPlain", nullptr);
  ASSERT_NE(kept, nullptr);
  BSUtilInitScriptingSystem(true);  // an object made outside the placed triggers lives on
  EXPECT_EQ(BSUtilGetFirstObject(), kept);
  EXPECT_EQ(BSUtilGetScriptMemorySize(), size);
  DestroyBSObject(kept);
  BSObject* reused = CreateBSObject("TestMemoryPlain", nullptr);
  EXPECT_EQ(reused, kept);  // the freed slot is the pool's head again
  BSUtilShutdownScriptingSystem();
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), 0);
  EXPECT_FALSE(BSUtilHasScriptMemory());
  // Made outside a level, an object brings the memory up again.
  EXPECT_NE(CreateBSObject("TestMemoryPlain", nullptr), nullptr);
  EXPECT_TRUE(BSUtilHasScriptMemory());
}

TEST_F(ScriptMemory, PlacedObjectsAreMadeWhileThePoolIsFullAtStartAndRestart) {
  BSObjectClassInfo plain(ZQ::CRC32::CalcString("TestMemoryPlain"), nullptr, 1);
  testsupport::PlacedObjectsData level;
  for (const char* line : {"A TestMemoryPlain 0 0 0 0", "B TestMemoryPlain 4 0 0 0", "C TestMemoryPlain 8 0 0 0"}) {
    level.AddLine(line);
  }
  ASSERT_TRUE(level.Load()) << level.Error();
  for (int i = 0; i < kMaxBSObjects; ++i) ASSERT_NE(CreateBSObject("TestMemoryPlain", nullptr), nullptr) << i;
  for (const bool restart : {false, true}) {
    BSUtilInitScriptingSystem(restart);
    ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 3) << restart;
    for (int i = 0; i < 3; ++i) EXPECT_NE(GetTrigger(i)->GetBSObject(), nullptr) << restart << " trigger " << i;
    EXPECT_EQ(BSUtilGetNumCreatedObjects(), kMaxBSObjects + 3);
    // The heap holds the placed objects only; the pool's 2,001st slot is not there.
    EXPECT_EQ(CreateBSObject("TestMemoryPlain", nullptr), nullptr);
    BSUtilSetScriptingSystemState(SCRIPT_SYSTEM_STATE_RUNNING);
    EXPECT_EQ(CreateBSObject("TestMemoryPlain", nullptr), nullptr);
  }
  BSUtilShutdownScriptingSystem();
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), 0);
  EXPECT_FALSE(BSUtilHasScriptMemory());
}

}  // namespace
