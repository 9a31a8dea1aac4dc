// The audio output: frames made on the audio thread, by the retraces headless and
// every 3 ms of the clock in a window, the WAV file they go to, and an audio device
// that cannot be opened.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ai/AI.h"
#include "platform/ai/WavWriter.h"
#include "platform/arena/ByteSwap.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSAlarm.h"

namespace ai_test {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each frame is a ramp that counts the frames.
int g_frames = 0;
void CountingFrame(int16_t* stereo) {
  ++g_frames;
  for (int i = 0; i < kAIFrameSamples; ++i) {
    stereo[2 * i] = static_cast<int16_t>(g_frames);
    stereo[2 * i + 1] = static_cast<int16_t>(-i);
  }
}

class AudioOutput : public ::testing::Test {
 protected:
  void Start(bool window) {
    path_ = (std::filesystem::temp_directory_path() / ("ai_" + std::to_string(getpid()) + ".wav")).string();
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    saved_ = options;
    options.wav = path_;
    options.window = window;
    kestrel::host::SetHostOptions(options);
    AIStopOutput();
    g_frames = 0;
    AIInit(nullptr);
  }
  void TearDown() override {
    AIRegisterFrameCallback(nullptr);
    AIStopOutput();
    kestrel::host::SetHostOptions(saved_);
    std::filesystem::remove(path_);
  }

  std::string path_;
  kestrel::host::HostOptions saved_;
};

// Headless, by video retrace n (at n * 1001 / 60000 s) the frames due are
// (n - s) * 32000 * 1001 / (60000 * 96), rounded down, s being the last retrace at or
// before the output's start: each retrace's frames are there one tick before it, and
// not two. Counted from the start's own retrace, an output started one retrace
// later in the frames' pattern (of 180 retraces) makes its frames at the same
// retraces after its start.
TEST_F(AudioOutput, HeadlessFramesFollowTheRetracesIntoTheWavFile) {
  const auto framesBy = [](uint64_t retraces) { return retraces * 32000 * 1001 / (60000 * 96); };
  const auto retraceTime = [](uint64_t retrace) { return static_cast<OSTime>(retrace * OS_TIMER_CLOCK * 1001 / 60000); };
  constexpr uint64_t kPattern = 180;  // retraces after which the frames' pattern repeats
  uint64_t first = 0;
  for (int run = 0; run < 2; ++run) {
    if (run > 0) {
      uint64_t next = first + 1;
      while (retraceTime(next) <= OSGetTime()) next += kPattern;
      OSSleepForTicks(retraceTime(next) - OSGetTime());
    }
    Start(false);
    const OSTime started = OSGetTime();
    first = 0;
    while (retraceTime(first + 1) - 1 <= started) ++first;
    AIRegisterFrameCallback(CountingFrame);
    for (uint64_t k = 1; k <= 9; ++k) {
      OSSleepForTicks(retraceTime(first + k) - 2 - OSGetTime());
      EXPECT_EQ(AIGetFrameCount(), framesBy(k - 1)) << "run " << run << ", before retrace " << k << " after the start";
      OSSleepForTicks(2);
      EXPECT_EQ(AIGetFrameCount(), framesBy(k)) << "run " << run << ", at retrace " << k << " after the start";
    }
    AIFlushOutput();
    const std::vector<uint8_t> wav = ReadAll(path_);
    ASSERT_EQ(wav.size(), 44u + 50u * 96u * 4u);
    EXPECT_EQ(kestrel::LoadLE32(wav.data() + 40), 50u * 96u * 4u);
    EXPECT_EQ(kestrel::LoadLE32(wav.data() + 24), 32000u);
    EXPECT_EQ(kestrel::LoadLE16(wav.data() + 22), 2u);
    // Frame 10's first sample, left and right, and its last right sample.
    const uint8_t* frame10 = wav.data() + 44 + 9 * 96 * 4;
    EXPECT_EQ(static_cast<int16_t>(kestrel::LoadLE16(frame10)), 10);
    EXPECT_EQ(static_cast<int16_t>(kestrel::LoadLE16(frame10 + 95 * 4 + 2)), -95);
    AIRegisterFrameCallback(nullptr);
    AIStopOutput();
  }
}

TEST_F(AudioOutput, WithoutAFrameCallbackTheOutputIsSilentAndGoesOn) {
  Start(false);
  AIRegisterFrameCallback(CountingFrame);
  AIWaitForFrames(3);
  AIReset();
  AIWaitForFrames(6);
  AIFlushOutput();
  const std::vector<uint8_t> wav = ReadAll(path_);
  ASSERT_EQ(wav.size(), 44u + 6u * 96u * 4u);
  EXPECT_EQ(kestrel::LoadLE16(wav.data() + 44 + 2 * 96 * 4), 3u);
  EXPECT_EQ(kestrel::LoadLE16(wav.data() + 44 + 4 * 96 * 4), 0u);
}

// A window whose machine has no audio device says so once and the output goes on.
TEST_F(AudioOutput, AMissingDeviceIsSaidOnceAndTheRunPlaysOnSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStdout();
  Start(true);
  AIWaitForFrames(20);
  const std::string said = testing::internal::GetCapturedStdout();
  unsetenv("SDL_AUDIODRIVER");
  size_t count = 0;
  for (size_t at = said.find("sound output is not available"); at != std::string::npos;
       at = said.find("sound output is not available", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << said;
  EXPECT_EQ(AIGetFrameCount(), 20u);
}

// In a window the frames reach the audio device: SDL's disk driver stands in for a
// sound card and writes what it plays to a file.
TEST_F(AudioOutput, InAWindowTheFramesReachTheAudioDevice) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (std::filesystem::temp_directory_path() / ("ai_played_" + std::to_string(getpid()))).c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  Start(true);
  AIRegisterFrameCallback(CountingFrame);
  AIWaitForFrames(100);
  usleep(200000);  // the device plays on its own thread, in real time
  AIStopOutput();
  const std::string file = getenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  const std::vector<uint8_t> bytes = ReadAll(file);
  std::filesystem::remove(file);
  // Somewhere after the margin of silence, a frame's left samples count the frames.
  bool counted = false;
  for (size_t i = 0; i + 4 <= bytes.size() && !counted; i += 4) {
    counted = static_cast<int16_t>(kestrel::LoadLE16(bytes.data() + i)) == 5 &&
              static_cast<int16_t>(kestrel::LoadLE16(bytes.data() + i + 2)) == -7;
  }
  EXPECT_TRUE(counted) << bytes.size() << " bytes played";
}

TEST(WavWriter, TheHeaderKeepsItsLargestSizesPastFourGigabytes) {
  uint8_t header[44];
  kestrel::ai::WavHeader(header, 32000, 0);
  EXPECT_EQ(kestrel::LoadLE32(header + 4), 36u);
  kestrel::ai::WavHeader(header, 32000, 2'000'000'000ull);
  EXPECT_EQ(kestrel::LoadLE32(header + 40), 0xFFFFFFFFu - 44u);
  EXPECT_EQ(kestrel::LoadLE32(header + 4), 0xFFFFFFFFu - 8u);
}

TEST(WavWriter, AFileThatCannotBeMadeIsSaid) {
  kestrel::ai::WavWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open("/nonexistent-folder/out.wav", 32000, &error));
  EXPECT_NE(error.find("/nonexistent-folder/out.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace ai_test
