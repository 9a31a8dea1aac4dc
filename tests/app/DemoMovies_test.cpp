// The demo disc's cut-scene as the program plays it inside level 2_1, with the run's
// audio written to a WAV file: every one of its pictures is shown full screen, and its
// sound, a 440 Hz tone streamed between the frames, comes through the sound engine's
// movie tap while the pictures play and stops with them. The level's own sounds are
// muted, so the WAV holds the movie's alone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/SoundMan.h"
#include "core/MathFun.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "sound/SndFacade.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CMoviePlayer.h"
#include "ui/CStaticScreen.h"

namespace demo_movies_test {
namespace {

constexpr size_t kAudioFrame = 96;    // samples of an audio frame
constexpr double kOutputRate = 32000;  // the WAV's samples a second
constexpr uint32_t kCutSceneFrames = 30;

void RunLevelFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

// The strength of one frequency in `count` samples from `from` (Goertzel), scaled so
// that a sine of amplitude A gives about A/2.
double ToneStrength(const std::vector<int16_t>& s, size_t from, size_t count, double hz) {
  const double w = 2.0 * kestrel::core::kPi * hz / kOutputRate;
  const double coefficient = 2.0 * std::cos(w);
  double previous = 0.0, older = 0.0;
  for (size_t i = from; i < from + count && i < s.size(); ++i) {
    const double next = s[i] + coefficient * previous - older;
    older = previous;
    previous = next;
  }
  const double power = previous * previous + older * older - coefficient * previous * older;
  return std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

TEST(DemoMovies, TheCutScenesPicturesAreShownAndItsToneIsHeardWhileTheyPlay) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_movies_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  Vantor::SoundMan::Instance()->SetSoundDisabled(false);
  Gameloop_BeginLevel();
  Vantor::SoundMan::Instance()->SetSfxVol(0.0f);
  ASSERT_TRUE(Snd::System::IsInited());
  RunLevelFrames(10);

  static uint32_t s_callbacks;
  s_callbacks = 0;
  const uint64_t movieStart = AIGetFrameCount();
  uint32_t framesDrawn = 0;
  testing::internal::CaptureStdout();
  {
    CMoviePlayer player(true);
    ASSERT_TRUE(player.SetMovieFilename("data/shared/movies/cutscene"));
    EXPECT_TRUE(player.PlayMovie(nullptr, 0, [](CMoviePlayer*) {
      ++s_callbacks;
      return true;
    })) << "the movie ran out of frames";
    framesDrawn = player.FramesDrawn();
  }
  const uint64_t movieEnd = AIGetFrameCount();
  RunLevelFrames(60);
  const std::string messages = testing::internal::GetCapturedStdout();
  AIFlushOutput();
  const kestrel::test::WavChannels wav = kestrel::test::ReadWavOutput(path);
  kestrel::test::EndLevelByChangeRequest();
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);

  // The movie and its sound play through without a complaint: a sound channel for the
  // tap, and the tone's data as long as its header says.
  EXPECT_EQ(messages, "");
  EXPECT_EQ(framesDrawn, kCutSceneFrames);
  EXPECT_GE(s_callbacks, kCutSceneFrames);
  // The movie lasts a second (30 pictures at 29.97 a second); its clock follows the
  // audio, so the play takes about that long in audio frames (333 a second).
  const uint64_t movieFrames = movieEnd - movieStart;
  EXPECT_NEAR(static_cast<double>(movieFrames), kOutputRate / kAudioFrame, 40.0);
  ASSERT_GT(wav.left.size(), static_cast<size_t>(movieEnd + 60) * kAudioFrame);

  // The middle half of the movie: the tone, on both sides, far above its neighbours.
  const size_t middle = static_cast<size_t>(movieStart + movieFrames / 4) * kAudioFrame;
  const size_t span = static_cast<size_t>(movieFrames / 2) * kAudioFrame;
  for (const std::vector<int16_t>* side : {&wav.left, &wav.right}) {
    const double tone = ToneStrength(*side, middle, span, 440.0);
    EXPECT_GT(tone, 200.0) << "the tone is heard";
    EXPECT_GT(tone, 20.0 * ToneStrength(*side, middle, span, 330.0));
    EXPECT_GT(tone, 20.0 * ToneStrength(*side, middle, span, 660.0));
    // After the movie only the level plays, and its sounds are muted.
    EXPECT_LT(ToneStrength(*side, static_cast<size_t>(movieEnd + 20) * kAudioFrame, span, 440.0), tone * 0.01)
        << "the tone stops with the pictures";
  }
}

}  // namespace
}  // namespace demo_movies_test
