// The controllers as the movies' input: the UI button word of a device state (the
// d-pad or the stick past half its travel for the directions), the pointer on the
// 854-pixel stage, and the input types a word's changes queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/SInputState.h"
#include "tests/vui/VyxTestHost.h"
#include "ui/frontend/CVyxPadInput.h"
#include "vui/Vyx.h"

namespace {

// Each row sets a whole device state and compares the whole word, so a bit that should have stayed
// clear fails the row just as a missing one does.
TEST(VyxPadInput, ButtonWordsOfTheRemoteTheNunchukAndTheStick) {
  // A missing device state reads as nothing held.
  EXPECT_EQ(CVyxPadInput::ButtonWord(nullptr), 0u);
  // The last two rows pin the stick's threshold on both axes. From the centre at 128, bytes 192
  // and 64 are 64 away and give a direction, while 191 and 65 are 63 away and give none.
  struct Case {
    const char* name;
    // Device bits (kButton...) go in and the movies' own bits (CVyxPadInput::k...) are expected
    // back; the two sets are not interchangeable.
    uint16_t buttons;
    uint8_t stickX, stickY;
    uint32_t word;
  } cases[] = {
      {"centred stick, nothing held", 0, 128, 128, 0},
      {"A, B, plus and minus", kButtonA | kButtonB | kButtonPlus | kButtonMinus, 128, 128,
       CVyxPadInput::kA | CVyxPadInput::kB | CVyxPadInput::kPlus | CVyxPadInput::kMinus},
      {"C, Z, 1 and 2", kButtonC | kButtonZ | kButton1 | kButton2, 128, 128,
       CVyxPadInput::kC | CVyxPadInput::kZ | CVyxPadInput::kOne | CVyxPadInput::kTwo},
      {"d-pad up and right", kButtonPadUp | kButtonPadRight, 128, 128, CVyxPadInput::kUp | CVyxPadInput::kRight},
      {"d-pad down and left", kButtonPadDown | kButtonPadLeft, 128, 128, CVyxPadInput::kDown | CVyxPadInput::kLeft},
      // Byte 1 is the stick's left and its top; 255 its right and its bottom.
      {"stick full up and left", 0, 1, 1, CVyxPadInput::kUp | CVyxPadInput::kLeft},
      {"stick full down and right", 0, 255, 255, CVyxPadInput::kDown | CVyxPadInput::kRight},
      {"stick just short of half", 0, 191, 65, 0},
      {"stick just past half", 0, 192, 64, CVyxPadInput::kUp | CVyxPadInput::kRight},
  };
  for (const Case& c : cases) {
    SInputState state;
    state.buttons = c.buttons;
    state.analog[kAnalogStickX] = c.stickX;
    state.analog[kAnalogStickY] = c.stickY;
    EXPECT_EQ(CVyxPadInput::ButtonWord(&state), c.word) << c.name;
  }
}

TEST(VyxPadInput, ThePointerLandsOnTheStageCentredOnTheScreenAndWithinIt) {
  // The pointer comes in on a 1024 by 768 range and is scaled to the screen size. A 640-pixel
  // screen leaves 854 - 640 = 214 stage pixels over, so x starts at 107: a pointer at 512 gives
  // 107 + 512 / 1024 * 640 = 427. The height gets no such margin, so 384 gives 224 on 448 lines.
  // Positions off the range stop at the screen's edges, here 107 and 747, not at the stage's.
  struct Case {
    float px, py;
    int32_t width, height, x, y;
  } cases[] = {
      {0, 0, 640, 448, 107, 0},        {1024, 768, 640, 448, 747, 448}, {512, 384, 640, 448, 427, 224},
      {-50, -10, 640, 448, 107, 0},    {2000, 900, 640, 448, 747, 448}, {0, 0, 854, 480, 0, 0},
      {1024, 768, 854, 480, 854, 480},
  };
  for (const auto& c : cases) {
    SInputState state;
    state.pointer[0] = c.px;
    state.pointer[1] = c.py;
    // No row expects -1, so a coordinate left unwritten shows up.
    int32_t x = -1, y = -1;
    ASSERT_TRUE(CVyxPadInput::StagePointer(&state, c.width, c.height, x, y));
    EXPECT_EQ(x, c.x) << c.px << "," << c.py << " on " << c.width;
    EXPECT_EQ(y, c.y) << c.px << "," << c.py << " on " << c.width;
  }
  // Without a state the call must report failure and leave the caller's coordinates as they were.
  int32_t x = 5, y = 6;
  EXPECT_FALSE(CVyxPadInput::StagePointer(nullptr, 640, 448, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

// The key a script's Key listener hears, noted in "keys" as CODE+ (down) or CODE-.
constexpr const char* kKeyLog = R"(
frame
actions
  push "keys", ""
  setvariable
  push "ear", 0
  initobject
  setvariable
  push "ear"
  getvariable
  push "onKeyDown"
  function - ()
    push "keys", "keys"
    getvariable
    push 0, "Key"
    getvariable
    push "getCode"
    callmethod
    add2
    push "+"
    add2
    setvariable
  endfunction
  setmember
  push "ear"
  getvariable
  push "onKeyUp"
  function - ()
    push "keys", "keys"
    getvariable
    push 0, "Key"
    getvariable
    push "getCode"
    callmethod
    add2
    push "-"
    add2
    setvariable
  endfunction
  setmember
  push "ear"
  getvariable
  push 1, "Key"
  getvariable
  push "addListener"
  callmethod
  pop
  stop
end
)";

TEST(VyxPadInput, AWordsChangesQueueItsPressesAndReleasesInOrderAndPlusOnlyItsPress) {
  vui_test::Host host;
  ASSERT_TRUE(vui_test::Host::Load(kKeyLog));
  // The movie's frame actions have to run before any key is queued, since they empty the log and
  // register the listener.
  VyxUpdate(0);
  VyxUpdate(33);
  const int32_t controller = CVyxPadInput::ControllerOfPort(1);
  EXPECT_EQ(controller, 3);
  EXPECT_EQ(CVyxPadInput::ControllerOfPort(7), 2);
  const uint32_t held = CVyxPadInput::kA | CVyxPadInput::kPlus | CVyxPadInput::kZ;
  // An earlier word of 0 makes each held button a new press.
  CVyxPadInput::QueueChanges(0, held, controller);
  CVyxPadInput::QueueChanges(held, held, controller);  // held on: nothing more
  VyxUpdate(33);
  // The log is read after an update because the changes are only queued until then.
  EXPECT_EQ(vui_test::Host::Var("keys"), "302+301+305+");
  CVyxPadInput::QueueChanges(held, CVyxPadInput::kB, controller);
  VyxUpdate(33);
  // Presses and releases come mixed in one fixed button order: 303, the newly pressed B, lands
  // between the releases of 302 and 305. Plus, 301, was let go as well but adds no 301-.
  EXPECT_EQ(vui_test::Host::Var("keys"), "302+301+305+302-303+305-");
}

}  // namespace
