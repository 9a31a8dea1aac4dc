// Chunk streams: creation limits, routing through filters to taps, memory and file
// requests through a ring smaller than the data, releasing, cancelling, and requests
// that end with an error instead of stalling.

#include "core/ChunkStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/SyncTask.h"
#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/ChunkStreamWriter.h"

namespace {

using kestrel::tools::AppendChunk;

constexpr uint32_t kEnd = 0xE0D;

// Stream memory from the game's allocator, freed with the fixture.
class ChunkStreamTest : public testing::Test {
 protected:
  void SetUp() override { kestrel::test::StartFileSystemForTests(); }
  void TearDown() override {
    if (mStream != nullptr) STREAM_destroy(mStream);
    if (mMemory != nullptr) VOP_free(mMemory);
  }
  STREAMHANDLE Create(int32_t requests, int32_t filters, int32_t taps, int32_t dataBytes) {
    const int32_t size = STREAM_overhead(requests, filters, taps) + dataBytes;
    mMemory = VOP_alloc("STREAMTEST", size, 0);
    mStream = STREAM_create(requests, filters, taps, mMemory, size);
    return mStream;
  }
  // Waits until the stream has nothing in flight, the clock moving meanwhile.
  void Settle() {
    for (int i = 0; i < 2000 && STREAM_state(mStream) == STREAM_READING; ++i) THREAD_yield(1);
  }

