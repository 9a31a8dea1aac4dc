// A player's view's camera carries the display of its view, set up with the camera; a
// plain camera (the screen's 2D one) has none, and the player's display steps leave it
// alone.

#include <gtest/gtest.h>

#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"
#include "script/services/ScriptSteps.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/UiServices.h"

namespace hud_camera_test {

TEST(CHudCamera, HudOfFindsTheDisplayOfAViewsCameraOnly) {
  CHudCamera view;
  CCamera plain;
  EXPECT_EQ(HudOf(&view), &view.GetHUD());
  EXPECT_EQ(HudOf(&plain), nullptr);
  EXPECT_EQ(HudOf(nullptr), nullptr);
}

TEST(CHudCamera, ThePlayersDisplayStepsActOnAViewsCameraAndLeaveAPlainOneAlone) {
  kestrel::test::SavedHooks<kestrel::player::Steps> saved{kestrel::player::g_steps};
  FillPlayerHudSteps();
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  CHeadsUpDisplay* const active = CHeadsUpDisplay::sm_pActiveHUD;
  {
    CHudCamera view;
    CCamera plain;
    steps.openLetterBox(view, 1.0f);
    steps.openLetterBox(plain, 1.0f);
    EXPECT_TRUE(steps.letterBoxOpen(view));
    EXPECT_FALSE(steps.letterBoxOpen(plain));

    float x = -1.0f;
    float y = -1.0f;
    EXPECT_TRUE(steps.crosshairAt(view, x, y));
    EXPECT_FALSE(steps.crosshairAt(plain, x, y));

    steps.activateHud(plain);
    EXPECT_EQ(CHeadsUpDisplay::sm_pActiveHUD, active) << "a plain camera has no display to activate";
    steps.activateHud(view);
    EXPECT_EQ(CHeadsUpDisplay::sm_pActiveHUD, &view.GetHUD());
  }
  EXPECT_EQ(CHeadsUpDisplay::sm_pActiveHUD, nullptr) << "the view's display stopped being the active one as it went";
  CHeadsUpDisplay::sm_pActiveHUD = active;
}

// A sequence's lock that keeps the letterbox holds it open against the player's own
// close (a look-at letting go of the view); the sequence's unlock without the keep
// flag lets go of the hold and closes it.
TEST(CHudCamera, ALetterboxASequenceHoldsStaysOpenUntilTheSequenceLetsGo) {
  kestrel::test::SavedHooks<kestrel::player::Steps> savedPlayer{kestrel::player::g_steps};
  kestrel::test::SavedHooks<kestrel::script::Steps> savedScript{kestrel::script::g_steps};
  FillPlayerHudSteps();
  FillScriptSteps();
  const kestrel::player::Steps& player = kestrel::player::g_steps;
  const kestrel::script::Steps& script = kestrel::script::g_steps;
  struct Case {
    bool keep;
    bool openAfterPlayersClose;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    CHudCamera view;
    script.lockLetterBox(view, true, c.keep, 1.0f);
    ASSERT_TRUE(player.letterBoxOpen(view)) << c.keep;
    player.closeLetterBox(view);
    EXPECT_EQ(player.letterBoxOpen(view), c.openAfterPlayersClose) << c.keep;
    script.lockLetterBox(view, false, false, 0.0f);
    EXPECT_FALSE(player.letterBoxOpen(view)) << c.keep;
  }
}

}  // namespace hud_camera_test
