// The host's input sources: the keyboard and mouse through window events, a game
// controller through the window system's controllers, the motions they make, and the
// key map file.

#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wpad/GameControllerSource.h"
#include "platform/wpad/KeyBindings.h"
#include "platform/wpad/KeyboardMouseSource.h"
#include "platform/wpad/Motions.h"

namespace {

using namespace kestrel::wpad;

// Only the type, the key code and the repeat flag are filled in. The scancode and the state field
// stay zero even for a press, so press and release are told apart by the event type alone.
SDL_Event Key(SDL_Keycode key, bool down, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

// The click's position stays at 0, 0, so these events say which button moved and nothing about
// where the pointer is.
SDL_Event MouseButton(uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  return event;
}

// Gives the absolute position that aims a free mouse. The relative counts stay zero, so a captured
// mouse would see no movement in it; MouseMoved is the counterpart for that.
SDL_Event MouseAt(int32_t x, int32_t y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// SDL keeps the window event's id in a one-byte field, hence the cast.
SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<uint8_t>(id);
  return event;
}

// Gives only the relative counts, which a captured mouse goes by. The absolute position stays 0,
// 0.
SDL_Event MouseMoved(int32_t dx, int32_t dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  return event;
}

TEST(WpadKeyboard, KeysPressButtonsAndDeflectTheStickFully) {
  KeyboardMouseSource source(DefaultKeyBindings());
  // Without the capture, the left click further down would be spent on taking the mouse and B
  // would not appear in the sample.
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 640, 480);  // the mouse is captured
  RemoteSample idle = source.Sample(0, 0);
  EXPECT_TRUE(idle.connected);
  EXPECT_EQ(idle.extension, Extension::Nunchuk);
  EXPECT_EQ(idle.buttons, 0);
  source.HandleEvent(Key(SDLK_w, true), 640, 480);
  source.HandleEvent(Key(SDLK_d, true), 640, 480);
  source.HandleEvent(Key(SDLK_SPACE, true), 640, 480);
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, true), 640, 480);
  // W and D each give the full range on their own axis. The diagonal is not shortened to fit a
  // circle, so both axes read kWpadStickRange at once.
  RemoteSample s = source.Sample(0, 1);
  EXPECT_EQ(s.stickX, kWpadStickRange);
  EXPECT_EQ(s.stickY, kWpadStickRange);
  EXPECT_EQ(s.buttons, WPAD_BUTTON_C | WPAD_BUTTON_B);
  // W is still down here, so S adds the opposite full deflection and the sum is 0. Neither key
  // wins by being pressed last.
  source.HandleEvent(Key(SDLK_s, true), 640, 480);  // up and down cancel out
  source.HandleEvent(Key(SDLK_SPACE, false), 640, 480);
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, false), 640, 480);
  s = source.Sample(0, 2);
  EXPECT_EQ(s.stickY, 0);
  EXPECT_EQ(s.buttons, 0);
}