  void* mMemory = nullptr;
  STREAMHANDLE mStream = nullptr;
};

std::vector<uint8_t> Chunks(std::initializer_list<std::pair<uint32_t, size_t>> chunks) {
  std::vector<uint8_t> stream;
  uint8_t value = 1;
  for (const auto& [id, dataBytes] : chunks) {
    const std::vector<uint8_t> data(dataBytes, value++);
    AppendChunk(stream, id, data.data(), data.size());
  }
  return stream;
}

uint32_t IdOf(const void* chunk) { return kestrel::LoadLE32(chunk); }
uint32_t SizeOf(const void* chunk) { return kestrel::LoadLE32(static_cast<const uint8_t*>(chunk) + 4); }

TEST_F(ChunkStreamTest, CreateChecksCountsAndDataAreaAndPicksTheReadSize) {
  const int32_t overhead = STREAM_overhead(2, 1, 1);
  EXPECT_EQ(STREAM_overhead(3, 1, 1) - overhead, STREAM_overhead(2, 1, 1) - STREAM_overhead(1, 1, 1));
  std::vector<uint8_t> memory(overhead + 256 * 1024 + 64);
  EXPECT_EQ(STREAM_create(2, 1, 1, memory.data(), overhead + kStreamMinimumData - 1), nullptr);
  STREAMHANDLE small = STREAM_create(2, 1, 1, memory.data(), overhead + kStreamMinimumData);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(STREAM_readsize(small), 2048);
  EXPECT_GE(STREAM_buffersize(small), kStreamMinimumData - 32);
  EXPECT_EQ(STREAM_state(small), STREAM_IDLE);
  STREAM_destroy(small);
  EXPECT_EQ(STREAM_state(small), 0);  // no longer a stream
  STREAMHANDLE large = STREAM_create(2, 1, 1, memory.data(), overhead + 256 * 1024);
  EXPECT_EQ(STREAM_readsize(large), 131072);
  STREAM_destroy(large);
  const int32_t bad[][3] = {{1, 1, 1}, {257, 1, 1}, {2, 0, 1}, {2, 17, 1}, {2, 2, 0}, {2, 2, 3}};
  for (const auto& counts : bad)
    EXPECT_EQ(STREAM_create(counts[0], counts[1], counts[2], memory.data(), int32_t(memory.size())), nullptr);
}

TEST_F(ChunkStreamTest, FiltersRouteChunksToTapsInTableOrder) {
  STREAMHANDLE tap1 = Create(4, 2, 2, 16 * 1024);
  ASSERT_NE(tap1, nullptr);
  STREAMHANDLE tap2 = STREAM_taphandle(tap1, 2);
  ASSERT_NE(tap2, nullptr);
  EXPECT_EQ(STREAM_taphandle(tap1, 3), nullptr);
  EXPECT_EQ(STREAM_setfilter(tap1, 2, 0xFF, 1, 1), 0);  // the last filter stays the catch-all
  EXPECT_EQ(STREAM_setfilter(tap1, 1, 0xFF, 1, 3), 0);  // no such tap
  EXPECT_EQ(STREAM_setfilter(tap1, 3, 0, 0, 1), 0);
  EXPECT_EQ(STREAM_setfilter(tap1, 1, 0xFF, 0x01, 2), 1);

  const std::vector<uint8_t> data = Chunks({{0x0101, 4}, {0x0102, 12}, {0x0201, 0}, {kEnd, 0}});
  EXPECT_EQ(STREAM_get(tap1), nullptr);
  EXPECT_NE(STREAM_queuemem(tap1, data.data(), int32_t(data.size()), kEnd), 0u);
  EXPECT_EQ(STREAM_state(tap1), STREAM_IDLE);  // memory requests complete at once
  EXPECT_EQ(STREAM_gettable(tap2), 12 + 8);
  EXPECT_EQ(STREAM_isendofstream(tap2), 0);

  void* a = STREAM_get(tap2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(IdOf(a), 0x0101u);
  EXPECT_EQ(SizeOf(a), 12u);  // the tap number is cleared from the size
  EXPECT_EQ(static_cast<uint8_t*>(a)[8], 1);
  void* b = STREAM_get(tap2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(IdOf(b), 0x0201u);
  EXPECT_EQ(STREAM_get(tap2), nullptr);
  EXPECT_EQ(STREAM_isendofstream(tap2), 1);

  void* c = STREAM_get(tap1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(IdOf(c), 0x0102u);
  void* end = STREAM_get(tap1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(IdOf(end), kEnd);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<uint8_t*>(end) + SizeOf(end)) % 32, 0u);  // padded
  EXPECT_EQ(STREAM_isendofstream(tap1), 1);
  for (void* chunk : {a, b, c, end}) STREAM_release(tap1, chunk);
  STREAM_release(tap1, a);  // a second release changes nothing
  EXPECT_EQ(STREAM_gettable(tap1), 0);
}

TEST_F(ChunkStreamTest, MemoryRequestOfLengthZeroMeasuresUpToItsEndChunk) {
  STREAMHANDLE tap = Create(4, 1, 1, 8 * 1024);
  // 16 + 24 + 8 bytes, then a chunk the measure must not take.
  const std::vector<uint8_t> data = Chunks({{1, 8}, {2, 16}, {kEnd, 0}, {3, 8}});
  ASSERT_NE(STREAM_queuemem(tap, data.data(), 0, kEnd), 0u);
  EXPECT_EQ(STREAM_gettable(tap), 64);  // 16 + 24, and the end chunk padded to the ring's next 32-byte boundary
  std::vector<uint32_t> ids;
  while (void* chunk = STREAM_get(tap)) {
    ids.push_back(IdOf(chunk));
    STREAM_release(tap, chunk);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, kEnd}));
}

// Reads everything a request gives tap 1 until its end chunk, releasing as it goes.
std::vector<uint8_t> Drain(STREAMHANDLE tap, std::vector<uint32_t>* ids = nullptr) {
  std::vector<uint8_t> data;
  for (int spins = 0; spins < 20000; ++spins) {
    void* chunk = STREAM_get(tap);
    if (chunk == nullptr) {
      THREAD_yield(1);
      continue;
    }
    const uint32_t id = IdOf(chunk);
    if (ids != nullptr) ids->push_back(id);
    const auto* bytes = static_cast<const uint8_t*>(chunk);
    if (id != kEnd) data.insert(data.end(), bytes + 8, bytes + SizeOf(chunk));
    STREAM_release(tap, chunk);
    if (id == kEnd) break;
  }
  return data;
}

TEST_F(ChunkStreamTest, FileRequestsLargerThanTheRingArriveWholeAndInOrder) {
  kestrel::test::TestDisc disc;
  std::vector<uint8_t> file(100, 0xAB);  // bytes before the stream's start offset
  std::vector<uint8_t> expected;
  for (uint32_t i = 0; i < 200; ++i) {
    std::vector<uint8_t> data(100 + (i * 37) % 700);
    for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(i + k);
    expected.insert(expected.end(), data.begin(), data.end());
    AppendChunk(file, i, data.data(), data.size());
  }
  AppendChunk(file, kEnd, nullptr, 0);
  disc.Write("stream/music.str", file);

  STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
  STREAM_setgreedylevel(tap, 4096);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_NE(STREAM_queuefile(tap, "stream/music.str", 100, kEnd), 0u);
    std::vector<uint32_t> ids;
    EXPECT_EQ(Drain(tap, &ids), expected) << "pass " << pass;
    ASSERT_EQ(ids.size(), 201u);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(ids[i], i);
  }
  // Chunks of up to two thirds of the ring, wherever they start in it.
  std::vector<uint8_t> big;
  std::vector<uint8_t> bigExpected;
  const size_t sizes[] = {2000, 3900, 1500, 3900, 100, 3950};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::vector<uint8_t> data(sizes[i], uint8_t(i + 1));
    bigExpected.insert(bigExpected.end(), data.begin(), data.end());
    AppendChunk(big, uint32_t(i), data.data(), data.size());
  }
  AppendChunk(big, kEnd, nullptr, 0);
  disc.Write("stream/big.str", big);
  ASSERT_NE(STREAM_queuefile(tap, "stream/big.str", 0, kEnd), 0u);
  EXPECT_EQ(Drain(tap), bigExpected);
  Settle();
  EXPECT_EQ(STREAM_isendofstream(tap), 1);
  EXPECT_EQ(STREAM_geterror(tap), STREAM_ERROR_NONE);
}

