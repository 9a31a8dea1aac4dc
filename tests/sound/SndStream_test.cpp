// Stream channels: a streamed sound heard across chunk boundaries and into its loop
// (the same sound queued again), holds, the queue's limits, and streams whose data is
// cut short or refused, which end with a message instead of stalling the queue.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/SyncTask.h"
#include "core/Timer.h"
#include "platform/host/RetraceTime.h"
#include "platform/os/OSAlarm.h"
#include "sound/SFilter.h"
#include "sound/SndDriver.h"
#include "sound/SndStream.h"
#include "sound/SndStreamFormat.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/StreamFileWriter.h"

namespace snd_stream_test {
namespace {

using namespace sound_test;
using kestrel::tools::StreamSound;

constexpr uint32_t kChannelMemoryOffset = kImagesOffset + 4 * kImageSlotBytes;
constexpr uint32_t kChannelMemoryBytes = 0x20000;

// What the stream's voice unpacked, in order: a filter just after the unpack node
// records every sample it passes on (written on the engine thread under the lock).
// The engine pass (one an audio frame) that first passed on a sample; 0 while no pass has.
std::vector<float> g_heard;
uint64_t g_firstHeardFrame = 0;
int32_t RecordHeard(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got > 0 && g_firstHeardFrame == 0) g_firstHeardFrame = SNDDRV_threadpasses() + 1;
  for (int32_t i = 0; i < got; ++i) g_heard.push_back(buffer1[i]);
  if (got > 0) std::memcpy(buffer2, buffer1, static_cast<size_t>(got) * sizeof(float));
  return got;
}
const SNDFILTERDEF kRecorder{0, static_cast<int32_t>(sizeof(SFILTERNODE)), 220, nullptr, RecordHeard, nullptr};

// A mono ramp 1, 2, 3 ... at the output rate, in chunks of `chunk` frames.
StreamSound Ramp(int frames, uint32_t chunk) {
  StreamSound s;
  for (int i = 0; i < frames; ++i) s.samples.push_back(static_cast<int16_t>(i + 1));
  s.chunkFrames = chunk;
  return s;
}

std::vector<float> RampHeard(int frames) {
  std::vector<float> v;
  for (int i = 0; i < frames; ++i) v.push_back(static_cast<float>(i + 1));
  return v;
}

class StreamChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartEngine());
    EngineLock lock;
    g_heard.clear();
    g_firstHeardFrame = 0;
  }
  void TearDown() override {
    if (channel_ >= 0) SNDSTRM_destroy(channel_);
    StopEngine();
  }

  int Create(int requests = 4) {
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    channel_ = SNDSTRM_create(&options, requests, 2, Arena(kChannelMemoryOffset), kChannelMemoryBytes);
    if (channel_ >= 0) {
      EngineLock lock;
      SNDSTRM_filteradd(channel_, &kRecorder);
    }
    return channel_;
  }

  // Places a stream image in console memory (slot 1 on) and queues it.
  int QueueImage(const std::vector<uint8_t>& image, int hold = 0, int slot = 1) {
    const uint8_t* at = PlaceImage(image, slot);
    return SNDSTRM_queuemem(channel_, hold, at, 0);
  }

  // Runs the main thread's service and the engine until the queue is empty (true) or
  // `passes` frames have gone by.
  bool PlayOut(int passes = 400) {
    for (int i = 0; i < passes; ++i) {
      SNDSYS_service();
      RunAudioFrames(1);
      SNDSTREAMSTATUS status{};
      SNDSTRM_status(channel_, &status);
      if (status.queuedRequests == 0) return true;
    }
    return false;
  }

  std::vector<float> Heard() {
    EngineLock lock;
    return g_heard;
  }

  int channel_ = -1;
};

TEST_F(StreamChannel, PlaysAcrossChunkBoundariesAndIntoItsLoop) {
  ASSERT_GE(Create(), 0);
  const std::vector<uint8_t> image = kestrel::tools::WriteStreamFile(Ramp(250, 100));
  const int first = QueueImage(image);
  const int again = QueueImage(image);  // the loop: the sound queued behind itself
  ASSERT_GE(first, 0);
  ASSERT_GE(again, 0);
  EXPECT_NE(first, again);
  EXPECT_EQ(first & 0xFF, channel_);
  ASSERT_TRUE(PlayOut());
  std::vector<float> expected = RampHeard(250);
  const std::vector<float> second = RampHeard(250);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(Heard(), expected);
  SNDSTREAMREQUESTSTATUS status{};
  EXPECT_EQ(SNDSTRM_requeststatus(first, &status), 0);
  EXPECT_EQ(status.state, SNDSTRM_REQ_UNKNOWN) << "a finished request is no longer known";
}

