// The display's mission-objectives overlay: lines in the order given, at most
// fourteen, found, updated and completed by objective index, and put back at the slot
// a checkpoint kept; the objective timer's ticks and colour.

#include "ui/hud/HudObjectivesOverlay.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudBombTimer.h"

namespace {

using hud::HudObjectivesOverlay;

TEST(HudObjectivesOverlay, LinesAreAddedInOrderUpToFourteenAndFoundByObjectiveIndex) {
  HudObjectivesOverlay overlay(1);
  // A null text is refused and takes no slot: the first real line below still lands in slot 0.
  EXPECT_FALSE(overlay.AddObjectiveText(1, nullptr));
  for (int index = 1; index <= HudObjectivesOverlay::kMaxLines; ++index) {
    // The objective index is kept one above the line's number, and so two above its slot, so that
    // a mix-up of index and slot shows. Objective 2 is in slot 0 and objective 15 in slot 13, the
    // last.
    ASSERT_TRUE(overlay.AddObjectiveText(index + 1, ("line " + std::to_string(index)).c_str()));
  }
  EXPECT_FALSE(overlay.AddObjectiveText(99, "a fifteenth line"));
  EXPECT_EQ(overlay.GetNumLines(), HudObjectivesOverlay::kMaxLines);
  EXPECT_EQ(overlay.GetTextBufferPosition(99), HudObjectivesOverlay::kNoLine);
  EXPECT_EQ(overlay.GetTextBufferPosition(2), 0);
  EXPECT_EQ(overlay.GetTextBufferPosition(15), 13);
  // Updating and completing go by objective index, while GetText and IsComplete take the slot:
  // objective 3 is read back at slot 1 and objective 4 at slot 2.
  overlay.UpdateObjectiveText(3, "two left");
  overlay.CompleteObjective(4);
  overlay.CompleteObjective(77);  // no line: nothing
  EXPECT_STREQ(overlay.GetText(1), "two left");
  EXPECT_TRUE(overlay.IsComplete(2));
  EXPECT_FALSE(overlay.IsComplete(1));
  // A slot just past the last gives an empty string, not a null pointer.
  EXPECT_STREQ(overlay.GetText(HudObjectivesOverlay::kMaxLines), "");
  const std::string longText(400, 'x');
  overlay.UpdateObjectiveText(2, longText.c_str());
  EXPECT_EQ(std::string(overlay.GetText(0)).size(), static_cast<size_t>(HudObjectivesOverlay::kMaxTextLength));
}

TEST(HudObjectivesOverlay, ACheckpointsSlotPutsTheLineBackAndASlotOutsideAddsNothing) {
  // The line goes back to its exact slot, and the count then reaches past it: slot 3 in an empty
  // overlay gives 4 lines, the slots 0 to 2 before it counted too. A negative slot, the first one
  // past the end and a huge one add nothing.
  const struct {
    int32_t slot;
    int lines;
    int32_t found;
  } cases[] = {{3, 4, 3}, {0, 1, 0}, {-1, 0, -1}, {HudObjectivesOverlay::kMaxLines, 0, -1}, {1 << 20, 0, -1}};
  for (const auto& c : cases) {
    HudObjectivesOverlay overlay(1);
    overlay.AddObjectiveTextFromCheckpoint(5, "back", c.slot);
    EXPECT_EQ(overlay.GetNumLines(), c.lines) << c.slot;
    EXPECT_EQ(overlay.GetTextBufferPosition(5), c.found) << c.slot;
  }
}

TEST(HudBombTimer, TheObjectiveTimerStartsHiddenKeepsTicksNotBelowZeroAndMarksAColourChange) {
  // The active display is a global, so it is kept here and put back at the end; the local display
  // is gone after this test and must not stay active.
  CHeadsUpDisplay* const saved = CHeadsUpDisplay::sm_pActiveHUD;
  CHeadsUpDisplay display;
  hud::HudBombTimer& timer = display.GetObjectiveTimer();
  EXPECT_FALSE(timer.m_bVisible);
  timer.SetNumTicks(-5.0f);
  EXPECT_EQ(timer.numTicks, 0.0f);
  // The ticks are kept as given, fraction included; only values below zero are raised to 0.
  // Setting them does not touch the colour mark.
  timer.SetNumTicks(599.4f);
  EXPECT_EQ(timer.numTicks, 599.4f);
  EXPECT_FALSE(timer.colourChanged);
  timer.SetColour(CColor{10, 20, 30, 40});
  EXPECT_TRUE(timer.colourChanged);
  EXPECT_EQ(timer.colour.g, 20);
  CHeadsUpDisplay::sm_pActiveHUD = saved;
}

}  // namespace