TEST_F(ChunkStreamTest, BadDataAndMissingFilesEndTheRequestInsteadOfStalling) {
  kestrel::test::TestDisc disc;
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t error;
  };
  std::vector<uint8_t> small = Chunks({{1, 8}});
  small.insert(small.end(), {2, 0, 0, 0, 4, 0, 0, 0});  // a size below the header
  std::vector<uint8_t> huge = Chunks({{1, 8}, {2, 7000}, {3, 8}});
  std::vector<uint8_t> topByte = Chunks({{1, 8}});
  topByte.insert(topByte.end(), {2, 0, 0, 0, 16, 0, 0, 1});
  // The ring's own markers as chunk ids: taken for markers, they would stall the
  // release of the ring or loop through it.
  const std::vector<uint8_t> wrapId = Chunks({{1, 8}, {kStreamWrapId, 16}, {3, 8}});
  const std::vector<uint8_t> consumedId = Chunks({{1, 8}, {kStreamConsumedId, 16}, {3, 8}});
  const Case cases[] = {{"size 4", small, STREAM_ERROR_CHUNKSIZE},
                        {"larger than the ring", huge, STREAM_ERROR_CHUNKRING},
                        {"wrap marker id", wrapId, STREAM_ERROR_CHUNKID},
                        {"consumed marker id", consumedId, STREAM_ERROR_CHUNKID},
                        {"top byte", topByte, STREAM_ERROR_NONE}};  // how data marks its end
  const std::vector<uint8_t> good = Chunks({{7, 8}, {kEnd, 0}});
  disc.Write("good.str", good);
  for (const Case& c : cases) {
    disc.Write("bad.str", c.data);
    STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
    testing::internal::CaptureStdout();
    ASSERT_NE(STREAM_queuefile(tap, "bad.str", 0, kEnd), 0u);
    ASSERT_NE(STREAM_queuefile(tap, "good.str", 0, kEnd), 0u);
    std::vector<uint32_t> ids;
    Drain(tap, &ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, kEnd})) << c.what;
    ids.clear();
    Drain(tap, &ids);  // the next request still runs
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, kEnd})) << c.what;
    Settle();
    EXPECT_EQ(STREAM_geterror(tap), c.error) << c.what;
    const bool reported = testing::internal::GetCapturedStdout().find("bad.str") != std::string::npos;
    EXPECT_EQ(reported, c.error != STREAM_ERROR_NONE) << c.what;
    TearDown();
    mStream = nullptr;
    mMemory = nullptr;
  }

  STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
  testing::internal::CaptureStdout();
  ASSERT_NE(STREAM_queuefile(tap, "missing.str", 0, kEnd), 0u);
  std::vector<uint32_t> ids;
  Drain(tap, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{kEnd}));
  Settle();
  EXPECT_EQ(STREAM_geterror(tap), STREAM_ERROR_OPEN);
  EXPECT_EQ(STREAM_isendofstream(tap), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("missing.str"), std::string::npos);
}

// An end id that is one of the ring's marker ids could never end a request: the
// request is refused, with a message.
TEST_F(ChunkStreamTest, AnEndIdOfARingMarkerIsRefused) {
  const std::vector<uint8_t> data = Chunks({{1, 8}, {kEnd, 0}});
  STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
  for (uint32_t marker : {kStreamWrapId, kStreamConsumedId}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(STREAM_queuemem(tap, data.data(), static_cast<int32_t>(data.size()), marker), 0u);
    EXPECT_EQ(STREAM_queuefile(tap, "some.str", 0, marker), 0u);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("marker"), std::string::npos);
  }
  EXPECT_EQ(STREAM_state(tap), STREAM_IDLE);
}