// A key works its button while held, and a press and release between two samples is
// held by the samples of the next frame, and only by those: a tap shorter than a frame
// still fires, reloads, pauses. A key or mouse button that works neither a button nor
// the stick (unbound, or bound to a motion only) is the sample's other key the same
// way, and presses nothing.
TEST(WpadKeyboard, AKeyWorksItsButtonOrTheOtherKeyHeldAndTheFrameAfterATap) {
  // What one key should show while it works: its button bits, or 0, and whether it counts as the
  // other key. The stick row expects 0 and false, since a stick key is neither.
  struct Case {
    const char* name;
    SDL_Event down, up;
    uint16_t button;
    bool other;
  };
  const Case cases[] = {
      {"R", Key(SDLK_r, true), Key(SDLK_r, false), WPAD_BUTTON_2, false},
      {"Escape", Key(SDLK_ESCAPE, true), Key(SDLK_ESCAPE, false), WPAD_BUTTON_PLUS, false},
      {"Tab", Key(SDLK_TAB, true), Key(SDLK_TAB, false), WPAD_BUTTON_DOWN, false},
      {"Mouse Left", MouseButton(SDL_BUTTON_LEFT, true), MouseButton(SDL_BUTTON_LEFT, false), WPAD_BUTTON_B, false},
      {"W, the stick", Key(SDLK_w, true), Key(SDLK_w, false), 0, false},
      {"F5, unbound", Key(SDLK_F5, true), Key(SDLK_F5, false), 0, true},
      {"X, a quick turn", Key(SDLK_x, true), Key(SDLK_x, false), 0, true},
      {"Mouse X1, unbound", MouseButton(SDL_BUTTON_X1, true), MouseButton(SDL_BUTTON_X1, false), 0, true},
  };
  for (const Case& c : cases) {
    // Each row gets a new source, so no held key, tap or running motion carries over from the row
    // before.
    KeyboardMouseSource source(DefaultKeyBindings());
    // The mouse rows need the capture, because a click on a free mouse only takes the mouse. The
    // keyboard rows work either way.
    source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 640, 480);
    RemoteSample s = source.Sample(0, 1);
    EXPECT_EQ(s.buttons, 0) << c.name;
    EXPECT_FALSE(s.otherKey) << c.name;
    source.HandleEvent(c.down, 640, 480);
    s = source.Sample(0, 2);
    EXPECT_EQ(s.buttons, c.button) << c.name << ": held";
    EXPECT_EQ(s.otherKey, c.other) << c.name << ": held";
    // The press was already seen by frame 2's sample, so the release needs no holding over and
    // frame 3 reads clear.
    source.HandleEvent(c.up, 640, 480);
    s = source.Sample(0, 3);
    EXPECT_EQ(s.buttons, 0) << c.name << ": released";
    EXPECT_FALSE(s.otherKey) << c.name << ": released";
    // Both events arrive before any sample is taken. Looking only at which keys are down now would
    // miss the press, so the source has to remember it until a frame has read it.
    source.HandleEvent(c.down, 640, 480);
    source.HandleEvent(c.up, 640, 480);
    // Both reads use frame 11 and must agree. The tap is therefore used up by the frame number
    // moving on, not by the first read; otherwise a second read in the same frame would lose it.
    for (int read = 0; read < 2; ++read) {  // every read of the frame
      s = source.Sample(0, 11);
      EXPECT_EQ(s.buttons, c.button) << c.name << ": a tap";
      EXPECT_EQ(s.otherKey, c.other) << c.name << ": a tap";
    }
    s = source.Sample(0, 12);
    EXPECT_EQ(s.buttons, 0) << c.name << ": released the frame after";
    EXPECT_FALSE(s.otherKey) << c.name << ": released the frame after";
  }
  // A key held across a sample is not a tap: its release shows at once.
  KeyboardMouseSource source(DefaultKeyBindings());
  // No focus event comes first here: keyboard keys work while the mouse is free.
  source.HandleEvent(Key(SDLK_r, true), 640, 480);
  EXPECT_EQ(source.Sample(0, 1).buttons, WPAD_BUTTON_2);
  // The sample after the release has the same frame number, 1, as the one that saw the press. A
  // held key's release shows even within one frame, unlike a tap, which lasts for its whole frame.
  source.HandleEvent(Key(SDLK_r, false), 640, 480);
  EXPECT_EQ(source.Sample(0, 1).buttons, 0);
}

