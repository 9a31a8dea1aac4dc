// The first level starts its own music: the music trigger about the player's start
// sends the start event once as the player stands in it, and the calm loop is heard in
// the run's WAV file, the test sending no music event of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/AmbientTrack.h"
#include "audio/Music.h"
#include "audio/Sound.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_level_music_test {
namespace {

constexpr size_t kSecondSamples = 32000;

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

TEST(DemoLevelMusic, TheStartsMusicTriggerStartsTheCalmLoopOnce) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_level_music_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  const int sentBefore = MUSIC_GetNumSentEvents();
  Gameloop_BeginLevel();
  // Effects muted, music full, as DemoMusic hears it.
  SoundSetVolumes(0.0f, 1.0f);
  int frames = 0;
  while (MUSIC_GetNumSentEvents() == sentBefore && frames < 120) {
    RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(MUSIC_GetNumSentEvents() - sentBefore, 1) << "the trigger sent an event";
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 0) << "the start event";
  // The ambience is let go, so that the music alone is heard.
  while (AmbientTrack_GetState().alias.empty() && frames < 240) {
    RunFrames(1);
    ++frames;
  }
  AmbientTrack_Select("", 0, 0);
  RunFrames(240);
  EXPECT_TRUE(Music_IsPlaying());
  int event = -2;
  float volume = -1.0f;
  MUSIC_GetParametersForCheckpoint(event, volume);
  EXPECT_EQ(event, 0);
  EXPECT_EQ(MUSIC_GetNumSentEvents() - sentBefore, 1) << "a one-shot trigger: the player standing on sends no more";
  AIFlushOutput();
  kestrel::test::EndLevelByChangeRequest();
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  const std::vector<int16_t> left = kestrel::test::ReadWavOutput(path).left;
  std::filesystem::remove(path);
  ASSERT_GE(left.size(), 2 * kSecondSamples);
  EXPECT_GT(kestrel::test::WavRms(left, left.size() - 2 * kSecondSamples, 2 * kSecondSamples), 400.0)
      << "the calm loop is heard";
}

}  // namespace
}  // namespace demo_level_music_test
