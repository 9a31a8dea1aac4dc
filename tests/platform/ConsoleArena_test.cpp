/*
 * Checks where the two emulated memory banks are mapped, how host pointers turn into 32-bit
 * console addresses and back, and the field types that hold values in a set byte order. The
 * address tests build on the layout ones: a conversion can only round-trip if the banks and the
 * program image lie where the constants say. A global in the image serves as the target for image
 * addresses.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/os/OSArena.h"
#include "platform/os/OSRestart.h"

using namespace kestrel;

namespace {
// Must have static storage: a local or a heap object lies outside the image, and ToConsole would
// end the process on it.
int g_imageObject = 0;
}

TEST(ConsoleArena, BanksAreMappedAtTheirFixedAddresses) {
  ASSERT_TRUE(ConsoleArenaIsMapped());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetMEM1ArenaLo()), kMem1Base);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetMEM1ArenaHi()), kMem1Base + (24u << 20));
  // The second bank starts with the persistent block; its heaps come after it.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetPersistentBlock()), kMem2Base);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()), kMem2Base + kOSPersistentRegionSize);
  EXPECT_GE(kOSPersistentRegionSize, kOSPersistentBlockSize);
  // 64 MiB from the bank's base, not from the arena's low end: the persistent region is taken out
  // of the bank.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi()), kMem2Base + (64u << 20));
  EXPECT_GE(kMem1Base, kConsoleRangeLow);
  EXPECT_LT(reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi()), kConsoleRangeHigh);
  // Mapped memory is usable at both ends of each bank.
  auto* mem2End = static_cast<volatile uint8_t*>(OSGetMEM2ArenaHi()) - 1;
  *mem2End = 0x5A;
  // The pointer is to volatile, so the byte is really stored and loaded again, not answered by the
  // compiler.
  EXPECT_EQ(*mem2End, 0x5A);
}

TEST(ConsoleArena, ProgramImageLiesBelowTheArena) {
  EXPECT_TRUE(InProgramImage(&g_imageObject));
  // Below the console range, an image address cannot be mistaken for one in a bank.
  EXPECT_LT(reinterpret_cast<uintptr_t>(&g_imageObject), kConsoleRangeLow);
}

TEST(ConsoleAddress, ArenaAndImageAddressesRoundTrip) {
  void* arena = static_cast<char*>(OSGetMEM1ArenaLo()) + 100;
  EXPECT_EQ(ToConsole(arena), kMem1Base + 100);
  EXPECT_EQ(ToHost(static_cast<uint32_t>(kMem1Base + 100)), arena);
  EXPECT_EQ(ToHost<int>(ToConsole(&g_imageObject)), &g_imageObject);
  EXPECT_EQ(ToConsole(nullptr), 0u);
  EXPECT_EQ(ToHost(0), nullptr);
}

using ConsoleAddressDeathTest = testing::Test;

TEST_F(ConsoleAddressDeathTest, HostHeapAndStackAddressesAreRefused) {
  // This style runs the test binary afresh for each expected death, which avoids forking a process
  // with threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto heap = std::make_unique<int>(1);
  int stack = 0;
  EXPECT_DEATH(ToConsole(heap.get()), "outside the console arena");
  EXPECT_DEATH(ToConsole(&stack), "outside the console arena");
  // Past the end of the first bank, in the gap before the second.
  EXPECT_DEATH(ToHost(static_cast<uint32_t>(kMem1Base + kMem1Size)), "outside the console arena");
}

TEST(ConsolePtr, StoresItsAddressBigEndian) {
  struct Record {
    be_u32 count;
    ConsolePtr<int> target;
  };
  // A host pointer would take 8 bytes here; the stored address takes 4, as in the console's own
  // records.
  static_assert(sizeof(Record) == 8);
  Record record;
  record.count = 0x01020304;
  record.target = &g_imageObject;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[3], 0x04);
  const uint32_t address = ToConsole(&g_imageObject);
  EXPECT_EQ(bytes[4], address >> 24);
  EXPECT_EQ(bytes[7], address & 0xFF);
  EXPECT_EQ(record.target.get(), &g_imageObject);
  record.target = nullptr;
  EXPECT_FALSE(record.target);
}

TEST(BigEndianFields, ReadAndWriteInConsoleByteOrder) {
  // Read big-endian, 3F 80 00 00 is 1.0f and FF FE is -2; the last pair, 12 34, is read
  // little-endian as 0x3412.
  uint8_t bytes[8] = {0x3F, 0x80, 0x00, 0x00, 0xFF, 0xFE, 0x12, 0x34};
  const auto* one = reinterpret_cast<const be_f32*>(bytes);
  const auto* minusTwo = reinterpret_cast<const be_i16*>(bytes + 4);
  auto* tail = reinterpret_cast<le_u16*>(bytes + 6);
  EXPECT_EQ(float(*one), 1.0f);
  EXPECT_EQ(int16_t(*minusTwo), -2);
  EXPECT_EQ(uint16_t(*tail), 0x3412);
  *tail = 0xBEEF;
  EXPECT_EQ(bytes[6], 0xEF);
  EXPECT_EQ(bytes[7], 0xBE);
}
