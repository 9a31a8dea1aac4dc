// The host's input sources: the keyboard and mouse through window events, a game
// controller through the window system's controllers, the motions they make, and the
// key map file.

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/wpad/GameControllerSource.h"
#include "platform/wpad/KeyBindings.h"
#include "platform/wpad/KeyboardMouseSource.h"
#include "platform/wpad/Motions.h"

namespace {

using namespace kestrel::wpad;

SDL_Event Key(SDL_Keycode key, bool down, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event MouseButton(uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  return event;
}

SDL_Event MouseAt(int32_t x, int32_t y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

TEST(WpadKeyboard, KeysPressButtonsAndDeflectTheStickFully) {
  KeyboardMouseSource source(DefaultKeyBindings());
  RemoteSample idle = source.Sample(0, 0);
  EXPECT_TRUE(idle.connected);
  EXPECT_EQ(idle.extension, Extension::Nunchuk);
  EXPECT_EQ(idle.buttons, 0);
  source.HandleEvent(Key(SDLK_w, true), 640, 480);
  source.HandleEvent(Key(SDLK_d, true), 640, 480);
  source.HandleEvent(Key(SDLK_SPACE, true), 640, 480);
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, true), 640, 480);
  RemoteSample s = source.Sample(0, 1);
  EXPECT_EQ(s.stickX, kWpadStickRange);
  EXPECT_EQ(s.stickY, kWpadStickRange);
  EXPECT_EQ(s.buttons, WPAD_BUTTON_C | WPAD_BUTTON_B);
  source.HandleEvent(Key(SDLK_s, true), 640, 480);  // up and down cancel out
  source.HandleEvent(Key(SDLK_SPACE, false), 640, 480);
  source.HandleEvent(MouseButton(SDL_BUTTON_LEFT, false), 640, 480);
  s = source.Sample(0, 2);
  EXPECT_EQ(s.stickY, 0);
  EXPECT_EQ(s.buttons, 0);
}

TEST(WpadKeyboard, TheMouseAimsThePointerAndLeavingTheWindowLosesIt) {
  KeyboardMouseSource source(DefaultKeyBindings());
  source.HandleEvent(MouseAt(320, 224), 640, 448);  // a 640 x 448 picture
  EXPECT_EQ(source.Sample(0, 0).pointer, (PointerAim{true, 320, 240}));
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
  for (int64_t step = 0; step <= length; ++step) {
    const RemoteSample first = source.Sample(0, 10 + step);
    EXPECT_EQ(first.remote, MotionAcceleration(Motion::Swing, step)) << step;
    EXPECT_EQ(source.Sample(0, 10 + step).remote, first.remote) << "a second read of the frame";
    EXPECT_EQ(first.nunchuk, Acceleration{});
  }
  EXPECT_EQ(source.Sample(0, 100).remote, Acceleration{});
  source.HandleEvent(Key(SDLK_x, true), 640, 480);  // the quick turn moves the Nunchuk
  EXPECT_EQ(source.Sample(0, 200).nunchuk, MotionAcceleration(Motion::Turn, 0));
  EXPECT_EQ(source.Sample(0, 201).nunchuk, MotionAcceleration(Motion::Turn, 1));
}

TEST(WpadMotions, EachTraceStartsFromRestAndReturnsToIt) {
  for (Motion motion : {Motion::Swing, Motion::Turn, Motion::StanceUp, Motion::StanceDown}) {
    EXPECT_EQ(MotionAcceleration(motion, -1), Acceleration{});
    EXPECT_EQ(MotionAcceleration(motion, MotionLength(motion)), Acceleration{});
    int32_t peak = 0;
    for (int64_t step = 0; step < MotionLength(motion); ++step) {
      const Acceleration a = MotionAcceleration(motion, step);
      peak = std::max(peak, a.x * a.x + a.y * a.y + a.z * a.z);
    }
    EXPECT_GT(peak, 4 * kWpadCountsPerG * kWpadCountsPerG) << "beyond 2 g";
  }
}

TEST(WpadKeyBindings, TheBuiltInMapReadsBackFromItsOwnText) {
  const std::string text = FormatKeyBindings(DefaultKeyBindings());
  EXPECT_NE(text.find("W = stick-up\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Mouse Left = B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Left Ctrl = Z\n"), std::string::npos) << text;
  KeyBindings parsed;
  std::string error;
  ASSERT_TRUE(ParseKeyBindings(text, "keys.txt", &parsed, &error)) << error;
  EXPECT_EQ(parsed, DefaultKeyBindings());
}

TEST(WpadKeyBindings, AFileReplacesTheMapAndBadLinesNameFileAndLine) {
  KeyBindings parsed;
  std::string error;
  ASSERT_TRUE(ParseKeyBindings("# mine\n\nUp = stick-up\r\nMouse Right = B  # fire\nReturn = home\n", "k", &parsed,
                               &error))
      << error;
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].key, SDLK_UP);
  EXPECT_EQ(parsed[1].key, MouseButtonKey(SDL_BUTTON_RIGHT));
  EXPECT_EQ(parsed[1].control.button, WPAD_BUTTON_B);
  EXPECT_EQ(parsed[2].control.button, WPAD_BUTTON_HOME);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"W stick-up\n", "keys.txt:1: a binding is KEY = CONTROL"},
      {"\nNoSuchKey = A\n", "keys.txt:2: no key is named \"NoSuchKey\""},
      {" = A\n", "keys.txt:1: no key is named \"\""},
      {"W = jump\n", "keys.txt:1: no control is named \"jump\""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseKeyBindings(c.text, "keys.txt", &parsed, &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
  EXPECT_FALSE(LoadKeyBindings("/no/such/keys.txt", &parsed, &error));
  EXPECT_EQ(error.rfind("/no/such/keys.txt: ", 0), 0u) << error;
}

TEST(WpadGameController, TheLayoutMapsSticksTriggersAndButtons) {
  PadState pad;
  RemoteSample s = PadToRemote(pad);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.pointer, (PointerAim{true, 320, 240}));
  EXPECT_EQ(s.stickX, 0);
  pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = 32767;
  pad.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32768;  // pushed up
  pad.axes[SDL_CONTROLLER_AXIS_RIGHTX] = -32768;
  pad.axes[SDL_CONTROLLER_AXIS_RIGHTY] = 32767;
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 32767;
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 5000;  // not far enough
  pad.buttons = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_GUIDE);
  s = PadToRemote(pad);
  EXPECT_EQ(s.stickX, kWpadStickRange);
  EXPECT_EQ(s.stickY, kWpadStickRange);
  EXPECT_EQ(s.pointer, (PointerAim{true, 0, 479}));
  EXPECT_EQ(s.buttons, WPAD_BUTTON_B | WPAD_BUTTON_C | WPAD_BUTTON_HOME);
  pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 32767;
  EXPECT_EQ(PadToRemote(pad).buttons & WPAD_BUTTON_A, WPAD_BUTTON_A);
}

// A controller of the window system (a virtual one), attached, moved and detached: the
// channel's remote connects, follows it and is unplugged.
TEST(WpadGameController, AnAttachedControllerWorksItsChannelUntilDetached) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  GameControllerSource source(1);
  const auto pump = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) source.HandleEvent(event);
    source.Pumped();
  };
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  pump();
  EXPECT_FALSE(source.Sample(0, 0).connected) << "channels before the first stay free";
  EXPECT_TRUE(source.Sample(1, 0).connected);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickUpdate();
  pump();
  RemoteSample s = source.Sample(1, 5);
  EXPECT_EQ(s.stickX, -kWpadStickRange);
  EXPECT_EQ(s.remote, MotionAcceleration(Motion::Swing, 0)) << "the right stick's click swings";
  EXPECT_EQ(source.Sample(1, 6).remote, MotionAcceleration(Motion::Swing, 1));
  source.SetMotor(1, true);
  pump();  // a virtual controller has no rumble: the request is simply not felt
  source.SetMotor(1, false);
  pump();
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
  pump();
  EXPECT_FALSE(source.Sample(1, 7).connected);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
