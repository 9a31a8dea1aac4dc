// The program-wide random generator and the functions built on it. Every test seeds
// the generator itself, so the order in which tests run does not matter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/MathRandom.h"

namespace {

using kestrel::core::RandomStep;

TEST(MathRandom, SeedOneGivesTheStandardGeneratorsSequence) {
  MathFunSRandom(1);
  EXPECT_TRUE(kestrel::core::IsRandomSeeded());
  EXPECT_EQ(RandomStep(), 16838);
  EXPECT_EQ(RandomStep(), 5758);

  MathFunSRandom(1);
  EXPECT_EQ(MathFunRandomUI32Raw(), 377373126u);  // 16838 | 5758 << 16

  MathFunSRandom(1);
  EXPECT_EQ(MathFunGetRandomPercent(), 17);
}

TEST(MathRandom, RawValuesHaveBits15And31Clear) {
  MathFunSRandom(12345);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t raw = MathFunRandomUI32Raw();
    ASSERT_EQ(raw & 0x80008000u, 0u) << raw;
  }
}

TEST(MathRandom, RandomI64StaysInItsInclusiveRange) {
  MathFunSRandom(7);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(MathFunRandomI64(5, 5), 5);

  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    const int64_t v = MathFunRandomI64(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    sawMin |= v == -3;
    sawMax |= v == 3;
  }
  EXPECT_TRUE(sawMin);
  EXPECT_TRUE(sawMax);

  // Large 64-bit bounds are handled without overflow.
  const int64_t base = int64_t{1} << 40;
  for (int i = 0; i < 200; ++i) {
    const int64_t v = MathFunRandomI64(base, base + 10);
    ASSERT_GE(v, base);
    ASSERT_LE(v, base + 10);
  }
}

TEST(MathRandom, RandomRealScalesTheRawValueBy2ToMinus31) {
  MathFunSRandom(1);
  EXPECT_EQ(MathFunRandomReal(0.0f, 2147483648.0f), 377373126.0f);

  MathFunSRandom(99);
  for (int i = 0; i < 2000; ++i) {
    const float v = MathFunRandomReal(-1.0f, 1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(MathRandom, RandomRealSignedTakesFourStepsAndItsSignFromBit1OfTheSecondRaw) {
  MathFunSRandom(3);
  std::vector<uint32_t> raws;
  for (int i = 0; i < 40; ++i) raws.push_back(MathFunRandomUI32Raw());

  MathFunSRandom(3);
  for (size_t i = 0; i + 1 < raws.size(); i += 2) {
    const float v = MathFunRandomRealSigned(0.0f, 2147483648.0f);
    const float magnitude = static_cast<float>(raws[i]);
    EXPECT_EQ(v, (raws[i + 1] & 2u) ? magnitude : -magnitude) << i;
  }
}

TEST(MathRandom, RandomRealSignedWithEqualBoundsDrawsNothing) {
  MathFunSRandom(1);
  EXPECT_EQ(MathFunRandomRealSigned(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(RandomStep(), 16838);  // still the first step after seeding
}

TEST(MathRandom, PercentIsNeverAHundred) {
  MathFunSRandom(2024);
  int highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const int32_t p = MathFunGetRandomPercent();
    ASSERT_GE(p, 0);
    ASSERT_LE(p, 99);
    highest = std::max(highest, p);
  }
  EXPECT_EQ(highest, 99);
}

TEST(MathRandom, TestPercentIsASignedLessThan) {
  struct Case {
    int64_t a, b;
    bool result;
  };
  const Case cases[] = {
      {5, 10, true}, {10, 10, false}, {11, 10, false}, {-1, 0, true}, {0, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MathFunTestPercent(c.a, c.b), c.result);
}

TEST(MathRandom, ConcurrentCallersShareOneSequenceWithoutLosingSteps) {
  constexpr int kThreads = 4;
  constexpr int kStepsEach = 5000;
  MathFunSRandom(42);
  std::vector<int32_t> expected;
  for (int i = 0; i < kThreads * kStepsEach; ++i) expected.push_back(RandomStep());
  const int32_t next = RandomStep();

  MathFunSRandom(42);
  std::vector<std::vector<int32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (auto& mine : drawn) {
    threads.emplace_back([&mine] {
      for (int i = 0; i < kStepsEach; ++i) mine.push_back(RandomStep());
    });
  }
  for (std::thread& t : threads) t.join();

  // The generator advanced by exactly the steps drawn, and every step of the
  // sequence went to one caller, whatever the interleaving.
  EXPECT_EQ(RandomStep(), next);
  std::vector<int32_t> all;
  for (const auto& mine : drawn) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

}  // namespace

// A private stream draws the program-wide sequence's values from its own state and
// leaves the program-wide state where it was.
TEST(MathRandom, PrivateStreamMatchesTheSharedFormulasWithoutMovingTheSharedSequence) {
  MathFunSRandom(99);
  const uint32_t sharedRaw = MathFunRandomUI32Raw();
  const int64_t sharedInteger = MathFunRandomI64(-3, 40);
  const float sharedReal = MathFunRandomReal(30.0f, 60.0f);

  MathFunSRandom(1);
  MathRandomStream stream(99);
  EXPECT_EQ(stream.RandomUI32Raw(), sharedRaw);
  EXPECT_EQ(stream.RandomI64(-3, 40), sharedInteger);
  EXPECT_EQ(stream.RandomReal(30.0f, 60.0f), sharedReal);
  MathRandomStream zero(0);
  EXPECT_EQ(zero.Step(), 0);  // 12345 >> 16
  EXPECT_EQ(zero.Step(), 21468);
  EXPECT_EQ(RandomStep(), 16838);  // still the first step after seeding with 1
}