// Captured, the mouse moves the pointer by its counts times the sensitivity and the
// pointer stays inside the screen; the release key and the focus's loss let it go.
TEST(WpadKeyboard, TheCapturedMouseMovesThePointerWithinTheScreen) {
  KeyboardMouseSource source(DefaultKeyBindings(), 0.5f);
  EXPECT_FALSE(source.MouseCaptured());
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 640, 480);
  EXPECT_TRUE(source.MouseCaptured());
  // Taking the change also clears it, so the caller acts on each capture or release once. The
  // second call returns nothing although the mouse is still captured.
  EXPECT_EQ(source.TakeCaptureChange(), std::optional<bool>(true));
  EXPECT_EQ(source.TakeCaptureChange(), std::nullopt);
  // The pointer starts at the centre, 320, 240. At sensitivity 0.5 the counts 40, -20 become 20,
  // -10, which gives 340, 230.
  source.HandleEvent(MouseMoved(40, -20), 640, 480);
  EXPECT_EQ(source.Sample(0, 0).pointer, (PointerAim{true, 340, 230}));
  source.HandleEvent(MouseMoved(100000, 100000), 640, 480);
  EXPECT_EQ(source.Sample(0, 1).pointer, (PointerAim{true, 639, 479})) << "held at the screen's corner";
  // The limited position is what is kept, not the overshoot. From 639, 479 the move of -150, -150
  // gives 489, 329 straight away; a stored excess would first have to be worked off.
  source.HandleEvent(MouseMoved(-300, -300), 640, 480);
  EXPECT_EQ(source.Sample(0, 2).pointer, (PointerAim{true, 489, 329})) << "and back at once";
  // While captured, the window's leave event is ignored. The same event takes the pointer off the
  // screen when the mouse is free.
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_LEAVE), 640, 480);
  EXPECT_TRUE(source.Sample(0, 3).pointer.onScreen) << "a captured cursor never leaves";

  // Right Ctrl is the built-in map's release key. The release is reported through
  // TakeCaptureChange just as a capture is.
  source.HandleEvent(Key(SDLK_RCTRL, true), 640, 480);
  EXPECT_FALSE(source.MouseCaptured());
  EXPECT_EQ(source.TakeCaptureChange(), std::optional<bool>(false));
  // Gaining focus captured the mouse at the start of this test, but not after a release by key:
  // the source remembers that the user let go, and switching windows does not undo it.
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 640, 480);
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 640, 480);
  EXPECT_FALSE(source.MouseCaptured()) << "let go by its key, it stays free";
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, true), 640, 480);
  EXPECT_TRUE(source.MouseCaptured()) << "a click takes it back";
  // The button is still physically down in this sample, yet B is absent: the whole press belongs
  // to the capture.
  EXPECT_EQ(source.Sample(0, 4).buttons, 0) << "the click that captures fires nothing";
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, false), 640, 480);
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 640, 480);
  EXPECT_FALSE(source.MouseCaptured());
}

TEST(WpadKeyboard, TheMouseAimsThePointerAndLeavingTheWindowLosesIt) {
  KeyboardMouseSource source(DefaultKeyBindings());
  // No focus event was sent, so the mouse is free and its window position is scaled to the 640 x
  // 480 pointer range. Height 224 of 448 becomes 224 * 480 / 448 = 240.
  source.HandleEvent(MouseAt(320, 224), 640, 448);  // a 640 x 448 picture
  EXPECT_EQ(source.Sample(0, 0).pointer, (PointerAim{true, 320, 240}));
  // The last row, 447, scales to 447 * 480 / 448 = 478.9 and is cut to 478, so in a picture of
  // this height the bottom row does not reach 479.
  source.HandleEvent(MouseAt(639, 447), 640, 448);
  EXPECT_EQ(source.Sample(0, 0).pointer, (PointerAim{true, 639, 478}));
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  source.HandleEvent(leave, 640, 448);
  EXPECT_FALSE(source.Sample(0, 0).pointer.onScreen);
}

TEST(WpadKeyboard, AMotionKeyPlaysItsTraceOneStepAFrame) {
  KeyboardMouseSource source(DefaultKeyBindings());
  source.HandleEvent(Key(SDLK_v, true), 640, 480);
  source.HandleEvent(Key(SDLK_v, true, true), 640, 480);  // a repeat starts nothing
  const int32_t length = MotionLength(Motion::Swing);
  // The trace starts at the first sample after the key, so frame 10 is step 0 whatever the frame
  // number is. The loop includes step == length, the first step past the end, where the motion is
  // at rest again.
  for (int64_t step = 0; step <= length; ++step) {
    const RemoteSample first = source.Sample(0, 10 + step);
    EXPECT_EQ(first.remote, MotionAcceleration(Motion::Swing, step)) << step;
    // Steps follow the frame number, so reading a frame twice neither advances the trace nor
    // changes the result.
    EXPECT_EQ(source.Sample(0, 10 + step).remote, first.remote) << "a second read of the frame";
    EXPECT_EQ(first.nunchuk, Acceleration{});
  }
  EXPECT_EQ(source.Sample(0, 100).remote, Acceleration{});
  source.HandleEvent(Key(SDLK_x, true), 640, 480);  // the quick turn moves the Nunchuk
  // The turn also counts from its own first sample: frame 200 is step 0 and frame 201 is step 1,
  // with no trace of the swing's earlier frames.
  EXPECT_EQ(source.Sample(0, 200).nunchuk, MotionAcceleration(Motion::Turn, 0));
  EXPECT_EQ(source.Sample(0, 201).nunchuk, MotionAcceleration(Motion::Turn, 1));
}

