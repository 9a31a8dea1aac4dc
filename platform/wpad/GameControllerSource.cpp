/*
 * Turns SDL game controllers into remote samples, one controller to a channel. HandleEvent records
 * buttons, axes and requests for a motion in the channel's Pad; Sample maps that state to a remote
 * and plays the motion frame by frame. Rumble goes the other way: SetMotor notes what is wanted
 * and Pumped passes it to SDL. These entry points take m_lock, while the helpers PadOf, Attach,
 * Detach and NoticeLocked expect it to be held already.
 */
#include "platform/wpad/GameControllerSource.h"

#include <algorithm>

#include "platform/wpad/Motions.h"

namespace kestrel::wpad {
namespace {

constexpr int32_t kAxisFull = 32768;
// Integer division gives 10922, a third of the way in; the trigger must go past it to count as
// pressed.
constexpr int16_t kTriggerPressed = 32767 / 3;
// The right trigger past this is pulled all the way in: a throw.
constexpr int16_t kTriggerThrow = 32767 / 10 * 9;
constexpr uint16_t kRumbleStrength = 0xC000;
// Longer than the renewal interval, so a wanted rumble does not lapse between two renewals, yet it
// dies out within a second if Pumped is no longer called.
constexpr uint32_t kRumbleMilliseconds = 1000;
constexpr uint32_t kRumbleRenewMilliseconds = 500;  // a running motor renews its rumble this often

constexpr uint32_t Bit(SDL_GameControllerButton button) { return 1u << button; }

struct ButtonMapping {
  SDL_GameControllerButton pad;
  uint16_t remote;
  const char* name;  // for --help-keys
};
// Read both ways: PadToRemote goes from pad to remote, ControllerInputsFor from remote to pad. Two
// inputs may share a remote button, as the north button and pad left do. The remote's A and B are
// absent because the triggers give them.
constexpr ButtonMapping kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_C, "south button"},
    {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_Z, "east button"},
    {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_2, "west button"},
    {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_LEFT, "north button"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_BUTTON_MINUS, "left shoulder"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WPAD_BUTTON_1, "right shoulder"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP, "pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN, "pad down"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT, "pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT, "pad right"},
    {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS, "start"},
    {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_HOME, "back"},
    {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME, "guide"},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, WPAD_BUTTON_UP, "left stick click"},
};

// An axis (-32768..32767) scaled to -range..range.
int32_t Scale(int16_t axis, int32_t range) {
  // Dividing by 32767 lets a full push reach the range exactly. With a range of 100, 32767 gives
  // 100, and -32768 gives -3276800 / 32767, which truncates to -100.
  return std::clamp<int32_t>(int32_t{axis} * range / (kAxisFull - 1), -range, range);
}

}  // namespace

RemoteSample PadToRemote(const PadState& pad) {
  RemoteSample sample = IdleRemote();
  uint32_t mapped = 0;
  for (const ButtonMapping& mapping : kButtons) {
    // Gathers the table's pad buttons whether pressed or not, so that the pressed bits outside the
    // mask are the spare buttons.
    mapped |= Bit(mapping.pad);
    if (pad.buttons & Bit(mapping.pad)) sample.buttons = static_cast<uint16_t>(sample.buttons | mapping.remote);
  }
  // The right stick's click (a swing), the paddles and the other spare buttons.
  sample.otherKey = (pad.buttons & ~mapped) != 0;
  if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > kTriggerPressed) sample.buttons |= WPAD_BUTTON_B;
  if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] > kTriggerPressed) sample.buttons |= WPAD_BUTTON_A;
  // The window system's sticks point down for positive y; the Nunchuk's up.
  sample.stickX = static_cast<int8_t>(Scale(pad.axes[SDL_CONTROLLER_AXIS_LEFTX], kWpadStickRange));
  // Negated after scaling, in 32 bits: the negative of -32768 would not fit the int16_t that Scale
  // takes.
  sample.stickY = static_cast<int8_t>(-Scale(pad.axes[SDL_CONTROLLER_AXIS_LEFTY], kWpadStickRange));
  const int32_t x = kAimWidth / 2 + Scale(pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], kAimWidth / 2);
  const int32_t y = kAimHeight / 2 + Scale(pad.axes[SDL_CONTROLLER_AXIS_RIGHTY], kAimHeight / 2);
  // A centred stick aims at the middle of the screen. A full push right gives twice kAimWidth / 2,
  // which for an even width is one past the last pixel, hence the clamp.
  sample.pointer = PointerAim{true, static_cast<int16_t>(std::clamp<int32_t>(x, 0, kAimWidth - 1)),
                              static_cast<int16_t>(std::clamp<int32_t>(y, 0, kAimHeight - 1))};
  return sample;
}

