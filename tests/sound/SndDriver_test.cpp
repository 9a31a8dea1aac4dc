// The console driver over the emulated DSP and the audio output: the engine thread's
// pass per audio frame and its timers, DSP voices heard in the output, their end and
// reclaim, output modes, and the thread joined at stop. The clock is virtual: audio
// frames pass only while this thread waits for them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/MathFun.h"
#include "platform/ax/AX.h"
#include "platform/ax/DspAdpcm.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "sound/SndDriver.h"
#include "sound/SndDriverPrivate.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/WavFile.h"

namespace snd_driver_test {
namespace {

using namespace sound_test;
using kestrel::tools::SoundBankPatch;
using kestrel::tools::SoundBankTimbre;
using kestrel::tools::SoundCodec;

std::vector<int16_t> Tone(double hz, int rate, size_t n, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(amplitude * std::sin(static_cast<double>(kestrel::core::kTwoPi) * hz * i / rate));
  return s;
}

SoundBankPatch Patch(SoundBankTimbre t, int priority = 50) {
  t.values.emplace_back(0x06, priority);
  SoundBankPatch p;
  p.timbres.push_back(std::move(t));
  return p;
}

// The run's sound from now on goes to a WAV file of the test's own.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("sound_driver_" + std::to_string(getpid()) + ".wav")).string();
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    options.wav = path_;
    kestrel::host::SetHostOptions(options);
    AIStopOutput();  // the next start opens the file, from frame 0
    ASSERT_TRUE(StartEngine(Options()));
  }
  void TearDown() override {
    StopEngine();
    AIStopOutput();
    kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
    options.wav.clear();
    kestrel::host::SetHostOptions(options);
    std::filesystem::remove(path_);
  }
  virtual EngineOptions Options() { return {}; }

  int Play(int bank, int patch) {
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    EngineLock lock;
    return SNDBANK_play(bank, patch, &options);
  }

  // The output so far, left and right.
  kestrel::tools::WavSamples Output() {
    AIFlushOutput();
    std::vector<uint8_t> bytes;
    kestrel::tools::WavSamples wav;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ReadFileBytes(path_, bytes));
    EXPECT_TRUE(kestrel::tools::ReadWav(bytes, wav, error)) << error;
    return wav;
  }

  std::string path_;
};

TEST_F(Driver, TheEngineThreadPassesOnceAFrameAndTicksAtOneHundredHertz) {
  RunAudioFrames(1);  // the thread's first pass, at its start, is behind it
  const uint32_t passes = SNDDRV_threadpasses();
  uint32_t ticks = 0;
  {
    EngineLock lock;
    ticks = sndgs.tick;
  }
  RunAudioFrames(333);  // just under a second
  EXPECT_EQ(SNDDRV_threadpasses() - passes, 333u);
  EngineLock lock;
  EXPECT_NEAR(static_cast<double>(sndgs.tick - ticks), 100.0, 2.0);
  EXPECT_EQ(Output().Frames(), AIGetFrameCount() * 96);
}

// A tone in the DSP's ADPCM on a DSP voice: heard at its pitch, centred, and gone once
// its samples end; the driver then reclaims its voice.
TEST_F(Driver, AnAdpcmToneOnADspVoiceIsHeardAndReclaimed) {
  SoundBankTimbre t = Timbre(Tone(500.0, 16000, 3200, 12000.0), SND_RENDER_DSP, 16000, SoundCodec::Adpcm);
  const int bank = AddBank({Patch(t)});
  const uint64_t start = AIGetFrameCount();
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  RunAudioFrames(120);
  const kestrel::tools::WavSamples wav = Output();
  const size_t from = static_cast<size_t>(start) * 96 + 200;
  int crossings = 0;
  float peakLeft = 0.0f;
  float peakRight = 0.0f;
  for (size_t i = from; i < from + 3200; ++i) {
    const int16_t l = wav.samples[2 * i];
    if ((l >= 0) != (wav.samples[2 * (i - 1)] >= 0)) ++crossings;
    peakLeft = std::max(peakLeft, std::fabs(static_cast<float>(l)));
    peakRight = std::max(peakRight, std::fabs(static_cast<float>(wav.samples[2 * i + 1])));
  }
  EXPECT_NEAR(crossings, 100, 3);  // 500 Hz for 0.1 s
  EXPECT_NEAR(peakLeft, 12000.0f * 0.7071f, 12000.0f * 0.06f);
  EXPECT_NEAR(peakRight, peakLeft, 2.0f);
  // After its last sample (0.2 s: 67 frames) the voice is silent, and the next tick frees it.
  const size_t after = static_cast<size_t>(start + 80) * 96;
  for (size_t i = after; i < after + 96 * 20; ++i) ASSERT_EQ(wav.samples[2 * i], 0) << i;
  EngineLock lock;
  EXPECT_EQ(SNDover(handle), 1);
  EXPECT_EQ(snddrv.slots[handle & 0xFF].dspVoice, nullptr);
}