// Steps outside a trace, -1 before it and its length after it, must give zero acceleration.
// Callers can then ask for a step without checking the range first.
TEST(WpadMotions, EachTraceStartsFromRestAndReturnsToIt) {
  for (Motion motion : {Motion::Swing, Motion::Turn, Motion::StanceUp, Motion::StanceDown, Motion::Throw}) {
    EXPECT_EQ(MotionAcceleration(motion, -1), Acceleration{});
    EXPECT_EQ(MotionAcceleration(motion, MotionLength(motion)), Acceleration{});
    // Holds the largest squared magnitude. Comparing it with 4 times the square of one g tests for
    // more than 2 g without a square root.
    int32_t peak = 0;
    for (int64_t step = 0; step < MotionLength(motion); ++step) {
      const Acceleration a = MotionAcceleration(motion, step);
      peak = std::max(peak, a.x * a.x + a.y * a.y + a.z * a.z);
    }
    EXPECT_GT(peak, 4 * kWpadCountsPerG * kWpadCountsPerG) << "beyond 2 g";
  }
}

// Writing the map out and parsing it must give equal bindings, so a new control or key needs a
// name that both FormatKeyBindings and ParseKeyBindings know.
TEST(WpadKeyBindings, TheBuiltInMapReadsBackFromItsOwnText) {
  const std::string text = FormatKeyBindings(DefaultKeyBindings());
  EXPECT_NE(text.find("W = stick-up\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Mouse Left = B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Left Ctrl = Z\n"), std::string::npos) << text;
  KeyMapFile parsed;
  std::string error;
  ASSERT_TRUE(ParseKeyBindings(text, "keys.txt", &parsed, &error)) << error;
  EXPECT_EQ(parsed.bindings, DefaultKeyBindings());
  // This file names every built-in key. The count staying the same shows that applying a file
  // replaces a key's binding instead of adding a second one beside it.
  EXPECT_EQ(ApplyKeyMapFile(parsed).bindings.size(), DefaultKeyBindings().size());
}

// A file names the keys it changes; every other key keeps its built-in control.
TEST(WpadKeyBindings, AFileChangesOnlyTheKeysItNames) {
  KeyMapFile file;
  std::string error;
  // The text also covers the syntax: a comment line, a blank line, a Windows line ending, a
  // comment after a binding, and the sensitivity setting among the bindings.
  ASSERT_TRUE(ParseKeyBindings("# mine\n\nUp = stick-up\r\nMouse Right = B  # fire\nR = home\nE = none\n"
                               "mouse-sensitivity = 2.5\n",
                               "k", &file, &error))
      << error;
  const KeyMap map = ApplyKeyMapFile(file);
  EXPECT_FLOAT_EQ(map.mouseSensitivity, 2.5f);
  KeyboardMouseSource source(map.bindings, map.mouseSensitivity);
  struct Case {
    SDL_Event press;
    SDL_Event release;
    uint16_t buttons;
    int8_t stickY;
  };
  const Case cases[] = {
      {Key(SDLK_UP, true), Key(SDLK_UP, false), 0, kWpadStickRange},                  // added
      {Key(SDLK_w, true), Key(SDLK_w, false), 0, kWpadStickRange},                    // kept
      {MouseButton(SDL_BUTTON_RIGHT, true), MouseButton(SDL_BUTTON_RIGHT, false), WPAD_BUTTON_B, 0},  // changed
      {MouseButton(SDL_BUTTON_LEFT, true), MouseButton(SDL_BUTTON_LEFT, false), WPAD_BUTTON_B, 0},    // kept
      {Key(SDLK_r, true), Key(SDLK_r, false), WPAD_BUTTON_HOME, 0},                   // changed, not also 2
      {Key(SDLK_e, true), Key(SDLK_e, false), 0, 0},                                  // none
      {Key(SDLK_ESCAPE, true), Key(SDLK_ESCAPE, false), WPAD_BUTTON_PLUS, 0},         // kept
  };
  // Captures the mouse first, so the first mouse row's click reaches its binding.
  source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 640, 480);
  // Each row uses two frames, one for the press and one for the release. The frame printed on
  // failure is odd: row n fails as 2n - 1, so 5 means the third row, Mouse Right.
  int64_t frame = 0;
  for (const Case& c : cases) {
    source.HandleEvent(c.press, 640, 480);
    const RemoteSample s = source.Sample(0, ++frame);
    EXPECT_EQ(s.buttons, c.buttons) << frame;
    EXPECT_EQ(s.stickY, c.stickY) << frame;
    source.HandleEvent(c.release, 640, 480);
    source.Sample(0, ++frame);
  }
}

