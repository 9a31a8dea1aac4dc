// The first level's ambient track changing between zones: once the wind plays, the
// player walks into the ambience trigger on the last steps east into the marker, which selects
// the hum with a fade-out of 90 ticks and a fade-in of 60. The wind fades out on its
// own channel, still heard just after the change, while the hum rises on a second
// channel; the wind's channel goes once it is silent and the hum plays on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "audio/SoundMan.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "player/Player/Player.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_ambient_cross_fade_test {
namespace {

constexpr size_t kFrame = 96;  // samples of an audio frame
const CVector3 kHumZone(6.5f, 12.1f, 0.0f);
constexpr int kFadeOutTicks = 90;
constexpr size_t kWindLoopSamples = 48000;  // amb_wind's loop at the output's 32 kHz

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

TEST(DemoAmbientCrossFade, TheWindFadesOutOnItsChannelWhileTheHumRisesOnAnotherWhenThePlayerChangesZone) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("demo_ambient_cross_fade_" + std::to_string(getpid()) + ".wav"))
                               .string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();

  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  // The level's other sounds are muted: the ambience is heard alone.
  Vantor::SoundMan::Instance()->SetSfxVol(0.0f);
  int frames = 0;
  while (AmbientTrack_GetState().alias != "amb_wind" && frames++ < 120) RunFrames(1);
  ASSERT_EQ(AmbientTrack_GetState().alias, "amb_wind");
  RunFrames(180);  // faded in and looping
  const int windChannel = AmbientStream_Channel();
  ASSERT_GE(windChannel, 0);
  EXPECT_EQ(AmbientStream_FadingChannel(), -1) << "one channel while one track plays";
  const uint64_t windFull = AIGetFrameCount();

  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  kestrel::test::PoseAvatar(*player, kHumZone, 0.0f);
  player->PlayerTeleported();
  frames = 0;
  while (AmbientTrack_GetState().alias != "amb_hum" && frames++ < 30) RunFrames(1);
  ASSERT_EQ(AmbientTrack_GetState().alias, "amb_hum") << "the zone's trigger selects the hum";
  const uint64_t changed = AIGetFrameCount();
  EXPECT_EQ(AmbientStream_FadingChannel(), windChannel) << "the wind fades out on its own channel";
  EXPECT_GE(AmbientStream_Channel(), 0);
  EXPECT_NE(AmbientStream_Channel(), windChannel) << "the hum rises on another";

  // The fade counts the game's ticks, which a frame of the run advances by one or more.
  const float ticksBefore = g_GameTicks;
  frames = 0;
  while (AmbientStream_FadingChannel() == windChannel && frames++ < kFadeOutTicks + 5) RunFrames(1);
  EXPECT_EQ(AmbientStream_FadingChannel(), -1) << "the silent wind's channel went";
  EXPECT_NEAR(g_GameTicks - ticksBefore, kFadeOutTicks, 3.0f) << "after its fade-out";
  RunFrames(60);
  const uint64_t humOnly = AIGetFrameCount();
  AIFlushOutput();
  const std::vector<int16_t> left = kestrel::test::ReadWavOutput(path).left;
  ASSERT_GE(left.size(), static_cast<size_t>(humOnly) * kFrame);

  const double wind = kestrel::test::WavRms(left, static_cast<size_t>(windFull) * kFrame - 16000, 16000);
  const size_t changeAt = static_cast<size_t>(changed + 2) * kFrame;
  const double afterChange = kestrel::test::WavRms(left, changeAt, 5 * kFrame);
  // The same stretch of the gust one loop (1.5 s) before.
  const double loopBefore = kestrel::test::WavRms(left, changeAt - kWindLoopSamples, 5 * kFrame);
  const double hum = kestrel::test::WavRms(left, static_cast<size_t>(humOnly) * kFrame - 8000, 8000);
  EXPECT_GT(wind, 300.0);
  EXPECT_GT(afterChange, loopBefore * 0.7) << "the wind is still heard just after the change: it fades, it is not cut";
  EXPECT_GT(hum, 100.0) << "the hum plays on";

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(AmbientStream_Channel(), -1);
  EXPECT_EQ(AmbientStream_FadingChannel(), -1);
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace demo_ambient_cross_fade_test
