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
    if (g.found) {
      EXPECT_EQ(std::make_pair(a, b), std::make_pair(g.a, g.b)) << g.name;
    }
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

namespace {

// Frame 0 places a, 1 places b, 2 removes a and places c, 3 stops.
constexpr const char* kJumps = R"(
shape a
  rect 0 0 1 1
endshape
shape b
  rect 0 0 2 2
endshape
shape c
  rect 0 0 3 3
endshape
frame
place 1 a name "a"
actions
  push "held", "a"
  getvariable
  setvariable
end
frame
place 2 b name "b"
frame
remove 1
place 3 c name "c"
frame
actions
  stop
end
)";

TEST(VyxDisplayJumps, JumpsMergeTheDisplayListAndLeaveRemovedHandlesDead) {
  RecordingHost host;
  ASSERT_TRUE(RecordingHost::Serve("jumps", kJumps));
  VyxLoadAnimation("jumps", "_level0");
  VyxUpdate(0);
  for (int i = 0; i < 4; ++i) VyxUpdate(33);
  VyxCIH* root = VyxFindLevel(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->data->currentFrame, 3);
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{2, 3}));
  VyxCIH* b = root->data->children->Find(2);
  // The script still holds "a", removed in frame 2: dead, and drawn nowhere.
  EXPECT_EQ(Draws(), (std::vector<std::string>{"jumps:2 0", "jumps:3 0"}));
  // Back to frame 1: frames 0 and 1 replayed; b is the same placement and stays.
  VyxJumpToFrame(root, 1);
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(root->data->children->Find(2), b);
  // Forward to 3: a removed again, c placed anew, b kept.
  VyxJumpToFrame(root, 3);
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(root->data->children->Find(2), b);
  VyxUpdate(33);
  VyxPartialGarbageCollection();
  VyxUpdate(33);
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{2, 3}));
}

TEST(VyxDisplayLimits, ThirtyThreeMasksDeepNestingAndSelfPlacingSpritesAreBounded) {
  std::string masks = "shape s\n  rect 0 0 4 4\nendshape\nframe\n";
  for (int i = 1; i <= 33; ++i) masks += "place " + std::to_string(i) + " s clipdepth 100\n";
  masks += "place 50 s\n";
  std::string nested = "shape s\n  rect 0 0 4 4\nendshape\nsprite n0\n  frame\n  place 1 s\nendsprite\n";
  for (int i = 1; i < 20; ++i) {
    nested += "sprite n" + std::to_string(i) + "\n  frame\n  place 1 n" + std::to_string(i - 1) + "\nendsprite\n";
  }
  nested += "frame\nplace 1 n19\n";
  // Character 2 is the sprite itself.
  const std::string selfish = "shape s\n  rect 0 0 4 4\nendshape\nsprite me\n  frame\n  place 1 s\n  place 2 2\nendsprite\nframe\nplace 1 me\n";
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {{masks, "more than 32 masks"}, {nested, "deeper than the drawing stacks"}, {selfish, "nest more than 64 deep"}};
  for (const Case& c : cases) {
    RecordingHost host;
    ASSERT_TRUE(RecordingHost::Serve("limits", c.source));
    VyxLoadAnimation("limits", "_level0");
    VyxUpdate(0);
    for (int i = 0; i < 3; ++i) VyxUpdate(33);
    Draws();
    EXPECT_TRUE(RecordingHost::HasMessage(c.message)) << c.message;
  }
}

TEST(VyxDisplayRuns, TwoRunsOfTheMenuWithTheSameInputGiveTheSameFrames) {
  auto run = [] {
    RecordingHost host;
    std::vector<std::string> frames;
    if (!LoadMenu()) return frames;
    VyxLoadAnimation("menu", "_level0");
    VyxUpdate(0);
    const int32_t inputs[][3] = {{-1, 300, 290}, {15, 0, 0}, {0, 0, 0}, {0, 1, 0}, {14, 0, 0}};
    for (const auto& in : inputs) {
      if (in[0] < 0) VyxSetWandPosition(in[1], in[2], kVyxPointerController);
      else VyxAddToInputQueue(in[0], in[1], in[2]);
      VyxUpdate(33);
      for (const std::string& d : Draws()) frames.push_back(d);
      frames.push_back("|");
    }
    return frames;
  };
  const std::vector<std::string> first = run();
  EXPECT_GT(first.size(), 20u);
  EXPECT_EQ(run(), first);
}

}  // namespace

namespace {

// Frame 0 attaches the exported ball at script depth 1 and keeps it in "held"; frame 1
// removes it and jumps back to frame 1 (number 1, frame 0) to stop there.
constexpr const char* kAttach = R"(
shape s
  rect 0 0 4 4
endshape
sprite ball
  frame
  place 1 s
  frame
  place 2 s
endsprite
export "Ball" ball
frame
place 1 s name "still"
actions
  push "held", 1, "b1", "Ball", 3, "_root"
  getvariable
  push "attachMovie"
  callmethod
  setvariable
  push "depth", 0, "held"
  getvariable
  push "getDepth"
  callmethod
  setvariable
end
frame
actions
  push 0, "held"
  getvariable
  push "removeMovieClip"
  callmethod
  pop
  push 1, 1, "_root"
  getvariable
  push "gotoAndStop"
  callmethod
  pop
  push "frame", "_root"
  getvariable
  push "_currentframe"
  getmember
  setvariable
end
)";

