// The display side at work: timelines placing, moving and removing clips, frame
// jumps merging the display list, drawing through the host's slots with masks and
// transforms, and buttons driven by the pad focus and the pointer.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/vui/RecordingHost.h"
#include "vui/VyxCIH.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxInput.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxRenderingContext.h"

namespace {

using vui_test::Calls;
using vui_test::FixtureText;
using vui_test::Log;
using vui_test::RecordingHost;
using vui_test::Host;

// The draw calls of one render, as "NAME op" in order.
std::vector<std::string> Draws() {
  Calls().clear();
  VyxRender();
  std::vector<std::string> draws;
  for (const std::string& c : Calls()) {
    if (c.rfind("draw ", 0) == 0) draws.push_back(c.substr(5));
  }
  return draws;
}

std::vector<int32_t> ChildDepths(VyxCIH* clip) {
  std::vector<int32_t> depths;
  for (VyxCIH* h : clip->data->children->Items()) depths.push_back(h->depth);
  return depths;
}

bool LoadMenu() {
  return RecordingHost::Serve("shared", FixtureText("shared.vyxs")) &&
         RecordingHost::Serve("menu", FixtureText("menu.vyxs"));
}

TEST(VyxDisplay, TheMenuDrawsItsShapesThroughTheHostWithTheMaskAroundTheEmblem) {
  RecordingHost host;
  ASSERT_TRUE(LoadMenu());
  VyxLoadAnimation("menu", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  EXPECT_EQ(RecordingHost::Count("background 101820"), 1u);
  const std::vector<std::string> draws = Draws();
  // Backdrop, panel, the imported logo, the mask opened, the emblem inside it, the
  // mask closed before the crest, the three buttons' up states.
  const std::vector<std::string> expected = {"menu:3 0",  "menu:4 0",  "shared:1 0", "menu:7 1", "menu:5 0",
                                             "menu:7 -1", "menu:6 0",  "menu:8 0",   "menu:8 0", "menu:8 0"};
  EXPECT_EQ(draws, expected);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("frames"), "1");
}

TEST(VyxDisplay, TheTitleFieldIsLaidOutByTheHostWithItsFontAndText) {
  RecordingHost host;
  ASSERT_TRUE(LoadMenu());
  static std::vector<std::string> laidOut;
  laidOut.clear();
  gVyxFuncs.allocateString = [](VyxAllocateStringParameters* p) -> void* {
    laidOut.push_back(std::string(p->font) + "|" + p->text + "|" + std::to_string(static_cast<int>(p->fontSize)));
    p->width = 100.0f;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(laidOut.size()));
  };
  gVyxFuncs.drawString = [](void* handle, int32_t mask) {
    vui_test::Record("text %d %d", static_cast<int>(reinterpret_cast<uintptr_t>(handle)), mask);
  };
  VyxLoadAnimation("menu", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  Draws();
  ASSERT_FALSE(laidOut.empty());
  EXPECT_EQ(laidOut[0], "Futura Std Condensed ExtBd|MAIN MENU|32");
  EXPECT_EQ(RecordingHost::Count("text 1 0"), 1u);
  // Laid out once: the next frame draws the same host string.
  const size_t count = laidOut.size();
  Draws();
  EXPECT_EQ(laidOut.size(), count);
  EXPECT_EQ(RecordingHost::Count("text 1 0"), 1u);
}

// The focus button's name, or "" when none has the focus.
std::string FocusName() { return VyxFocusButton() != nullptr ? VyxFocusButton()->name.c_str() : ""; }

TEST(VyxDisplay, ThePadMovesTheFocusOverTheGridAndSelectPressesTheButton) {
  RecordingHost host;
  ASSERT_TRUE(LoadMenu());
  VyxLoadAnimation("menu", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  VyxSetValidFocusButton();
  EXPECT_EQ(FocusName(), "play0_0");
  EXPECT_EQ(VyxFocusButton()->data->buttonState, kVyxButtonOver);
  const int32_t pad = 0;
  struct Step {
    int32_t type;
    const char* focus;
  } steps[] = {{kVyxInputDown, "options0_1"}, {kVyxInputDown, "quit0_2"}, {kVyxInputDown, "quit0_2"},
               {kVyxInputUp, "options0_1"},   {kVyxInputLeft, "options0_1"}};
  for (const Step& step : steps) {
    VyxAddToInputQueue(step.type, kVyxStatePressed, pad);
    VyxAddToInputQueue(step.type, kVyxStateReleased, pad);
    VyxUpdate(33);
    EXPECT_EQ(FocusName(), step.focus) << step.type;
  }
  VyxCIH* options = VyxFocusButton();
  VyxAddToInputQueue(kVyxInputSelect, kVyxStatePressed, pad);
  VyxUpdate(33);
  EXPECT_EQ(options->data->buttonState, kVyxButtonDown);
  EXPECT_TRUE(Log().commands.empty());
  VyxAddToInputQueue(kVyxInputSelect, kVyxStateReleased, pad);
  VyxUpdate(33);
  EXPECT_EQ(options->data->buttonState, kVyxButtonOver);
  EXPECT_EQ(Log().commands, std::vector<std::string>{"choose|pressed"});
}

TEST(VyxDisplay, ThePointerFocusesTheButtonUnderItAndItsPressRunsTheActions) {
  RecordingHost host;
  ASSERT_TRUE(LoadMenu());
  VyxLoadAnimation("menu", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  VyxRender();  // the buttons' hit areas are where they were drawn
  VyxSetWandPosition(300, 290, kVyxPointerController);
  VyxUpdate(33);
  EXPECT_EQ(FocusName(), "quit0_2");
  VyxSetWandPosition(100, 100, kVyxPointerController);  // off every button
  VyxUpdate(33);
  EXPECT_EQ(FocusName(), "");
  VyxSetWandPosition(201, 161, kVyxPointerController);
  VyxAddToInputQueue(kVyxInputSelect, kVyxStatePressed, kVyxPointerController);
  VyxUpdate(33);
  EXPECT_EQ(FocusName(), "play0_0");
  VyxAddToInputQueue(kVyxInputSelect, kVyxStateReleased, kVyxPointerController);
  VyxUpdate(33);
  EXPECT_EQ(Log().commands, std::vector<std::string>{"choose|pressed"});
}

TEST(VyxDisplay, NavigationScoresAndTheEvenOddTriangleTest) {
  EXPECT_EQ(VyxButtonScore(kVyxInputRight, 0, 0, 1, 2), 21);
  EXPECT_EQ(VyxButtonScore(kVyxInputRight, 0, 0, 2, 0), 2);
  EXPECT_EQ(VyxButtonScore(kVyxInputLeft, 0, 0, 2, 0), -1);
  EXPECT_EQ(VyxButtonScore(kVyxInputUp, 0, 3, 0, 1), 2);
  EXPECT_EQ(VyxButtonScore(99, 0, 0, 1, 1), -1);
  struct Grid {
    const char* name;
    bool found;
    int32_t a, b;
  } names[] = {{"option_2_3", true, 2, 3}, {"b12_40", true, 12, 40}, {"play", false, 0, 0},
               {"x_3", false, 0, 0},       {"_3", false, 0, 0},      {"", false, 0, 0}};
  for (const Grid& g : names) {
    int32_t a = 0, b = 0;
    EXPECT_EQ(VyxGridPosition(g.name, a, b), g.found) << g.name;
    if (g.found) EXPECT_EQ(std::make_pair(a, b), std::make_pair(g.a, g.b)) << g.name;
  }
  const float tri[6] = {0, 0, 10, 0, 0, 10};
  EXPECT_TRUE(VyxPointInTri(tri, 1, 1));
  EXPECT_FALSE(VyxPointInTri(tri, 6, 6));
  EXPECT_TRUE(VyxPointInTri(tri, 0, 0));    // the top edge belongs to the triangle
  EXPECT_FALSE(VyxPointInTri(tri, 0, 10));  // the bottom vertex does not
}

TEST(VyxRenderingContext, ComposesTransformsAsTheHostIsTold) {
  VyxRenderingContext context;
  const VyxCXForm half{{0.5f, 1, 1, 1}, {0.1f, 0, 0, 0}};
  context.appendColourTransform(&half);
  context.appendColourTransform(&half);
  EXPECT_FLOAT_EQ(context.currentColourTransform().multiply[0], 0.25f);
  EXPECT_FLOAT_EQ(context.currentColourTransform().add[0], 0.2f);
  const VyxMatrix scale{2, 0, 0, 2, 0, 0};
  const VyxMatrix move{1, 0, 0, 1, 10, 0};
  VyxMatrix out;
  VyxRenderingContext::multMatrix(&move, &scale, &out);
  EXPECT_FLOAT_EQ(out.a * 1 + out.c * 1 + out.tx, 12.0f);
  EXPECT_FLOAT_EQ(out.b * 1 + out.d * 1 + out.ty, 2.0f);
  context.appendVertexMatrix(&scale);
  VyxMatrix current;
  context.getVertexMatrix(&current);
  EXPECT_FLOAT_EQ(current.a, 1.0f);  // outside any push: the identity
  for (int i = 0; i < VyxRenderingContext::kStackDepth; ++i) EXPECT_TRUE(context.pushVertexMatrix());
  EXPECT_FALSE(context.pushVertexMatrix());
}

}  // namespace