// A tap channel plays what another consumer's chunk stream hands it, by request id.
TEST_F(StreamChannel, ATapChannelPlaysWhatItsChunkStreamHandsIn) {
  const int32_t streamBytes = STREAM_overhead(4, 1, 1) + kStreamMinimumData;
  STREAMHANDLE tap = STREAM_create(4, 1, 1, Arena(kImagesOffset + 5 * kImageSlotBytes), streamBytes);
  ASSERT_NE(tap, nullptr);
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  channel_ = SNDSTRM_createtap(tap, &options, 4, 2, Arena(kChannelMemoryOffset),
                               static_cast<uint32_t>(SNDSTRM_overheadtap(4, 2)));
  ASSERT_GE(channel_, 0);
  {
    EngineLock lock;
    SNDSTRM_filteradd(channel_, &kRecorder);
  }
  const std::vector<uint8_t> image = kestrel::tools::WriteStreamFile(Ramp(180, 64));
  const uint8_t* at = PlaceImage(image, 1);
  const uint32_t id = STREAM_queuemem(tap, at, static_cast<int32_t>(image.size()), kSndStreamEndId);
  ASSERT_NE(id, 0u);
  ASSERT_GE(SNDSTRM_queuerequestid(channel_, 0, id), 0);
  ASSERT_TRUE(PlayOut());
  EXPECT_EQ(Heard(), RampHeard(180));
  EXPECT_EQ(SNDSTRM_destroy(channel_), 0);
  channel_ = -1;
  STREAM_destroy(tap);
}

TEST_F(StreamChannel, AHeldRequestWaitsUntilItsHoldIsCleared) {
  ASSERT_GE(Create(), 0);
  const int request = QueueImage(kestrel::tools::WriteStreamFile(Ramp(120, 50)), -1);
  ASSERT_GE(request, 0);
  EXPECT_FALSE(PlayOut(30));
  EXPECT_TRUE(Heard().empty());
  SNDSTREAMREQUESTSTATUS status{};
  ASSERT_EQ(SNDSTRM_requeststatus(request, &status), 0);
  EXPECT_EQ(status.state, SNDSTRM_REQ_WAITING);
  EXPECT_EQ(status.totalMs, 4) << "120 frames at 32 kHz, rounded";
  EXPECT_EQ(SNDSTRM_modifyhold(request, 0), 0);
  EXPECT_TRUE(PlayOut());
  EXPECT_EQ(Heard(), RampHeard(120));
}

TEST_F(StreamChannel, TheQueueRefusesBadChannelsAndAFullQueue) {
  ASSERT_GE(Create(2), 0);
  const std::vector<uint8_t> image = kestrel::tools::WriteStreamFile(Ramp(10, 10));
  EXPECT_GE(QueueImage(image), 0);
  EXPECT_GE(QueueImage(image), 0);
  EXPECT_EQ(QueueImage(image), SNDERR_QUEUEFULL);
  EXPECT_EQ(SNDSTRM_queuemem(channel_ + 1, 0, image.data(), 0), SNDERR_HANDLE);
  EXPECT_EQ(SNDSTRM_modifyhold(0x7F00 | (channel_ + 1), 0), SNDERR_HANDLE);
  EXPECT_EQ(SNDSTRM_purge(channel_), 0);
  SNDSTREAMSTATUS status{};
  EXPECT_EQ(SNDSTRM_status(channel_, &status), 0);
  EXPECT_EQ(status.queuedRequests, 0);
}