TEST(WpadKeyBindings, BadLinesNameFileAndLineAndQuoteShortAndEscaped) {
  KeyMapFile parsed;
  std::string error;
  // The text is a std::string, not a plain pointer, so that a row can hold a NUL byte. That row
  // passes its length, 8, because a plain literal would end at the NUL.
  struct Case {
    std::string text;
    const char* message;
  };
  // Blank lines count towards the line number, as the second row shows. Text quoted from the file
  // has its control bytes written as \x1B and so on, and a long value is cut and marked with dots,
  // so a bad file can neither steer the terminal nor flood it.
  const Case cases[] = {
      {"W stick-up\n", "keys.txt:1: a binding is KEY = CONTROL, not \"W stick-up\""},
      {"\nNoSuchKey = A\n", "keys.txt:2: no key is named \"NoSuchKey\""},
      {" = A\n", "keys.txt:1: a binding is KEY = CONTROL, with neither left empty"},
      {"W =\n", "keys.txt:1: a binding is KEY = CONTROL, with neither left empty"},
      {"W = jump\n", "keys.txt:1: no control is named \"jump\""},
      {std::string("A\0B = B\n", 8), "keys.txt:1: the line holds a NUL byte"},
      {"W = \x1b[2J\x1b[H\n", "keys.txt:1: no control is named \"\\x1B[2J\\x1B[H\""},
      {"W = " + std::string(10000, 'x') + "\n",
       "keys.txt:1: no control is named \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
      {"mouse-sensitivity = 0\n", "keys.txt:1: the mouse sensitivity is a number from 0.05 to 20, not \"0\""},
      {"mouse-sensitivity = fast\n", "keys.txt:1: the mouse sensitivity is a number from 0.05 to 20, not \"fast\""},
  };
  // The same error string is passed to every row and compared whole, so a failing parse must
  // replace the earlier message, not add to it.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseKeyBindings(c.text, "keys.txt", &parsed, &error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
  EXPECT_FALSE(LoadKeyBindings("/no/such/keys.txt", &parsed, &error));
  // Searching backwards from position 0 tests only whether the message starts with the path. The
  // reason after it is left open.
  EXPECT_EQ(error.rfind("/no/such/keys.txt: ", 0), 0u) << error;
}

TEST(WpadGameController, TheLayoutMapsSticksTriggersAndButtons) {
  PadState pad;
  RemoteSample s = PadToRemote(pad);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.pointer, (PointerAim{true, 320, 240}));
  EXPECT_EQ(s.stickX, 0);
  // Both ends of SDL's uneven axis range, 32767 and -32768, have to reach the full stick range
  // exactly.
  pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = 32767;
  // SDL counts up as negative, while the remote's stick counts up as positive, so the sign is
  // turned round.
  pad.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768;  // pushed up
  // The right stick's deflection is a position on the screen, not a speed: centred it gives 320,
  // 240, and fully left and down it gives 0, 479.
  pad.axes[SDL_CONTROLLER_AXIS_RIGHTX] = -32768;
  pad.axes[SDL_CONTROLLER_AXIS_RIGHTY] = 32767;
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 32767;
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 5000;  // not far enough
  // The pad's buttons are a bit mask with one bit per SDL button number. Here A gives C and the
  // guide button gives HOME, while the B expected below comes from the right trigger.
  pad.buttons = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_GUIDE);
  s = PadToRemote(pad);
  EXPECT_EQ(s.stickX, kWpadStickRange);
  EXPECT_EQ(s.stickY, kWpadStickRange);
  EXPECT_EQ(s.pointer, (PointerAim{true, 0, 479}));
  EXPECT_EQ(s.buttons, WPAD_BUTTON_B | WPAD_BUTTON_C | WPAD_BUTTON_HOME);
  EXPECT_FALSE(s.otherKey);
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 32767;
  // Only the A bit is compared, because the right trigger and the two buttons set earlier are
  // still held.
  EXPECT_EQ(PadToRemote(pad).buttons & WPAD_BUTTON_A, WPAD_BUTTON_A);
  // The right stick's click swings; it works no button: the other key.
  pad = PadState{};
  // Starting from a fresh PadState drops the triggers and buttons held above, which would
  // otherwise show in the sample.
  pad.buttons = 1u << SDL_CONTROLLER_BUTTON_RIGHTSTICK;
  s = PadToRemote(pad);
  EXPECT_TRUE(s.otherKey);
  EXPECT_EQ(s.buttons, 0);
}

