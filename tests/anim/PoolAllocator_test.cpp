// The animation runtime's pools: first fit from a free list, freed blocks reused
// whole, the general heap once a pool runs dry, and the shared output pose.

#include "anim/PoolAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/data/PoseBuffer.h"
#include "core/VOP.h"

namespace {

using ORVO::Character::PoolAllocator;

class Pools : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
};

TEST_F(Pools, ASizeIsRoundedUpToTwelveAndTheListHoldsNewestFirst) {
  PoolAllocator pool("Pool (Test)", 3200);
  EXPECT_EQ(pool.GetSize(), 3204u);
  EXPECT_EQ(PoolAllocator::m_pHead, &pool);
  {
    PoolAllocator newer("Pool (Newer)", 12);
    EXPECT_EQ(PoolAllocator::m_pHead, &newer);
  }
  EXPECT_EQ(PoolAllocator::m_pHead, &pool);
}

TEST_F(Pools, AFreedBlockIsTheNextOneOfItsSize) {
  PoolAllocator pool("Pool (Test)", 1200);
  void* a = pool.Alloc(40);
  void* b = pool.Alloc(40);
  void* c = pool.Alloc(40);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(pool.Contains(a) && pool.Contains(b) && pool.Contains(c));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);  // host objects' alignment
  const uint32_t block = PoolAllocator::BlockBytes(40);
  EXPECT_EQ(pool.GetUsed(), 3 * block);
  pool.Free(b);
  EXPECT_EQ(pool.GetUsed(), 2 * block);
  EXPECT_EQ(pool.Alloc(40), b);
  EXPECT_EQ(pool.GetPeak(), 3 * block);
  pool.Free(a);
  pool.Free(b);
  pool.Free(c);
  EXPECT_EQ(pool.GetUsed(), 0u);
}

TEST_F(Pools, AnExhaustedPoolServesFromTheGeneralHeapAndTakesItsBlocksBack) {
  // The bound-clip pool, sized for 60: each block also carries its header, so 59 fit.
  constexpr uint32_t kObject = sizeof(ORVO::Character::Animation);
  PoolAllocator pool("Pool (Animation)", 60 * kObject);
  std::vector<void*> blocks;
  for (int i = 0; i < 59; ++i) blocks.push_back(pool.Alloc(kObject));
  for (void* block : blocks) EXPECT_TRUE(pool.Contains(block));
  // The pool running dry is said once, with its counts, however often it happens.
  testing::internal::CaptureStdout();
  void* sixtieth = pool.Alloc(kObject);
  ASSERT_NE(sixtieth, nullptr);
  EXPECT_FALSE(pool.Contains(sixtieth));
  void* more[3];
  for (void*& block : more) block = pool.Alloc(kObject);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pool.GetHeapFallbacks(), 4u);
  size_t reports = 0;
  for (size_t at = said.find("ALLOCATION FAILURE"); at != std::string::npos; at = said.find("ALLOCATION FAILURE", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 1u) << said;
  EXPECT_NE(said.find("Pool (Animation)"), std::string::npos) << said;
  const uint32_t used = pool.GetUsed();
  pool.Free(sixtieth);  // back to the general heap, not the pool
  for (void* block : more) pool.Free(block);
  EXPECT_EQ(pool.GetUsed(), used);
  for (void* block : blocks) pool.Free(block);
}

TEST_F(Pools, TheSharedOutputPoseIsOneSixteenByteAlignedBuffer) {
  float* pose = ORVO::Character::PoseBuffer::Output();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pose) % 16, 0u);
  EXPECT_EQ(ORVO::Character::PoseBuffer::Output(), pose);
  ORVO::Character::PoseBuffer scratch;
  EXPECT_NE(scratch.data, pose);
}

}  // namespace
