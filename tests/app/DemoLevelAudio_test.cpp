// The first level's audio beyond its bank, as the program runs it: the level start
// loads the effects definition onto the effects bus, the static bank through the
// engine's asynchronous loader and the auxiliary and first variety banks read whole
// by the file system's; the ambience trigger about the player's start selects
// the track amb_wind, whose stream plays from the disc, fades in and loops; once the
// track is deselected the stream stops and the effects graph's tail dies away in the
// run's WAV file. The second level has an ambient track of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/BankMan.h"
#include "audio/SoundMan.h"
#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "audio/Music.h"
#include "audio/Sound.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndMixer.h"
#include "sound/SndStream.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_level_audio_test {
namespace {

constexpr int kFrame = 96;  // samples of an audio frame

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

TEST(DemoLevelAudio, EffectsAmbienceStreamAndTheAsyncBankRunInTheLevel) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_level_audio_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();

  Gameloop_BeginLevel();
  // The level's music (its trigger about the start sends the start event) is muted.
  Music_SetUserVolumes(1.0f, 0.0f);
  // The level's own sounds are muted: the test listens to its patches alone.
  Vantor::SoundMan::Instance()->SetSfxVol(0.0f);
  ASSERT_TRUE(Snd::System::IsInited());
  EXPECT_EQ(SNDBANKI_valid(SoundStaticBankHandle()), 0) << "the static bank came through the async loader";
  // The auxiliary bank and variety bank 1, read whole in the background, were handed over.
  EXPECT_TRUE(Vantor::SoundMan::m_pBankMan->GetAsyncIsLoaded(Vantor::kBankTypeA)) << "a.abk";
  EXPECT_TRUE(Vantor::SoundMan::m_pBankMan->GetAsyncIsLoaded(1)) << "l1.abk";
  const BUSNODE_INSTANCE* effects = SNDFX_instances(0);
  ASSERT_NE(effects, nullptr) << "audiofx0.fx is on the effects bus";
  EXPECT_EQ(effects->graphChannels, sndmix.settings.outputChannels);
  EXPECT_EQ(sndmix.busActive[0], 1);

  int frames = 0;
  while (AmbientTrack_GetState().alias != "amb_wind" && frames < 120) {
    RunFrames(1);
    ++frames;
  }
  ASSERT_EQ(AmbientTrack_GetState().alias, "amb_wind") << "the ambience trigger selects the track";
  const uint64_t selected = AIGetFrameCount();
  ASSERT_GE(AmbientStream_Channel(), 0);
  // Three seconds: the 1.5-second track fades in over 120 frames and loops. The loop
  // queues the track again the frame after a copy ends, so the channel never runs
  // dry, and a later copy comes to the head of the queue.
  std::vector<int> heads;
  for (int frame = 0; frame < 180; ++frame) {
    RunFrames(1);
    SNDSTREAMSTATUS status{};
    ASSERT_EQ(SNDSTRM_status(AmbientStream_Channel(), &status), 0);
    ASSERT_GE(status.queuedRequests, 1) << "frame " << frame << ": the loop keeps the track queued";
    if (heads.empty() || heads.back() != status.headRequest) heads.push_back(status.headRequest);
  }
  EXPECT_GE(heads.size(), 2u) << "the track played through and its next copy followed";
  const uint64_t looped = AIGetFrameCount();

  AmbientTrack_Select("", 0, 0);
  RunFrames(1);
  const uint64_t stopped = AIGetFrameCount();
  RunFrames(120);
  AIFlushOutput();
  const std::vector<int16_t> left = kestrel::test::ReadWavOutput(path).left;
  ASSERT_GT(left.size(), static_cast<size_t>(stopped) * kFrame + 32000);

  const size_t start = static_cast<size_t>(selected) * kFrame;
  const double fadingIn = kestrel::test::WavRms(left, start, 3200);
  const double full = kestrel::test::WavRms(left, static_cast<size_t>(looped) * kFrame - 16000, 16000);
  EXPECT_GT(full, 300.0) << "the wind is heard";
  EXPECT_LT(fadingIn, full * 0.5) << "it fades in";
  // The voice stops within a frame of the deselection; the all-pass delays' tail (50 to
  // 95 ms apart) is heard after it, then nothing.
  const size_t tailFrom = static_cast<size_t>(stopped + 3) * kFrame;
  EXPECT_GT(kestrel::test::WavRms(left, tailFrom + 1600, 3200), 2.0) << "the effects graph's tail";
  EXPECT_LT(kestrel::test::WavRms(left, tailFrom + 1600, 3200), full * 0.5);
  EXPECT_EQ(kestrel::test::WavRms(left, tailFrom + 32000, 3200), 0.0) << "silence once the tail has died away";

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(AmbientStream_Channel(), -1);
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
}

// 2_2's ambience trigger about the player's start selects amb_yard, which fades in
// from its level's sound folder, loops and is heard; the level's end takes its channel
// and selection away.
TEST(DemoLevelAudio, TheYardsAmbientTrackFadesInAndLoops) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_yard_audio_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  Gameloop_BeginLevel();
  ASSERT_TRUE(Snd::System::IsInited());
  int frames = 0;
  while (AmbientTrack_GetState().alias != "amb_yard" && frames < 120) {
    RunFrames(1);
    ++frames;
  }
  ASSERT_EQ(AmbientTrack_GetState().alias, "amb_yard") << "the yard's ambience trigger selects its track";
  EXPECT_FLOAT_EQ(AmbientTrack_GetState().volume, 0.7f);
  ASSERT_GE(AmbientStream_Channel(), 0);
  const uint64_t selected = AIGetFrameCount();
  RunFrames(180);  // three seconds: the one-second track faded in over 90 frames, looping
  SNDSTREAMSTATUS status{};
  ASSERT_EQ(SNDSTRM_status(AmbientStream_Channel(), &status), 0);
  EXPECT_GE(status.queuedRequests, 1) << "the loop keeps the track queued";
  const uint64_t looped = AIGetFrameCount();
  AIFlushOutput();
  const std::vector<int16_t> left = kestrel::test::ReadWavOutput(path).left;
  const double fadingIn = kestrel::test::WavRms(left, static_cast<size_t>(selected) * kFrame, 3200);
  const double full = kestrel::test::WavRms(left, static_cast<size_t>(looped) * kFrame - 16000, 16000);
  EXPECT_GT(full, 200.0) << "the yard is heard";
  EXPECT_LT(fadingIn, full * 0.5) << "it fades in";

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(AmbientStream_Channel(), -1);
  EXPECT_TRUE(AmbientTrack_GetState().alias.empty()) << "the level's end drops the selection";
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace demo_level_audio_test
