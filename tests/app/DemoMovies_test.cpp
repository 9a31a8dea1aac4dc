// The demo disc's cut-scene as the program plays it inside level 2_1, with the run's
// audio written to a WAV file: every one of its pictures is shown full screen, and its
// sound, a 440 Hz tone streamed between the frames, comes through the sound engine's
// movie tap while the pictures play and stops with them, whether the movie player is
// called directly or a level script asks the front end for it. The level's own sounds
// are muted, so the WAV holds the movie's alone.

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
#include "script/services/ScriptSteps.h"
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

// What a play of the cut-scene inside level 2_1 left: the audio frames it took, the
// tone's strength on each side in its middle half and after it, and what it said.
struct CutScenePlay {
  uint64_t audioFrames = 0;
  double tone[2] = {};
  double beside[2] = {};  // the strongest of 330 Hz and 660 Hz in the same span
  double after[2] = {};
  std::string messages;
};

// Starts level 2_1 with its effects muted, writing the run's audio to a WAV file, runs
// `play` (which plays the cut-scene) between ten frames of the level and sixty more,
// and measures the tone.
template <typename Play>
CutScenePlay PlayCutSceneInLevel(Play play) {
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
  EXPECT_TRUE(Snd::System::IsInited());
  RunLevelFrames(10);

  CutScenePlay result;
  const uint64_t movieStart = AIGetFrameCount();
  testing::internal::CaptureStdout();
  play();
  const uint64_t movieEnd = AIGetFrameCount();
  RunLevelFrames(60);
  result.messages = testing::internal::GetCapturedStdout();
  AIFlushOutput();
  const kestrel::test::WavChannels wav = kestrel::test::ReadWavOutput(path);
  kestrel::test::EndLevelByChangeRequest();
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);

  result.audioFrames = movieEnd - movieStart;
  EXPECT_GT(wav.left.size(), static_cast<size_t>(movieEnd + 60) * kAudioFrame);
  // The middle half of the movie, and as long a span once it is over.
  const size_t middle = static_cast<size_t>(movieStart + result.audioFrames / 4) * kAudioFrame;
  const size_t span = static_cast<size_t>(result.audioFrames / 2) * kAudioFrame;
  const std::vector<int16_t>* sides[2] = {&wav.left, &wav.right};
  for (int side = 0; side < 2; ++side) {
    result.tone[side] = ToneStrength(*sides[side], middle, span, 440.0);
    result.beside[side] = std::max(ToneStrength(*sides[side], middle, span, 330.0),
                                   ToneStrength(*sides[side], middle, span, 660.0));
    result.after[side] = ToneStrength(*sides[side], static_cast<size_t>(movieEnd + 20) * kAudioFrame, span, 440.0);
  }
  return result;
}

// The movie lasts a second (30 pictures at 29.97 a second) and its clock follows the
// audio, so the play takes about that long in audio frames (333 a second); the tone is
// heard on both sides, far above its neighbours, and stops with the pictures (after
// the movie only the level plays, and its sounds are muted).
void ExpectTheCutScenesToneWhileItPlays(const CutScenePlay& play) {
  EXPECT_NEAR(static_cast<double>(play.audioFrames), kOutputRate / kAudioFrame, 40.0);
  for (int side = 0; side < 2; ++side) {
    EXPECT_GT(play.tone[side], 200.0) << "the tone is heard";
    EXPECT_GT(play.tone[side], 20.0 * play.beside[side]);
    EXPECT_LT(play.after[side], play.tone[side] * 0.01) << "the tone stops with the pictures";
  }
}

TEST(DemoMovies, TheCutScenesPicturesAreShownAndItsToneIsHeardWhileTheyPlay) {
  static uint32_t s_callbacks;
  s_callbacks = 0;
  uint32_t framesDrawn = 0;
  const CutScenePlay play = PlayCutSceneInLevel([&framesDrawn] {
    CMoviePlayer player(true);
    ASSERT_TRUE(player.SetMovieFilename("data/shared/movies/cutscene"));
    EXPECT_TRUE(player.PlayMovie(nullptr, 0, [](CMoviePlayer*) {
      ++s_callbacks;
      return true;
    })) << "the movie ran out of frames";
    framesDrawn = player.FramesDrawn();
  });
  // The movie and its sound play through without a complaint: a sound channel for the
  // tap, and the tone's data as long as its header says.
  EXPECT_EQ(play.messages, "");
  EXPECT_EQ(framesDrawn, kCutSceneFrames);
  EXPECT_GE(s_callbacks, kCutSceneFrames);
  ExpectTheCutScenesToneWhileItPlays(play);
}

// A level script's movie (the sequence action's step, as the front end fills it) plays
// the cut-scene as the front end's movie command does: the level's music and sounds
// wait, and the movie's own sound comes through its tap all the same.
TEST(DemoMovies, ALevelScriptsMovieIsPlayedByTheFrontEndWithItsTone) {
  kestrel::test::StartProgramOnDemoDisc();
  ASSERT_NE(kestrel::script::g_steps.playMovie, nullptr) << "the front end fills the step at start-up";
  const CutScenePlay play = PlayCutSceneInLevel([] { kestrel::script::g_steps.playMovie("cutscene", true); });
  EXPECT_EQ(play.messages, "");
  ExpectTheCutScenesToneWhileItPlays(play);
}

}  // namespace
}  // namespace demo_movies_test