// A controller of the window system (a virtual one), attached, moved and detached: the
// channel's remote connects, follows it and is unplugged.
TEST(WpadGameController, AnAttachedControllerWorksItsChannelUntilDetached) {
  // Lets joystick events through when no window has the focus, so the result does not depend on
  // what is in front.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  GameControllerSource source(1);
  // One pass of the event loop: every waiting event goes to the source, and Pumped then marks the
  // end of the pass.
  const auto pump = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) source.HandleEvent(event);
    source.Pumped();
  };
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // With as many axes and buttons as SDL's controller layout, the controller constants can serve
  // directly as the virtual joystick's own indices below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  // The virtual axes and buttons are set through an open joystick, so the test keeps its own
  // handle and closes it before detaching the device.
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  pump();
  EXPECT_FALSE(source.Sample(0, 0).connected) << "channels before the first stay free";
  EXPECT_TRUE(source.Sample(1, 0).connected);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  // The virtual values set above become events only in this update, and the source sees them only
  // through the pump that follows.
  SDL_JoystickUpdate();
  pump();
  RemoteSample s = source.Sample(1, 5);
  EXPECT_EQ(s.stickX, -kWpadStickRange);
  EXPECT_EQ(s.remote, MotionAcceleration(Motion::Swing, 0)) << "the right stick's click swings";
  EXPECT_EQ(source.Sample(1, 6).remote, MotionAcceleration(Motion::Swing, 1));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickUpdate();
  pump();
  s = source.Sample(1, 7);
  // The throw starts at its own step 0, although the swing began two frames earlier: a new motion
  // takes over from the earlier one.
  EXPECT_EQ(s.remote, MotionAcceleration(Motion::Throw, 0)) << "the right trigger all the way in throws";
  EXPECT_NE(s.buttons & WPAD_BUTTON_B, 0) << "and fires";
  source.SetMotor(1, true);
  pump();  // a virtual controller has no rumble: the request is simply not felt
  source.SetMotor(1, false);
  pump();
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  pump();
  // Frame 7 was already sampled while connected. Reading it again after the removal shows that the
  // connection is current and not remembered for the frame.
  EXPECT_FALSE(source.Sample(1, 7).connected);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The notices live in a static because RecordNotice is a plain function with nowhere else to keep
// them. They outlast a test, so the test using them clears them at its start and end.
std::vector<std::string>& ToldNotices() {
  static std::vector<std::string> notices;
  return notices;
}
void RecordNotice(const std::string& notice) { ToldNotices().push_back(notice); }

// --controller with no controller plugged in: the first remote is unplugged (the game
// pauses for it), the user is told once, and told again when one is plugged in.
TEST(WpadGameController, WithoutAControllerTheFirstRemoteWaitsAndSaysSo) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  // Cleared before the source exists, so that everything counted below was told by this source.
  ToldNotices().clear();
  GameControllerSource source(0, RecordNotice);
  const auto pump = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) source.HandleEvent(event);
    source.Pumped();
  };
  pump();
  pump();
  EXPECT_FALSE(source.Sample(0, 0).connected);
  // This check must stop the test on failure, since the next line reads the first entry.
  ASSERT_EQ(ToldNotices().size(), 1u) << "told once, not every pass";
  EXPECT_EQ(ToldNotices()[0], "no game controller is plugged in for the first remote: the game waits, paused, until one is");
  EXPECT_EQ(source.Notice(), ToldNotices()[0]);

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  pump();
  EXPECT_TRUE(source.Sample(0, 1).connected) << "the game goes on";
  // Plugging in is a second notice, and the source's own Notice() keeps up with the last one told.
  ASSERT_EQ(ToldNotices().size(), 2u);
  EXPECT_EQ(ToldNotices()[1], "");
  EXPECT_EQ(source.Notice(), "");
  // No joystick handle was opened in this test, so the device can be detached directly.
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  pump();
  EXPECT_FALSE(source.Sample(0, 2).connected);
  // Each change is told once: missing, plugged in, missing again. Losing the controller later
  // counts just as starting without one does.
  EXPECT_EQ(ToldNotices().size(), 3u);
  ToldNotices().clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