TEST(VyxMovieClip, AttachAndRemoveMidFrameAndAJumpBackLeaveNoZombie) {
  RecordingHost host;
  ASSERT_TRUE(RecordingHost::Serve("attach", kAttach));
  VyxLoadAnimation("attach", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  VyxCIH* root = VyxFindLevel(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Host::Var("depth"), "1");
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{1, VyxDisplayList::kScriptDepthBase + 1}));
  VyxCIH* ball = root->data->children->Find(VyxDisplayList::kScriptDepthBase + 1);
  ASSERT_NE(ball, nullptr);
  ball->AddRef();
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("frame"), "1");
  EXPECT_EQ(root->data->currentFrame, 0);
  // The jump back queued frame 0's actions, which attached a new ball; the removed
  // one is dead and off every list.
  EXPECT_FALSE(ball->IsAlive());
  EXPECT_EQ(ball->parent, nullptr);
  EXPECT_EQ(ChildDepths(root), (std::vector<int32_t>{1, VyxDisplayList::kScriptDepthBase + 1}));
  VyxCIH* again = root->data->children->Find(VyxDisplayList::kScriptDepthBase + 1);
  EXPECT_NE(again, ball);
  ball->Release();
  // Stopped on frame 0: further frames change nothing, and a collection frees the
  // removed clip once nothing holds it.
  for (int i = 0; i < 3; ++i) VyxUpdate(33);
  VyxPartialGarbageCollection();
  VyxUpdate(33);
  EXPECT_EQ(root->data->currentFrame, 0);
  EXPECT_EQ(root->data->children->Find(VyxDisplayList::kScriptDepthBase + 1), again);
  const std::vector<std::string> draws = Draws();
  ASSERT_GE(draws.size(), 2u);  // the still shape, then the ball's own
  EXPECT_EQ(draws[0], "attach:1 0");
}


// One object listens to Key and Mouse: its handlers note the key code (or the pointer's
// press) they were called for; once "heard" reaches 2 it removes itself from Key.
constexpr const char* kListeners = R"(
frame
actions
  push "ear", 0
  initobject
  setvariable
  push "ear"
  getvariable
  push "onKeyDown"
  function - ()
    push "down", 0, "Key"
    getvariable
    push "getCode"
    callmethod
    setvariable
    push "heard", "heard"
    getvariable
    increment
    setvariable
    push "heard"
    getvariable
    push 2
    equals2
    not
    branchiftrue kept
    push "ear"
    getvariable
    push 1, "Key"
    getvariable
    push "removeListener"
    callmethod
    pop
kept:
  endfunction
  setmember
  push "ear"
  getvariable
  push "onKeyUp"
  function - ()
    push "up", 0, "Key"
    getvariable
    push "getCode"
    callmethod
    setvariable
  endfunction
  setmember
  push "ear"
  getvariable
  push "onMouseDown"
  function - ()
    push "mouse", "pressed"
    setvariable
  endfunction
  setmember
  push "heard", 0
  setvariable
  push "ear"
  getvariable
  push 1, "Key"
  getvariable
  push "addListener"
  callmethod
  pop
  push "ear"
  getvariable
  push 1, "Mouse"
  getvariable
  push "addListener"
  callmethod
  pop
  stop
end
)";

TEST(VyxInputListeners, KeyListenersHearPadPressesAndMouseListenersThePointersSelect) {
  RecordingHost host;
  ASSERT_TRUE(RecordingHost::Serve("listeners", kListeners));
  VyxLoadAnimation("listeners", "_level0");
  VyxUpdate(0);
  VyxUpdate(33);
  const int32_t pad = 2;
  VyxAddToInputQueue(302, kVyxStatePressed, pad);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("down"), "302");
  EXPECT_EQ(Host::Var("up"), "");
  EXPECT_EQ(Host::Var("mouse"), "");
  VyxAddToInputQueue(302, kVyxStateReleased, pad);
  VyxAddToInputQueue(kVyxInputSelect, kVyxStatePressed, kVyxPointerController);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("up"), "302");
  EXPECT_EQ(Host::Var("mouse"), "pressed");
  EXPECT_EQ(Host::Var("heard"), "1");  // the pointer's select is no key
  // The second key press removes the listener from Key inside its own handler; the
  // third reaches nobody.
  VyxAddToInputQueue(305, kVyxStatePressed, pad);
  VyxAddToInputQueue(305, kVyxStateReleased, pad);
  VyxAddToInputQueue(306, kVyxStatePressed, pad);
  VyxUpdate(33);
  EXPECT_EQ(Host::Var("heard"), "2");
  EXPECT_EQ(Host::Var("down"), "305");
  EXPECT_EQ(Host::Var("up"), "302");
}

}  // namespace