// Lists the inputs that produce a control, separated by commas, or an empty string when there are
// none. For WPAD_BUTTON_LEFT the table's order gives "north button, pad left".
std::string ControllerInputsFor(const Control& control) {
  std::string inputs;
  const auto add = [&inputs](const char* name) { inputs += (inputs.empty() ? "" : ", ") + std::string(name); };
  if (control.stick) {
    add(*control.stick == StickDirection::Up     ? "left stick up"
        : *control.stick == StickDirection::Down ? "left stick down"
        : *control.stick == StickDirection::Left ? "left stick left"
                                                 : "left stick right");
  }
  if (control.button == WPAD_BUTTON_B) add("right trigger");
  if (control.button == WPAD_BUTTON_A) add("left trigger");
  for (const ButtonMapping& mapping : kButtons) {
    if (control.button != 0 && control.button == mapping.remote) add(mapping.name);
  }
  if (control.motion == Motion::Swing) add("right stick click");
  if (control.motion == Motion::Throw) add("right trigger all the way in");
  return inputs;
}

// Takes no lock, so no other thread may still be using the source.
GameControllerSource::~GameControllerSource() {
  for (Pad& pad : m_pads) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad.controller = nullptr;
  }
}

// Empty slots are skipped before comparing, since the id in them belongs to no open controller.
GameControllerSource::Pad* GameControllerSource::PadOf(SDL_JoystickID id) {
  for (Pad& pad : m_pads) {
    if (pad.controller != nullptr && pad.id == id) return &pad;
  }
  return nullptr;
}

// Gives the device the first free channel from m_firstChannel up; with none free it is ignored.
// The check by instance id keeps a device announced twice from taking two channels.
void GameControllerSource::Attach(int deviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (PadOf(id) != nullptr) return;
  for (int32_t channel = m_firstChannel; channel < WPAD_MAX_CONTROLLERS; ++channel) {
    Pad& pad = m_pads[channel];
    if (pad.controller != nullptr) continue;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    pad = Pad{};
    pad.controller = controller;
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    return;
  }
}

// Clearing the whole slot frees the channel for the next controller and drops held buttons, a
// running motion and the motor's state. The other controllers keep their channels.
void GameControllerSource::Detach(SDL_JoystickID id) {
  if (Pad* pad = PadOf(id)) {
    SDL_GameControllerClose(pad->controller);
    *pad = Pad{};
  }
}