// Streams whose data does not hold what their header states: each ends with what it
// could play, and the next request plays after it.
TEST_F(StreamChannel, BadStreamsEndAndTheQueueGoesOn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int heard;  // frames of the bad stream that play
  };
  StreamSound longer = Ramp(100, 50);
  longer.statedFrames = 300;
  StreamSound shorter = Ramp(100, 50);
  shorter.statedFrames = 60;
  StreamSound tooWide = Ramp(100, 50);
  tooWide.channels = 9;
  std::vector<uint8_t> pastData = kestrel::tools::WriteStreamHeaderChunk(Ramp(100, 50));
  std::vector<uint8_t> data = kestrel::tools::WriteStreamDataChunk(Ramp(100, 50), 0, 50);
  kestrel::StoreBE32(data.data() + 8, 5000);  // frames past the chunk's bytes
  pastData.insert(pastData.end(), data.begin(), data.end());
  data = kestrel::tools::WriteStreamDataChunk(Ramp(100, 50), 50, 50);
  pastData.insert(pastData.end(), data.begin(), data.end());
  const std::vector<uint8_t> end = kestrel::tools::WriteStreamEndChunk();
  pastData.insert(pastData.end(), end.begin(), end.end());
  std::vector<uint8_t> headerless = kestrel::tools::WriteStreamDataChunk(Ramp(10, 10), 0, 10);
  headerless.insert(headerless.end(), end.begin(), end.end());
  const Case cases[] = {
      {"data ends before the stated frames", kestrel::tools::WriteStreamFile(longer), 100},
      {"frames past the stated count", kestrel::tools::WriteStreamFile(shorter), 60},
      {"more channels than the channel plays", kestrel::tools::WriteStreamFile(tooWide), 0},
      {"a chunk's frame count past its bytes", pastData, 50},
      {"no header", headerless, 0},
  };
  ASSERT_GE(Create(), 0);
  const std::vector<uint8_t> after = kestrel::tools::WriteStreamFile(Ramp(40, 40));
  for (const Case& c : cases) {
    {
      EngineLock lock;
      g_heard.clear();
    }
    ASSERT_GE(QueueImage(c.image, 0, 1), 0) << c.name;
    ASSERT_GE(QueueImage(after, 0, 2), 0) << c.name;
    ASSERT_TRUE(PlayOut()) << c.name << ": the queue stalled";
    const std::vector<float> heard = Heard();
    ASSERT_EQ(heard.size(), static_cast<size_t>(c.heard + 40)) << c.name;
    EXPECT_EQ(std::vector<float>(heard.end() - 40, heard.end()), RampHeard(40)) << c.name;
  }
}

TEST_F(StreamChannel, AFileThatCannotBeReadEndsItsRequest) {
  SoundTestDisc disc;
  disc.Write("music/theme.str", kestrel::tools::WriteStreamFile(Ramp(300, 100)));
  ASSERT_GE(Create(), 0);
  EXPECT_GE(SNDSTRM_queuefile(channel_, 0, "music/missing.str", 0), 0);
  ASSERT_TRUE(PlayOut());
  EXPECT_TRUE(Heard().empty());
  // A read error injected into the file's reads: what arrived plays, then the request ends.
  DVDHoldReaderForTest(true);
  EXPECT_GE(SNDSTRM_queuefile(channel_, 0, "music/theme.str", 0), 0);
  DVDFailNextReadsForTest(1);
  DVDHoldReaderForTest(false);
  ASSERT_TRUE(PlayOut());
  EXPECT_LT(Heard().size(), 300u);
  EXPECT_GE(SNDSTRM_queuefile(channel_, 0, "music/theme.str", 0), 0);
  {
    EngineLock lock;
    g_heard.clear();
  }
  ASSERT_TRUE(PlayOut());
  EXPECT_EQ(Heard(), RampHeard(300)) << "the file plays whole from disc";
}

// Counts its runs; on the third the disc reader lets the held read go on.
int g_streamReaderTaskRuns = 0;
uint32_t StreamReaderComesBackTask(uint32_t, int32_t) {
  if (++g_streamReaderTaskRuns == 3) DVDHoldReaderForTest(false);
  return 0;
}

