// The asynchronous bank loader: chunk sizes from the work block, a bank moved in by the
// engine's 100 Hz client in reads of at most one chunk, and the loads that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "sound/SndBankAsync.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_bank_async_test {
namespace {

using namespace sound_test;

constexpr uint32_t kWorkOffset = kImagesOffset + 5 * kImageSlotBytes;
constexpr uint32_t kBankMemoryOffset = kImagesOffset + 6 * kImageSlotBytes;
constexpr uint32_t kFullWork = kSndBankAsyncWorkOverhead + 4 * 0x6000 + 64;

TEST(BankAsyncChunk, TheWorkBlockSetsTheChunkSize) {
  struct Case {
    uint32_t work;
    uint32_t chunk;
  };
  const Case cases[] = {{436 + 4 * 64, 64}, {436 + 4 * 100, 64}, {436 + 4 * 0x8000, 0x6000}, {kFullWork, 0x6000},
                        {436 + 4 * 63, 0}, {100, 0}};
  for (const Case& c : cases) EXPECT_EQ(SNDBANKI_asyncchunksize(c.work), c.chunk) << c.work;
}

std::atomic<uint32_t> g_largestRead{0};
std::atomic<int> g_reads{0};
void ObserveRead(int32_t, uint32_t, uint32_t length) {
  ++g_reads;
  uint32_t seen = g_largestRead.load();
  while (length > seen && !g_largestRead.compare_exchange_weak(seen, length)) {
  }
}

// Counts reads and makes the third one fail (the reader decides a read's failure
// before it tells the observer, so the failure set at the second hits the third).
void FailTheThirdRead(int32_t, uint32_t, uint32_t) {
  if (++g_reads == 2) DVDFailNextReadsForTest(1);
}

void* GiveBankMemory(uint32_t bytes) { return bytes <= kImageSlotBytes ? Arena(kBankMemoryOffset) : nullptr; }
void* GiveNoMemory(uint32_t) { return nullptr; }

// A bank of one mixer timbre of `frames` samples, its samples resident.
std::vector<uint8_t> BankImage(int frames, bool samplesResident = true) {
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 13);
  kestrel::tools::SoundBankPatch patch;
  patch.timbres.push_back(Timbre(samples, SND_RENDER_MIXER));
  return kestrel::tools::WriteSoundBank({patch}, samplesResident);
}

class BankAsync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine());
    g_largestRead = 0;
    g_reads = 0;
    DVDSetReadObserverForTest(ObserveRead);
  }
  void TearDown() override {
    DVDSetReadObserverForTest(nullptr);
    StopEngine();
  }

  // Starts a load and runs the main thread's service and the engine until it ends.
  int Load(const char* file, SndBankMemoryFn memory, uint32_t work = kFullWork, int* handle = nullptr) {
    const int started = SNDBANK_asyncload(file, 0, Arena(kWorkOffset), work, memory);
    if (handle != nullptr) *handle = started;
    for (int pass = 0; pass < 2000; ++pass) {
      const int done = SNDBANK_asyncdone();
      if (done != 0) return done;
      SNDSYS_service();
      RunAudioFrames(3);
    }
    return 0;
  }

  SoundTestDisc disc_;
};

TEST_F(BankAsync, ABankIsMovedInChunkByChunkAndRegistered) {
  const std::vector<uint8_t> image = BankImage(60000);
  ASSERT_GT(image.size(), 4u * 0x6000) << "more than one round of four reads";
  disc_.Write("sound/big.abk", image);
  int handle = -1;
  ASSERT_EQ(Load("sound/big.abk", GiveBankMemory, kFullWork, &handle), 1);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(SNDBANKI_valid(handle), 0);
  EXPECT_LE(g_largestRead.load(), 0x6000u);
  EXPECT_EQ(g_reads.load(), static_cast<int>((image.size() + 0x5FFF) / 0x6000));
  const uint8_t* loaded = Arena(kBankMemoryOffset);
  EXPECT_EQ(kestrel::LoadBE32(loaded + 8), image.size()) << "word 8 holds the resident bytes";
  EXPECT_EQ(std::memcmp(loaded + 16, image.data() + 16, image.size() - 16), 0);
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  EngineLock lock;
  EXPECT_GE(SNDBANK_play(handle, 0, &options), 0) << "the loaded bank plays";
  SNDbankremove(handle);
}

TEST_F(BankAsync, SmallChunksAndABankSmallerThanOneChunk) {
  disc_.Write("sound/small.abk", BankImage(100));
  const uint32_t smallWork = kSndBankAsyncWorkOverhead + 4 * 64;
  int handle = -1;
  ASSERT_EQ(Load("sound/small.abk", GiveBankMemory, smallWork, &handle), 1);
  EXPECT_EQ(g_largestRead.load(), 64u);
  SNDbankremove(handle);
  g_reads = 0;
  ASSERT_EQ(Load("sound/small.abk", GiveBankMemory, kFullWork, &handle), 1);
  EXPECT_EQ(g_reads.load(), 1) << "the first read holds the whole bank";
  SNDbankremove(handle);
}

// Each failure ends the load with its code and frees the registry entry it reserved.
TEST_F(BankAsync, FailedLoadsEndWithTheirCodeAndFreeTheEntry) {
  disc_.Write("sound/bank.abk", BankImage(30000));
  disc_.Write("sound/headeronly.abk", BankImage(30000, false));
  struct Case {
    const char* name;
    const char* file;
    SndBankMemoryFn memory;
    int failReads;
    int result;
  };
  const Case cases[] = {
      {"missing file", "sound/none.abk", GiveBankMemory, 0, SNDERR_OPEN},
      {"no memory", "sound/bank.abk", GiveNoMemory, 0, SNDERR_MEMORY},
      {"the first read fails", "sound/bank.abk", GiveBankMemory, 1, SNDERR_OPEN},
      {"samples outside the resident bytes", "sound/headeronly.abk", GiveBankMemory, 0, SNDERR_HANDLE},
  };
  for (const Case& c : cases) {
    if (c.failReads > 0) DVDFailNextReadsForTest(c.failReads);
    int handle = -1;
    EXPECT_EQ(Load(c.file, c.memory, kFullWork, &handle), c.result) << c.name;
    if (handle >= 0) {
      EXPECT_EQ(SNDBANKI_valid(handle), SNDERR_HANDLE) << c.name << ": the entry is free again";
    }
  }
  // A read failing in the transfer (the third, once the first chunk is in) ends the
  // load too, never leaving a gap in the bank.
  DVDSetReadObserverForTest(FailTheThirdRead);
  g_reads = 0;
  int handle = -1;
  EXPECT_EQ(Load("sound/bank.abk", GiveBankMemory, kFullWork, &handle), SNDERR_OPEN);
  EXPECT_GE(g_reads.load(), 3);
  EXPECT_EQ(SNDBANKI_valid(handle), SNDERR_HANDLE);
}

}  // namespace
}  // namespace snd_bank_async_test
