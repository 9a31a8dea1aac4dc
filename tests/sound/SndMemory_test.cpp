// The engine heap and the shared helpers: first fit with records at the top, the
// generator, series functions, prime sizing and big-endian reads.

#include <gtest/gtest.h>

#include <cmath>

#include "sound/SndMemory.h"
#include "sound/SndSystem.h"
#include "sound/SndUtil.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_memory_test {
namespace {

using namespace sound_test;

// A private heap over a block of console memory; the engine's heap pointer is put back
// after the test.
class EngineHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = sndgs.heap;
    block_ = Arena(kEngineHeapOffset + kEngineHeapBytes);
    std::memset(block_, 0, kBytes);
    SNDMEMI_init(block_, kBytes);
    heap_ = sndgs.heap;
  }
  void TearDown() override { sndgs.heap = saved_; }

  static constexpr uint32_t kBytes = 4096;
  uint8_t* block_ = nullptr;
  SndHeap* heap_ = nullptr;
  SndHeap* saved_ = nullptr;
};

TEST_F(EngineHeap, TheRecordLaysOutTheBlock) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(heap_->dataBase) % 16, 0u);
  EXPECT_GE(heap_->dataBase, block_ + 24);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(heap_->table), block_ + kBytes - 8);
  EXPECT_EQ(heap_->limit, static_cast<int32_t>(kBytes) - 47);
  EXPECT_EQ(heap_->lowWater, static_cast<int32_t>(kBytes) - 15);
}

TEST_F(EngineHeap, OneByteTakesSixteenBytesOfDataAndEightOfTable) {
  const int32_t limit = heap_->limit;
  void* p = SNDMEMI_allocz(1);
  ASSERT_EQ(p, heap_->dataBase);
  EXPECT_EQ(heap_->limit, limit - 8);
  EXPECT_EQ(heap_->recordCount, -1);
  EXPECT_EQ(heap_->table[0].size, 16u);
  EXPECT_EQ(heap_->lowWater, limit - 8 - 16);
}

TEST_F(EngineHeap, AFreedGapIsFoundFirstAndRecordsStayInAddressOrder) {
  auto* a = static_cast<uint8_t*>(SNDMEMI_allocz(32));
  auto* b = static_cast<uint8_t*>(SNDMEMI_allocz(32));
  auto* c = static_cast<uint8_t*>(SNDMEMI_allocz(32));
  EXPECT_EQ(b - a, 32);
  SNDMEMI_free(a);
  SNDMEMI_free(a);  // a second free finds no block and does nothing
  EXPECT_EQ(heap_->recordCount, -2);
  EXPECT_EQ(SNDMEMI_allocz(32), a);
  ASSERT_EQ(heap_->recordCount, -3);
  for (int32_t i = 0; i > heap_->recordCount + 1; --i) EXPECT_LT(heap_->table[i].offset, heap_->table[i - 1].offset);
  SNDMEMI_free(b);
  EXPECT_EQ(SNDMEMI_allocz(16), b);  // the first gap that holds it
  (void)c;
}

TEST_F(EngineHeap, WhatFitsNowhereIsRefusedAndChangesNothing) {
  const int32_t limit = heap_->limit;
  EXPECT_EQ(SNDMEMI_allocz(kBytes), nullptr);
  EXPECT_EQ(heap_->limit, limit);
  EXPECT_EQ(heap_->recordCount, 0);
  void* most = SNDMEMI_allocz(static_cast<uint32_t>(limit) & ~15u);
  EXPECT_NE(most, nullptr);
  EXPECT_EQ(SNDMEMI_allocz(16), nullptr);
  EXPECT_EQ(SNDMEM_gethighwater(), static_cast<int>((kBytes - heap_->lowWater) * 100 / kBytes));
}

TEST(SndUtil, RandrangeIsSymmetricAndClampsItsSpread) {
  SNDI_randomseed(7);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(randrange(0), 0);
  SNDI_randomseed(7);
  std::vector<int> wide;
  for (int i = 0; i < 200; ++i) wide.push_back(randrange(100000));
  SNDI_randomseed(7);
  for (int i = 0; i < 200; ++i) {
    const int v = randrange(65536);
    EXPECT_EQ(v, wide[static_cast<size_t>(i)]);
    EXPECT_GE(v, -65536);
    EXPECT_LT(v, 65536);
  }
}

