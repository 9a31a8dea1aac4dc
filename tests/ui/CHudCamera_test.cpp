// A player's view's camera carries the display of its view, set up with the camera; a
// plain camera (the screen's 2D one) has none, and the player's display steps leave it
// alone.

#include <gtest/gtest.h>

#include "player/PlayerSteps.h"
#include "render/CCamera.h"
#include "tests/support/SavedHooks.h"
#include "ui/CHeadsUpDisplay.h"
#include "ui/CHudCamera.h"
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

}  // namespace hud_camera_test
