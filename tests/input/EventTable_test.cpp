// Port event tables: filled through the key map every frame, press edges, analog keys,
// signed axes, the global HOME event, the input hook and the resets.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/EventTable.h"
#include "input/IHookInput.h"
#include "input/Keymap.h"
#include "input/SInputState.h"
#include "player/control/CVehicleController.h"
#include "tests/input/InputFixture.h"

namespace {

using kestrel::test::InputTest;

TEST(KeymapPairValue, FollowsTheEventsType) {
  SInputState state;
  state.buttons = kButtonA | kButtonC;
  state.analog[kAnalogStickX] = 255;
  state.analog[22] = 100;
  state.analog[23] = 200;
  state.analog[24] = 10;
  struct Case {
    uint8_t type;
    uint16_t key;
    int32_t value;
  };
  // Key 22 holds 100: doubled it gives 200, and signed (100 - 128) x 2 = -56. Key 23's 200 doubles
  // to 400 and stops at 255; key 24's (10 - 128) x 2 = -236 stops at -127. A key outside the
  // analog bytes reads 0 instead of reaching past them. A signed digital event with its button
  // down gives -127, which is 1 - 128.
  const Case cases[] = {
      {0, kButtonA | kButtonB, 1},                                   // any bit
      {kEventAllBits, kButtonA | kButtonB, 0},                       // every bit
      {kEventAllBits, kButtonA | kButtonC, 1},
      {kEventAnalog, kAnalogStickX, 255},
      {kEventAnalog | kEventSigned, kAnalogStickX, 127},             // 255 - 128
      {kEventAnalog, 22, 200},                                       // keys of 21 and more double
      {kEventAnalog, 23, 255},                                       // and clamp
      {kEventAnalog | kEventSigned, 24, -127},                       // (10 - 128) x 2 clamped
      {kEventAnalog | kEventSigned, 22, -56},
      {kEventAnalog, 0x400, 0},                                      // a mask bound to an analog event
      {kEventAnalog, 27, 0},                                         // just past the bytes
      {kEventSigned, kButtonA, -127},                                // a digital signed event
  };
  for (const Case& c : cases) {
    EVENT_ENTRY entry{c.type, 0, 0, 0};
    EXPECT_EQ(KeymapPairValue(entry, c.key, state), c.value) << int(c.type) << " " << c.key;
  }
}

// The edge lives in the entry: its held field remembers the last call, so the same entry has to be
// passed every frame and each event needs its own. A call with the button up clears it, and the
// next press reports again.
TEST(KeymapPairValue, APressEdgeReportsOnlyTheFrameOfThePress) {
  SInputState state;
  state.buttons = kButtonB;
  state.analog[kAnalogB] = 255;
  EVENT_ENTRY digital{kEventPressEdge, 0, 0, 0};
  EXPECT_EQ(KeymapPairValue(digital, kButtonB, state), 1);
  EXPECT_EQ(KeymapPairValue(digital, kButtonB, state), 0);
  EVENT_ENTRY analog{kEventPressEdge | kEventAnalog, 0, 0, 0};
  EXPECT_EQ(KeymapPairValue(analog, kAnalogB, state), 255);  // an unsigned analog edge keeps its value
  EXPECT_EQ(KeymapPairValue(analog, kAnalogB, state), 0);
  state.buttons = 0;
  EXPECT_EQ(KeymapPairValue(digital, kButtonB, state), 0);
  EXPECT_EQ(digital.held, 0);
  state.buttons = kButtonB;
  EXPECT_EQ(KeymapPairValue(digital, kButtonB, state), 1);
}

// The types are written as raw numbers, so a change of the template or of the type constants shows
// here. Event 15 has no type bits and reads 1 for as long as its button is held; the frame tests
// below rely on that.
TEST(EventTable, TheTemplateGivesEachEventItsType) {
  EXPECT_EQ(masterEventTable[0].type, 0x12);
  EXPECT_EQ(masterEventTable[4].type, 0x05);
  EXPECT_EQ(masterEventTable[4].flags, 0x02);
  EXPECT_EQ(masterEventTable[15].type, 0x00);
  EXPECT_EQ(masterEventTable[41].type, 0x02);
  EXPECT_EQ(masterEventTable[49].type, 0x0d);
  EXPECT_EQ(masterEventTable[113].type, 0x0d);
  EXPECT_EQ(masterEventTable[122].type, 0x02);
  EXPECT_EQ(masterEventTable[123].type, 0x00);
  EXPECT_EQ(masterEventTable[124].type, 0x00);
}

TEST_F(InputTest, EventsAreClearedEveryFrameAndPressEdgesReportOnce) {
  Connect({0});
  ASSERT_TRUE(g_inputMgr.IsReady(0));
  // The single-player map: event 73 is B with a press edge, event 15 B without.
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  EXPECT_EQ(Value(0, 73), 1);
  EXPECT_EQ(Value(0, 15), 1);
  EXPECT_EQ(g_inputMgr.GetFirstActiveChannel(), 0);
  Frames(1);
  EXPECT_EQ(Value(0, 73), 0) << "the press is over";
  EXPECT_EQ(g_inputMgr.GetHeldValue(0, 73), 1) << "the press is over, the hold is not";
  EXPECT_EQ(Value(0, 15), 1) << "held";
  EXPECT_EQ(g_inputMgr.GetHeldValue(0, 15), 1) << "held";
  // One frame with the button up is needed: it clears the held state, without which the next press
  // would not count as an edge.
  source.remotes[0].buttons = 0;
  Frames(1);
  EXPECT_EQ(Value(0, 15), 0);
  EXPECT_EQ(g_inputMgr.GetHeldValue(0, 73), 0) << "let go";
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  EXPECT_EQ(Value(0, 73), 1) << "a new press";
}

// A split-screen player's own map reads the pedals from his pad on every port, as the
// single-player map does, and nothing else drives them.
TEST_F(InputTest, EveryMatchKeymapReadsThePedals) {
  static SCoreGameSettings match;  // a multiplayer game: each port reads its own map
  match.mpGameFlags = SCoreGameSettings::kMultiplayer;
  // The settings are global, so the earlier ones are put back at the end; otherwise later tests
  // would run as a multiplayer game.
  SCoreGameSettings* const saved = g_GameSettings.GetCoreSettings();
  g_GameSettings.AttachCoreSettings(&match);
  for (uint8_t port = 0; port < 4; ++port) g_inputMgr.SetKeymap(port, GetConfiguredKeymap(port));
  Connect({0, 1, 2, 3});
  struct Case {
    const char* what;
    uint16_t buttons;
    int8_t stickX;
    bool forward, back;  // the pedal events read something
  };
  const Case cases[] = {
      {"pad up", WPAD_BUTTON_UP, 0, true, false},
      {"pad down", WPAD_BUTTON_DOWN, 0, false, true},
      {"the stick pushed right", 0, 100, false, false},
  };
  for (const Case& c : cases) {
    for (kestrel::wpad::RemoteSample& remote : source.remotes) {
      remote.buttons = c.buttons;
      remote.stickX = c.stickX;
    }
    Frames(1);
    for (uint8_t port = 0; port < 4; ++port) {
      EXPECT_EQ(Value(port, CVehicleController::kEventForward) != 0, c.forward) << c.what << ", port " << int(port);
      EXPECT_EQ(Value(port, CVehicleController::kEventBack) != 0, c.back) << c.what << ", port " << int(port);
    }
  }
  // The fixture's Restore calls SetKeymap for port 0 only, so the maps set on the other ports are
  // taken off here.
  for (uint8_t port = 0; port < 4; ++port) g_inputMgr.SetKeymap(port, nullptr);
  g_GameSettings.AttachCoreSettings(saved);
}

TEST_F(InputTest, HeldButtonsAreIgnoredAfterTheResetThatSaysSo) {
  Connect({0});
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  EXPECT_EQ(Value(0, 73), 1);
  // This reset makes held equal to current, so a button already down does not count as a new
  // press.
  g_inputMgr.ResetToIgnoreCurrentlyHeldButtons();
  EVENT_ENTRY* table = g_inputMgr.GetDeviceManager().GetEventTable(0);
  EXPECT_EQ(table[73].held, table[73].current);
  // The full reset clears the values and the held state at once, with no frame in between, so the
  // B still down becomes a press again in the next frame.
  g_inputMgr.Reset();
  EXPECT_EQ(Value(0, 15), 0);
  EXPECT_EQ(table[73].held, 0);
  Frames(1);
  EXPECT_EQ(Value(0, 73), 1) << "after a full reset the held button reads as a press again";
  // Here only the values go. The held state stays 1, so event 73 would not report B again while it
  // is down.
  g_inputMgr.ResetCurrentInputsOnly();
  EXPECT_EQ(Value(0, 15), 0);
  EXPECT_EQ(table[73].held, 1);
}

TEST_F(InputTest, SignedAxesAreLeftToTheGestureCodeButEvents113To116) {
  Connect({0});
  // Both events are bound to the same stick byte, so the difference comes from the events alone. A
  // stick at 58 gives byte 255 and 255 - 128 = 127; -58 gives byte 1 and so -127. Update leaves
  // event 4 at 0 for the gesture code.
  KEYMAP map[] = {{4, kAnalogStickX}, {113, kAnalogStickX}, {kKeymapEnd, 0}};
  g_inputMgr.SetKeymap(0, map);
  source.remotes[0].stickX = 58;
  Frames(1);
  EXPECT_EQ(Value(0, 4), 0);
  EXPECT_EQ(Value(0, 113), 127);
  source.remotes[0].stickX = -58;
  Frames(1);
  EXPECT_EQ(Value(0, 113), -127);
}

TEST_F(InputTest, HomeOnAnyRemoteReadsOnEveryPort) {
  Connect({0, 1});
  ASSERT_EQ(g_inputMgr.GetDeviceManager().GetNumDevices(), 2);
  source.remotes[1].buttons = WPAD_BUTTON_HOME;
  Frames(1);
  // Two remotes are connected, yet all four ports read HOME, as the event comes from a flag common
  // to the remotes and not from a port's own buttons.
  for (uint8_t port = 0; port < 4; ++port) EXPECT_EQ(Value(port, CInputManager::kEventHome), 1) << int(port);
  EXPECT_FALSE(g_inputMgr.GetInputAnyDevice()) << "HOME is not input";
  source.remotes[1].buttons = 0;
  Frames(1);
  EXPECT_EQ(Value(0, CInputManager::kEventHome), 0);
}

TEST_F(InputTest, AnyInputIsAButtonOtherThanHomeOrAKeyThatWorksNoPartOfTheRemote) {
  Connect({0});
  Frames(1);
  EXPECT_FALSE(g_inputMgr.GetInputAnyDevice());
  std::vector<int32_t> idle;
  for (uint16_t event = 0; event < kNumEvents; ++event) idle.push_back(Value(0, event));
  // An unbound key of the host: input for a wait, and no event of play moves.
  source.remotes[0].otherKey = true;
  Frames(1);
  EXPECT_TRUE(g_inputMgr.GetInputAnyDevice());
  for (uint16_t event = 0; event < kNumEvents; ++event) EXPECT_EQ(Value(0, event), idle[event]) << event;
  source.remotes[0].otherKey = false;
  Frames(1);
  EXPECT_FALSE(g_inputMgr.GetInputAnyDevice());
  source.remotes[0].buttons = WPAD_BUTTON_2;
  Frames(1);
  EXPECT_TRUE(g_inputMgr.GetInputAnyDevice());
  source.remotes[0].buttons = 0;
  source.remotes[0].stickY = 30;  // the stick's events are the gesture code's to write
  Frames(1);
  EXPECT_FALSE(g_inputMgr.GetInputAnyDevice());
}

// Gives an odd result even for 0, so a read of 1 shows that the hook ran where there was nothing
// to read, and 3 that it was given 1. It notes the port and event it was asked about.
class DoublingHook : public IHookInput {
 public:
  int32_t Execute(int32_t value, uint8_t port, uint16_t event, uint32_t, uint8_t) override {
    lastPort = port;
    lastEvent = event;
    return value * 2 + 1;
  }
  uint8_t lastPort = 0;
  uint16_t lastEvent = 0;
};

TEST_F(InputTest, AnInstalledHookDecidesTheValue) {
  Connect({0});
  source.remotes[0].buttons = WPAD_BUTTON_B;
  Frames(1);
  DoublingHook hook;
  g_inputMgr.SetHook(&hook);
  // No frame has run since the hook was set: it acts when a value is read, not when the tables are
  // filled.
  EXPECT_EQ(Value(0, 15), 3);
  EXPECT_EQ(hook.lastEvent, 15);
  EXPECT_EQ(Value(2, 15), 1) << "a port without a table gives the hook 0";
  EXPECT_EQ(hook.lastPort, 2);
  // The hook is a local object, so it is taken off before the test ends.
  g_inputMgr.SetHook(nullptr);
  EXPECT_EQ(Value(0, 15), 1);
}

TEST_F(InputTest, APortWithoutARemoteReadsZeroAndIsNotReady) {
  // Connect is not called, and one frame is fewer than the eight probes a connection takes, so no
  // port has a device.
  Frames(1);
  for (uint8_t port = 0; port < 4; ++port) {
    EXPECT_FALSE(g_inputMgr.IsReady(static_cast<int8_t>(port)));
    EXPECT_EQ(Value(port, 15), 0);
  }
  EXPECT_FALSE(g_inputMgr.IsReady(-1));
  EXPECT_EQ(Value(0, 200), 0) << "past the table";
}

}  // namespace
