// 2_1 played with the pause button: a press pauses the game into the HUD pause menu
// (its layer drawn, the rest of the HUD off, the menu at its first item), a second
// press resumes it and the HUD draws again; the same frames come on a second run.
// Sound follows: an update after the pause the effects, streams, ambience and music
// pause and the run's WAV falls silent; the resume brings them back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/Music.h"
#include "audio/SoundPause.h"
#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "game/PauseReasons.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudPauseMenu.h"

namespace demo_hud_pause_menu_test {

constexpr int kFrames = 110;

struct Frame {
  bool paused = false;    // the pause button's reason
  bool menuShown = false;  // the pause layer draws
  bool hudDrawn = false;
  int selected = -1;
  bool soundPaused = false;  // effects, streams and music
  uint64_t audioFrame = 0;   // of the run's WAV, at the frame's end
  bool operator==(const Frame&) const = default;
};

constexpr size_t kAudioFrame = 96;  // samples of an audio frame

struct PauseRun {
  std::vector<Frame> frames;
  kestrel::test::WavChannels wav;
};

PauseRun Play() {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("demo_hud_pause_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/pause_button_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  CFader::Reset();
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Frame sample;
    sample.paused = (kestrel::game::g_pauseReasons & CPauseMenu::PT_PAUSE_BUTTON) != 0;
    sample.menuShown = CHeadsUpDisplay::sm_bPauseHudEnabled;
    sample.hudDrawn = CHeadsUpDisplay::IsDrawEnabled();
    const CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
    const hud::HudPauseMenu* menu = hud != nullptr ? hud->GetPauseMenu() : nullptr;
    sample.selected = menu != nullptr ? menu->GetSelectedItem() : -1;
    sample.soundPaused = SOUND_IsSfxPaused() && SOUND_IsStreamPaused() && MUSIC_IsPaused();
    sample.audioFrame = AIGetFrameCount();
    frames.push_back(sample);
  }
  AIFlushOutput();
  PauseRun run{frames, kestrel::test::ReadWavOutput(path)};
  Game::s_Game.gameFlow.ResetGameFlow();
  kestrel::test::EndLevelPlayedFromInput();
  CFader::Reset();
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
  return run;
}

// The level of the run's left side over the game frames [from, to).
double Level(const PauseRun& run, int from, int to) {
  const size_t start = static_cast<size_t>(run.frames[from - 1].audioFrame) * kAudioFrame;
  const size_t end = static_cast<size_t>(run.frames[to - 1].audioFrame) * kAudioFrame;
  return kestrel::test::WavRms(run.wav.left, start, end - start);
}

int FirstWhere(const std::vector<Frame>& frames, int from, bool paused) {
  for (int frame = from; frame < static_cast<int>(frames.size()); ++frame) {
    if (frames[frame].paused == paused) return frame;
  }
  return -1;
}

TEST(DemoHudPauseMenu, ThePauseButtonOpensTheHudPauseMenuAndClosesIt) {
  const PauseRun run = Play();
  const std::vector<Frame>& frames = run.frames;
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_FALSE(frames[35].paused);
  EXPECT_TRUE(frames[35].hudDrawn);
  const int paused = FirstWhere(frames, 30, true);
  ASSERT_GE(paused, 40);
  EXPECT_LE(paused, 44);
  EXPECT_TRUE(frames[paused].menuShown);
  EXPECT_FALSE(frames[paused].hudDrawn);
  EXPECT_EQ(frames[paused].selected, hud::HudPauseMenu::kResume);
  EXPECT_TRUE(frames[78].paused) << "the pause holds until the second press";
  const int resumed = FirstWhere(frames, paused, false);
  ASSERT_GE(resumed, 80);
  EXPECT_LE(resumed, 84);
  EXPECT_FALSE(frames[resumed].menuShown);
  EXPECT_TRUE(frames[resumed].hudDrawn);

  // Sound pauses at the end of its two-update countdown (the pause's own update counts
  // one) and resumes with the game.
  EXPECT_FALSE(frames[paused].soundPaused);
  EXPECT_TRUE(frames[paused + 1].soundPaused);
  EXPECT_TRUE(frames[resumed - 1].soundPaused);
  EXPECT_FALSE(frames[resumed].soundPaused);
  // The wind and the calm music are heard before the pause, nothing once the effects
  // graph's tail has died away in it, and they are heard again after it.
  const double before = Level(run, paused - 10, paused);
  EXPECT_GT(before, 100.0) << "the level is heard before the pause";
  EXPECT_EQ(Level(run, paused + 30, resumed), 0.0) << "silence in the pause";
  EXPECT_GT(Level(run, resumed + 5, kFrames), before * 0.25) << "heard again after it";

  EXPECT_TRUE(frames == Play().frames);
}

}  // namespace demo_hud_pause_menu_test
