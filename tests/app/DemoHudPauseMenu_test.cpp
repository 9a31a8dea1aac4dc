// 2_1 played with the pause button: a press pauses the game into the HUD pause menu
// (its layer drawn, the rest of the HUD off, the menu at its first item), a second
// press resumes it and the HUD draws again; the same frames come on a second run.

#include <gtest/gtest.h>

#include <vector>

#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "game/PauseReasons.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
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
  bool operator==(const Frame&) const = default;
};

std::vector<Frame> Play() {
  kestrel::test::StartProgramOnDemoDisc();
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
    frames.push_back(sample);
  }
  Game::s_Game.gameFlow.ResetGameFlow();
  kestrel::test::EndLevelPlayedFromInput();
  CFader::Reset();
  return frames;
}

int FirstWhere(const std::vector<Frame>& frames, int from, bool paused) {
  for (int frame = from; frame < static_cast<int>(frames.size()); ++frame) {
    if (frames[frame].paused == paused) return frame;
  }
  return -1;
}

TEST(DemoHudPauseMenu, ThePauseButtonOpensTheHudPauseMenuAndClosesIt) {
  const std::vector<Frame> frames = Play();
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
  EXPECT_TRUE(frames == Play());
}

}  // namespace demo_hud_pause_menu_test