// The level's end destroys its ambient channel whatever its chunk stream is doing:
// waiting for the ring to empty, or with a read the disc still holds. The destroy
// returns, and nothing of the old stream lands later: a new channel in the same memory
// plays the file whole.
TEST_F(StreamChannel, DestroyingAChannelWaitsOutOrEndsItsStreamsReads) {
  SoundTestDisc disc;
  // Far more than the channel's ring holds.
  disc.Write("music/long.str", kestrel::tools::WriteStreamFile(Ramp(200000, 1000)));
  disc.Write("music/short.str", kestrel::tools::WriteStreamFile(Ramp(300, 100)));
  THREAD_init();  // the destroy runs the synchronous tasks on the main thread
  for (const bool heldRead : {false, true}) {
    ASSERT_GE(Create(), 0);
    if (heldRead) DVDHoldReaderForTest(true);
    ASSERT_GE(SNDSTRM_queuefile(channel_, 0, "music/long.str", 0), 0);
    for (int i = 0; i < 20; ++i) {
      SNDSYS_service();
      RunAudioFrames(1);
    }
    g_streamReaderTaskRuns = 0;
    if (heldRead) SYNCTASK_add(StreamReaderComesBackTask, -1, 0);
    EXPECT_EQ(SNDSTRM_destroy(channel_), 0) << (heldRead ? "held read" : "full ring");
    channel_ = -1;
    SYNCTASK_del(StreamReaderComesBackTask);
    DVDHoldReaderForTest(false);
    if (heldRead) {
      EXPECT_GE(g_streamReaderTaskRuns, 3) << "the synchronous tasks ran while the destroy waited";
    }

    ASSERT_GE(Create(), 0);
    {
      EngineLock lock;
      g_heard.clear();
    }
    ASSERT_GE(SNDSTRM_queuefile(channel_, 0, "music/short.str", 0), 0);
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(Heard(), RampHeard(300)) << (heldRead ? "held read" : "full ring");
    SNDSTRM_destroy(channel_);
    channel_ = -1;
  }
}

// The stream service as the game runs it: the engine's system task on the synchronous
// task list, run by a wait loop that polls every millisecond (as a file wait does),
// with the game's 100 Hz timer scheduling it. A file queued late between two steps of
// the audio is heard from the same audio frame, counted from the output's start,
// whichever retrace the output started at.
TEST_F(StreamChannel, AFileQueuedDuringAWaitIsHeardFromTheSameAudioFrameWhereverTheOutputStarted) {
  SoundTestDisc disc;
  disc.Write("music/theme.str", kestrel::tools::WriteStreamFile(Ramp(3000, 500)));
  THREAD_init();
  TIMER_init(100);
  Snd::System::VectorToVesk5();
  constexpr uint64_t kQueuedAfter = 10;     // audio frames
  constexpr int kQueuedLateBy = 12;         // milliseconds after the audio's step
  std::vector<uint64_t> heardFrom;
  for (int start = 0; start < 6; ++start) {
    StopEngine();
    AIStopOutput();  // the next start counts audio frames from 0 again
    // Each start is on a retrace, one further on than the one before: the same place
    // against the output's frames, another against the timer's ticks as it ran.
    const OSTime now = OSGetTime();
    OSSleepForTicks(kestrel::host::RetraceTime(kestrel::host::RetraceAtOrBefore(now, false) + 2 + start, false) - now);
    ASSERT_TRUE(StartEngine());
    const uint64_t startPass = SNDDRV_threadpasses();
    ASSERT_GE(Create(), 0);
    {
      EngineLock lock;
      g_heard.clear();
      g_firstHeardFrame = 0;
    }
    bool queued = false;
    uint64_t framesSeen = 0;
    int sinceStep = 0;
    while (AIGetFrameCount() < kQueuedAfter + 60) {
      const uint64_t frames = AIGetFrameCount();
      sinceStep = frames == framesSeen ? sinceStep + 1 : 0;
      framesSeen = frames;
      if (!queued && frames >= kQueuedAfter && sinceStep == kQueuedLateBy) {
        ASSERT_GE(SNDSTRM_queuefile(channel_, 0, "music/theme.str", 0), 0);
        queued = true;
      }
      SYNCTASK_run(0);
      THREAD_yield(1);
    }
    EngineLock lock;
    ASSERT_TRUE(queued);
    EXPECT_EQ(g_heard, RampHeard(static_cast<int>(g_heard.size()))) << "start " << start;
    EXPECT_GT(g_firstHeardFrame, startPass + kQueuedAfter) << "start " << start;
    heardFrom.push_back(g_firstHeardFrame - startPass);
  }
  for (uint64_t frame : heardFrom) EXPECT_EQ(frame, heardFrom.front());
}

TEST(StreamDataRate, BytesPerSecondByCodec) {
  EXPECT_EQ(SNDSTRMI_calcdatarate(7, 32000, 2), 128000u);
  EXPECT_EQ(SNDSTRMI_calcdatarate(10, 48000, 2), 51000u);
  EXPECT_EQ(SNDSTRMI_calcdatarate(23, 44100, 2), 16u);
  EXPECT_EQ(SNDSTRMI_calcdatarate(99, 32000, 1), 0u);
}

}  // namespace
}  // namespace snd_stream_test