TEST_F(ChunkStreamTest, CancelAndKillDropTheBufferedChunks) {
  STREAMHANDLE tap = Create(4, 1, 1, 8 * 1024);
  const std::vector<uint8_t> first = Chunks({{1, 8}, {kEnd, 0}});
  const std::vector<uint8_t> second = Chunks({{2, 8}, {3, 8}, {kEnd, 0}});
  const uint32_t a = STREAM_queuemem(tap, first.data(), int32_t(first.size()), kEnd);
  const uint32_t b = STREAM_queuemem(tap, second.data(), int32_t(second.size()), kEnd);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  STREAM_cancelrequest(tap, a);
  std::vector<uint32_t> ids;
  while (void* chunk = STREAM_get(tap)) {
    ids.push_back(IdOf(chunk));
    STREAM_release(tap, chunk);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, kEnd}));

  ASSERT_NE(STREAM_queuemem(tap, second.data(), int32_t(second.size()), kEnd), 0u);
  EXPECT_GT(STREAM_gettable(tap), 0);
  STREAM_kill(tap);
  EXPECT_EQ(STREAM_gettable(tap), 0);
  EXPECT_EQ(STREAM_get(tap), nullptr);
  EXPECT_EQ(STREAM_isendofstream(tap), 1);
  // The stream keeps working after a kill.
  ASSERT_NE(STREAM_queuemem(tap, first.data(), int32_t(first.size()), kEnd), 0u);
  void* chunk = STREAM_get(tap);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(IdOf(chunk), 1u);
}

// A file far larger than the ring, in chunks of 500 bytes.
std::vector<uint8_t> LongStreamFile() {
  std::vector<uint8_t> file;
  for (uint32_t i = 0; i < 64; ++i) {
    const std::vector<uint8_t> data(500, uint8_t(i));
    AppendChunk(file, i, data.data(), data.size());
  }
  AppendChunk(file, kEnd, nullptr, 0);
  return file;
}

TEST_F(ChunkStreamTest, AStreamKilledWhileWaitingForSpaceStopsReadingAndReadsAgainFromTheStart) {
  kestrel::test::TestDisc disc;
  disc.Write("stream/long.str", LongStreamFile());
  STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
  ASSERT_NE(STREAM_queuefile(tap, "stream/long.str", 0, kEnd), 0u);
  Settle();
  ASSERT_EQ(STREAM_state(tap), STREAM_WAITING);  // the ring is full and nothing is taken
  STREAM_kill(tap);
  EXPECT_EQ(STREAM_state(tap), STREAM_IDLE);
  ASSERT_NE(STREAM_queuefile(tap, "stream/long.str", 0, kEnd), 0u);
  std::vector<uint32_t> ids;
  Drain(tap, &ids);
  ASSERT_EQ(ids.size(), 65u);
  EXPECT_EQ(ids.front(), 0u);
  EXPECT_EQ(ids.back(), kEnd);
}

// Counts its runs; on the third the drive comes back.
int g_chunkStreamDriveTaskRuns = 0;
uint32_t ChunkStreamDriveComesBackTask(uint32_t, int32_t) {
  if (++g_chunkStreamDriveTaskRuns == 3) DVDClearDriveStatusForTest();
  return 0;
}

TEST_F(ChunkStreamTest, DestroyWaitsForAReadTheDriveHoldsWhileTheSynchronousTasksRun) {
  kestrel::test::TestDisc disc;
  disc.Write("stream/long.str", LongStreamFile());
  THREAD_init();
  STREAMHANDLE tap = Create(4, 1, 1, kStreamMinimumData);
  // The open completes; the first read is held by the drive's error until a
  // synchronous task ends it.
  DVDForceDriveStatusForTest(DVD_STATE_COVER_OPEN);
  ASSERT_NE(STREAM_queuefile(tap, "stream/long.str", 0, kEnd), 0u);
  THREAD_yield(50);
  ASSERT_EQ(STREAM_state(tap), STREAM_READING);
  g_chunkStreamDriveTaskRuns = 0;
  SYNCTASK_add(ChunkStreamDriveComesBackTask, -1, 0);
  STREAM_destroy(tap);
  mStream = nullptr;
  SYNCTASK_del(ChunkStreamDriveComesBackTask);
  DVDClearDriveStatusForTest();
  EXPECT_GE(g_chunkStreamDriveTaskRuns, 3);
  EXPECT_EQ(STREAM_state(tap), 0);  // no longer a stream
  // Nothing of the old stream is left in flight: a new one in the same memory reads
  // the whole file.
  mStream = STREAM_create(4, 1, 1, mMemory, STREAM_overhead(4, 1, 1) + kStreamMinimumData);
  ASSERT_NE(mStream, nullptr);
  ASSERT_NE(STREAM_queuefile(mStream, "stream/long.str", 0, kEnd), 0u);
  std::vector<uint32_t> ids;
  Drain(mStream, &ids);
  EXPECT_EQ(ids.size(), 65u);
}

}  // namespace