void GameControllerSource::HandleEvent(const SDL_Event& event) {
  std::lock_guard<std::mutex> guard(m_lock);
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device SDL passes a device index here; in the other controller events it is
      // an instance id.
      Attach(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Detach(event.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = PadOf(event.caxis.which); pad != nullptr && event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
        // Only crossing the threshold asks for a throw: 29000 then 30000 passes 29484 and does,
        // while a further move to 32000 does not. The old value must therefore be compared before
        // it is overwritten.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT && event.caxis.value > kTriggerThrow &&
            pad->state.axes[event.caxis.axis] <= kTriggerThrow) {
          pad->motionAsked = Motion::Throw;
        }
        pad->state.axes[event.caxis.axis] = event.caxis.value;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The button number becomes a shift of a 32-bit value, which is undefined from 32 up.
      if (Pad* pad = PadOf(event.cbutton.which); pad != nullptr && event.cbutton.button < 32) {
        const uint32_t bit = 1u << event.cbutton.button;
        const bool down = event.cbutton.state == SDL_PRESSED;
        // The request outlives the button's release, so a click that begins and ends between two
        // samples still swings.
        if (down && event.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSTICK && !(pad->state.buttons & bit)) {
          pad->motionAsked = Motion::Swing;
        }
        pad->state.buttons = down ? pad->state.buttons | bit : pad->state.buttons & ~bit;
      }
      break;
    default:
      break;
  }
}

std::string GameControllerSource::NoticeLocked() const {
  if (m_pads[m_firstChannel].controller != nullptr) return {};
  const std::string remote = m_firstChannel == 0 ? "the first remote" : "remote " + std::to_string(m_firstChannel);
  return "no game controller is plugged in for " + remote + ": the game waits, paused, until one is";
}

std::string GameControllerSource::Notice() {
  std::lock_guard<std::mutex> guard(m_lock);
  return NoticeLocked();
}

// Tells the handler the notice on the first call, even an empty one, and afterwards only when its
// text changes.
void GameControllerSource::Pumped() {
  std::unique_lock<std::mutex> guard(m_lock);
  const std::string notice = NoticeLocked();
  const bool tell = m_noticeHandler != nullptr && (notice != m_notice || !m_noticeGiven);
  m_notice = notice;
  m_noticeGiven = true;
  for (Pad& pad : m_pads) {
    if (pad.controller == nullptr) continue;
    const uint32_t now = SDL_GetTicks();
    // Unsigned subtraction survives the wrap of SDL's millisecond counter: from 4294967200 to 500
    // it gives 596, so the rumble is renewed.
    const bool renew = pad.motorApplied && now - pad.appliedAt >= kRumbleRenewMilliseconds;
    if (pad.motorWanted != pad.motorApplied || (pad.motorWanted && renew)) {
      const uint16_t strength = pad.motorWanted ? kRumbleStrength : 0;
      SDL_GameControllerRumble(pad.controller, strength, strength, pad.motorWanted ? kRumbleMilliseconds : 0);
      pad.motorApplied = pad.motorWanted;
      pad.appliedAt = now;
    }
  }
  // Unlocked before the handler runs, so that it can call Notice() or another locking method
  // without deadlock.
  guard.unlock();
  if (tell) m_noticeHandler(notice);
}

RemoteSample GameControllerSource::Sample(int32_t channel, int64_t frame) {
  if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS) return RemoteSample{};
  std::lock_guard<std::mutex> guard(m_lock);
  Pad& pad = m_pads[channel];
  if (pad.controller == nullptr) return RemoteSample{};
  RemoteSample sample = PadToRemote(pad.state);
  // A new request replaces a motion still playing and starts at step 0 on this frame.
  if (pad.motionAsked) {
    pad.motion = pad.motionAsked;
    pad.motionAsked.reset();
    pad.motionStart = frame;
  }
  if (pad.motion) {
    const int64_t step = frame - pad.motionStart;
    sample.remote = MotionAcceleration(*pad.motion, step);
    // Cleared after its acceleration is taken: a motion of length 10 begun at frame 100 still
    // shapes frame 110, and a sample for frame 111 is the plain pad again.
    if (step >= MotionLength(*pad.motion)) pad.motion.reset();
  }
  return sample;
}

// Only records the wish, even for an empty channel, though Attach resets it when a controller
// arrives.
void GameControllerSource::SetMotor(int32_t channel, bool on) {
  if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS) return;
  std::lock_guard<std::mutex> guard(m_lock);
  m_pads[channel].motorWanted = on;
}

}  // namespace kestrel::wpad
