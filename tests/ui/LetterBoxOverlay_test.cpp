// The cinematic letterbox: its bars slide in over 0.85 of the time it is opened with,
// hold while any open is unmatched, slide out after the last close (reversing when the
// close comes mid-slide), and hold the HUD's drawing off once while they show.

#include <gtest/gtest.h>

#include "render/CScreen.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/LetterBoxOverlay.h"

namespace letter_box_overlay_test {

using Box = hud::LetterBoxOverlay;

// A 640 x 448 screen at scale 1 (bars of 44); the drawing switch starts on and is put
// back after.
class LetterBox : public testing::Test {
 protected:
  void SetUp() override {
    savedWidth_ = CScreen::m_sWidth;
    savedHeight_ = CScreen::m_sHeight;
    savedScale_[0] = CScreen::m_sWidthScale;
    savedScale_[1] = CScreen::m_sHeightScale;
    CScreen::m_sWidth = 640;
    CScreen::m_sHeight = 448;
    CScreen::m_sWidthScale = CScreen::m_sHeightScale = 1.0f;
    while (CHeadsUpDisplay::GetDrawDisableCount() > 0) CHeadsUpDisplay::SetDrawEnabled(true);
    box_.Init();
  }
  void TearDown() override {
    while (CHeadsUpDisplay::GetDrawDisableCount() > 0) CHeadsUpDisplay::SetDrawEnabled(true);
    CScreen::m_sWidth = savedWidth_;
    CScreen::m_sHeight = savedHeight_;
    CScreen::m_sWidthScale = savedScale_[0];
    CScreen::m_sHeightScale = savedScale_[1];
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) box_.Update(1.0f, nullptr);
  }
  // The frames until the overlay reaches the state (at most `limit`).
  int FramesUntil(int32_t state, int limit = 400) {
    for (int frame = 1; frame <= limit; ++frame) {
      box_.Update(1.0f, nullptr);
      if (box_.GetState() == state) return frame;
    }
    return -1;
  }

  Box box_{1};
  int32_t savedWidth_ = 0, savedHeight_ = 0;
  float savedScale_[2] = {};
};

TEST_F(LetterBox, TheCurtainIsFortyFourUnitsOnTheDesignScreen) { EXPECT_FLOAT_EQ(Box::GetCurtainHeight(), 44.0f); }

TEST_F(LetterBox, OpenForTwoSecondsSlidesTheBarsInOverOneHundredAndTwoFramesAndStopsTheHud) {
  box_.Open(2.0f);
  EXPECT_EQ(box_.GetMode(), Box::kModeOpening);
  EXPECT_FALSE(CHeadsUpDisplay::IsDrawEnabled());
  EXPECT_FLOAT_EQ(box_.GetTopBar().m_position.y, -88.0f);
  EXPECT_FLOAT_EQ(box_.GetBottomBar().m_position.y, 448.0f);
  EXPECT_EQ(box_.GetTopBar().m_width, 640.0f);
  EXPECT_EQ(box_.GetTopBar().m_height, 88.0f);
  EXPECT_EQ(FramesUntil(Box::kStateArrived), 102);
  Frames(1);
  EXPECT_EQ(box_.GetMode(), Box::kModeOpen);
  EXPECT_EQ(box_.GetState(), Box::kStateHolding);
  EXPECT_NEAR(box_.GetTopBar().m_position.y, -44.0f, 0.1f);
  EXPECT_NEAR(box_.GetBottomBar().m_position.y, 404.0f, 0.1f);
}

TEST_F(LetterBox, NestedOpensHoldTheBarsUntilTheLastCloseThenTheyLeaveAndTheHudDraws) {
  box_.Open(2.0f);
  FramesUntil(Box::kStateHolding);
  box_.Open(2.0f);
  box_.Close();
  Frames(200);
  EXPECT_EQ(box_.GetMode(), Box::kModeOpen);
  EXPECT_TRUE(box_.IsOpen());
  box_.Close();
  EXPECT_FALSE(box_.IsOpen());
  EXPECT_EQ(box_.GetMode(), Box::kModeClosing);
  EXPECT_EQ(FramesUntil(Box::kStateArrived), 102);
  Frames(1);
  EXPECT_EQ(box_.GetState(), Box::kStateOff);
  EXPECT_FALSE(box_.IsShowing());
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
  EXPECT_EQ(box_.GetTopBar().m_height, 0.0f);
}

TEST_F(LetterBox, ACloseDuringTheSlideInReversesTheBarsAndSwitchesOffAfterOneSlide) {
  box_.Open(2.0f);
  Frames(30);
  const float reached = box_.GetTopBar().m_position.y;
  box_.Close();
  EXPECT_EQ(box_.GetState(), Box::kStateCloseAsked);
  Frames(2);
  EXPECT_EQ(box_.GetMode(), Box::kModeClosing);
  EXPECT_LT(box_.GetTopBar().m_position.y, reached);
  EXPECT_NE(FramesUntil(Box::kStateOff), -1);
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
}

// An open during the slide out starts over from outside the picture; the overlay still
// holds only one of the HUD's drawing disables, so its switch-off lets the HUD draw.
TEST_F(LetterBox, AnOpenDuringTheSlideOutStartsOverAndTheHudDrawsAgainAfterwards) {
  box_.Open(1.0f);
  FramesUntil(Box::kStateHolding);
  box_.Close();
  Frames(10);
  box_.Open(1.0f);
  EXPECT_EQ(box_.GetMode(), Box::kModeOpening);
  EXPECT_FLOAT_EQ(box_.GetTopBar().m_position.y, -88.0f);
  EXPECT_EQ(CHeadsUpDisplay::GetDrawDisableCount(), 1);
  FramesUntil(Box::kStateHolding);
  EXPECT_GT(box_.GetTopBar().m_position.y, -44.5f);
  box_.Close();
  EXPECT_NE(FramesUntil(Box::kStateOff), -1);
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
  EXPECT_EQ(CHeadsUpDisplay::GetDrawDisableCount(), 0);
}

TEST_F(LetterBox, NoTimeOpensNothingAndACloseOfNothingDoesNothing) {
  for (float seconds : {0.0f, -1.0f}) {
    box_.Open(seconds);
    EXPECT_FALSE(box_.IsShowing()) << seconds;
  }
  box_.Close();
  EXPECT_FALSE(box_.IsShowing());
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
}

// A scripted sequence holds the box once however often it locks; its release matches
// that hold only, so a cinematic's own open stays counted.
TEST_F(LetterBox, ASequenceHoldsTheBoxOnceAndItsReleaseMatchesItsOwnOpenOnly) {
  box_.OpenForSequence(1.0f, true);
  box_.OpenForSequence(1.0f, true);
  EXPECT_TRUE(box_.IsOpenedBySequence());
  box_.Open(1.0f);
  box_.CloseForSequence();
  EXPECT_FALSE(box_.IsOpenedBySequence());
  EXPECT_TRUE(box_.IsOpen());
  box_.Close();
  EXPECT_FALSE(box_.IsOpen());
}

}  // namespace letter_box_overlay_test