// The generator against the rule done in 64-bit arithmetic.
TEST(SndUtil, TheGeneratorAddsWithCarriesThenCountsUp) {
  SNDI_randomseed(12345);
  uint64_t s[6];
  for (int i = 0; i < 6; ++i) s[i] = SNDIrandseed[i];
  for (int step = 0; step < 1000; ++step) {
    uint64_t sum = s[4] + s[5];
    uint64_t carry = sum >> 32;
    s[4] = sum & 0xFFFFFFFF;
    for (int i = 3; i >= 0; --i) {
      const uint64_t old = s[i];
      s[i] = (s[i] + ((s[i + 1] + carry) & 0xFFFFFFFF)) & 0xFFFFFFFF;
      carry = s[i] < old ? 1 : 0;
    }
    for (int i = 5; i >= 0; --i) {
      s[i] = (s[i] + 1) & 0xFFFFFFFF;
      if (s[i] != 0) break;
    }
    ASSERT_EQ(iSNDrandom(), static_cast<uint32_t>(s[0])) << step;
  }
}

TEST(SndUtil, BigEndianReadsSignExtendBelowFourBytes) {
  const uint8_t bytes[] = {0x80, 0x00, 0x00, 0x00};
  const uint8_t hundred[] = {0x64};
  const uint8_t minusOne[] = {0xFF};
  EXPECT_EQ(SNDI_getb(bytes, 1), -128);
  EXPECT_EQ(SNDI_getb(bytes, 2), -32768);
  EXPECT_EQ(SNDI_getb(bytes, 3), -8388608);
  EXPECT_EQ(static_cast<uint32_t>(SNDI_getb(bytes, 4)), 0x80000000u);
  EXPECT_EQ(SNDI_getb(bytes, 0), 0);
  EXPECT_EQ(SNDI_getb(hundred, 1), 100);
  EXPECT_EQ(SNDI_getb(minusOne, 1), -1);
}

TEST(SndUtil, PrimeSizing) {
  const struct {
    int n;
    int root;
  } roots[] = {{0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}};
  for (const auto& r : roots) EXPECT_EQ(SNDI_cheapsqrt(r.n), r.root) << r.n;
  EXPECT_EQ(SNDI_findprime(1, 1), 3);
  EXPECT_EQ(SNDI_findprime(10, 32000), 331);
  // The echo's call, with the arguments swapped: 10 ms gives the shortest line, 50 ms
  // rounds 96 up to the prime 97.
  EXPECT_EQ(SNDI_findmult16(32000, 10), 48);
  EXPECT_EQ(SNDI_findmult16(32000, 50), 1552);
}

TEST(SndUtil, RoundingGoesHalfAwayFromZero) {
  const struct {
    float value;
    int rounded;
  } cases[] = {{0.5f, 1}, {-0.5f, -1}, {1.49f, 1}, {-1.5f, -2}, {2.5f, 3}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(SNDI_ftoiround(c.value), c.rounded) << c.value;
}

// The series follow the library over the arguments the filters give them (a quarter
// to a half turn); near a whole turn they drift, as their terms run out.
TEST(SndUtil, SeriesFunctionsFollowTheLibraryOverHalfATurn) {
  for (float x = 0.0f; x <= 3.15f; x += 0.21f) {
    EXPECT_NEAR(SNDI_sin(x), std::sin(x), 1e-5f) << x;
    EXPECT_NEAR(SNDI_cos(x), std::cos(x), 1e-5f) << x;
  }
  EXPECT_GT(std::fabs(SNDI_sin(6.0f) - std::sin(6.0f)), 1e-3f);
  for (float x = -0.5f; x < 0.9f; x += 0.1f) EXPECT_NEAR(SNDI_rootof1plusx(x), std::sqrt(1.0f + x), 5e-3f) << x;
}

TEST(SndUtil, ListsKeepTheirCount) {
  SNDLINKLIST list;
  SNDLINKI_init(&list);
  SNDLINKNODE a{}, b{}, c{};
  SNDLINKI_push(&list, &b);
  SNDLINKI_push(&list, &a);
  SNDLINKI_pushtail(&list, &c);
  EXPECT_EQ(list.count, 3);
  SNDLINKI_remove(&list, &b);
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(SNDLINKI_pop(&list), &a);
  EXPECT_EQ(SNDLINKI_pop(&list), &c);
  EXPECT_EQ(SNDLINKI_pop(&list), nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST(SndUtil, PutUSwapsUnlessBigEndian) {
  const uint16_t source = 0x1234;
  uint16_t out = 0;
  ENDIAN::PutU(1, &out, &source);
  EXPECT_EQ(out, 0x1234);
  ENDIAN::PutU(0, &out, &source);
  EXPECT_EQ(out, 0x3412);
}

}  // namespace
}  // namespace snd_memory_test