// A one-shot 16-bit PCM voice goes on into the zero buffer after its last sample and
// stops there until the next tick reclaims it.
TEST_F(Driver, AOneShotPcmVoiceRunsIntoTheZeroBuffer) {
  const int bank = AddBank({Patch(Timbre(std::vector<int16_t>(100, 3000), SND_RENDER_DSP))});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  AXVPB* dsp = nullptr;
  {
    EngineLock lock;
    dsp = snddrv.slots[handle & 0xFF].dspVoice;
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->pb.addr.loopAddress, snddrv.zeroWord);
    EXPECT_EQ(dsp->pb.addr.loopFlag, 0);
    EXPECT_EQ(dsp->pb.addr.endAddress - dsp->pb.addr.currentAddress, 99u);
  }
  RunAudioFrames(2);
  {
    EngineLock lock;
    if (snddrv.slots[handle & 0xFF].dspVoice != nullptr) {
      EXPECT_EQ(dsp->pb.state, AX_PB_STATE_STOP);
      EXPECT_EQ(dsp->pb.addr.currentAddress, snddrv.zeroWord);
    }
  }
  RunAudioFrames(6);  // two ticks
  EngineLock lock;
  EXPECT_EQ(SNDover(handle), 1);
}

// A loop that starts on a frame's header nibble starts past it; sample positions map
// to nibbles past every header.
TEST_F(Driver, ALoopStartOnAFrameHeaderStartsTwoNibblesLater) {
  SoundBankTimbre t = Timbre(Tone(300.0, 16000, 700, 8000.0), SND_RENDER_DSP, 16000, SoundCodec::Adpcm);
  t.loopStart = 28;  // the first sample of the third frame
  t.loopEnd = 699;
  const int bank = AddBank({Patch(t)});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  EngineLock lock;
  const AXVPB* dsp = snddrv.slots[handle & 0xFF].dspVoice;
  ASSERT_NE(dsp, nullptr);
  const uint32_t start = dsp->pb.addr.currentAddress;
  EXPECT_EQ(start % 16, 0u);
  EXPECT_EQ(dsp->pb.addr.loopAddress, start + 2 * 16 + 2);
  EXPECT_EQ(dsp->pb.addr.endAddress, start + 49 * 16 + 13 + 2);  // sample 699 = 14 x 49 + 13
  EXPECT_EQ(dsp->pb.addr.loopFlag, 1);
}

TEST_F(Driver, PriorityAboveOneHundredHoldsItsDspVoiceAtTheTop) {
  const int bank = AddBank({Patch(Timbre(std::vector<int16_t>(4000, 1), SND_RENDER_DSP), 101),
                            Patch(Timbre(std::vector<int16_t>(4000, 1), SND_RENDER_DSP), 50)});
  const int held = Play(bank, 0);
  const int other = Play(bank, 1);
  EngineLock lock;
  EXPECT_EQ(snddrv.slots[held & 0xFF].dspVoice->priority, AX_PRIORITY_NODROP);
  EXPECT_EQ(snddrv.slots[other & 0xFF].dspVoice->priority, 15u);  // 0.3 x 50
}

TEST_F(Driver, ReInitWaitsUntilNoVoicePlays) {
  const int bank = AddBank({Patch(Timbre(std::vector<int16_t>(40000, 1), SND_RENDER_MIXER))});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  Snd::System::SetOutputMode(Snd::kOutputMono);
  EXPECT_EQ(Snd::System::ReInit(), SNDERR_UNSUPPORTED);
  {
    EngineLock lock;
    SNDstop(handle);
  }
  EXPECT_EQ(Snd::System::ReInit(), 0);
  EXPECT_EQ(sndgs.opts.set.outputChannels, 1);
  RunAudioFrames(3);  // the restarted thread passes
  Snd::System::SetOutputMode(Snd::kOutputStereo);
}

TEST_F(Driver, StoppingJoinsTheEngineThread) {
  OSThread* thread = &snddrv.thread;
  StopEngine();
  EXPECT_FALSE(snddrv.threadRunning);
  EXPECT_TRUE(OSIsThreadTerminated(thread));
  const uint32_t passes = SNDDRV_threadpasses();
  RunAudioFrames(4);
  EXPECT_EQ(SNDDRV_threadpasses(), passes);
  ASSERT_TRUE(StartEngine());  // for TearDown
}

class SurroundDriver : public Driver {
 protected:
  EngineOptions Options() override { return EngineOptions{.outputMode = Snd::kOutputSurround}; }
};

TEST_F(SurroundDriver, SurroundRunsTheDspInTwoChannelSurroundWithFourChannels) {
  EXPECT_EQ(AXGetMode(), AX_MODE_DPL2);
  EXPECT_EQ(snddrv.outputChannels, 4);
  EXPECT_EQ(Snd::gTotalOutputChannels, 4);
  RunAudioFrames(3);
}

}  // namespace
}  // namespace snd_driver_test
