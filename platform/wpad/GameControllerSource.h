#pragma once
// Remotes with Nunchuks worked by the window system's game controllers: each
// controller attached takes the first free channel from the source's first one, and
// gives it up (the remote is unplugged) when it is detached.
//
// Layout (a controller with two sticks, two triggers and four face buttons):
// - the left stick is the Nunchuk stick, the right stick aims the pointer (centred:
//   the screen's centre; full deflection: the screen's edge);
// - the right trigger is B (fire), the left trigger A (aim);
// - the south face button is C, the east Z, the west 2, the north the pad's left;
// - the left shoulder is minus, the right shoulder 1; the pad is the pad; start is
//   plus; back and the guide button are HOME; the left stick's click is the pad's up;
// - the right stick's click makes a melee swing, and the right trigger pulled all the
//   way in makes a throw (Motions.h): fire held, a grenade let go during it is thrown.
// The remote's rumble motor drives the controller's rumble.
//
// Threads: HandleEvent and Pumped run on the window's thread (which owns the window
// system), Sample and SetMotor on the main thread; the controllers' state is guarded
// by the source's mutex.

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/KeyBindings.h"

namespace kestrel::wpad {

// A controller's axes (SDL_CONTROLLER_AXIS_*) and buttons (bit 1 << SDL_CONTROLLER_BUTTON_*).
struct PadState {
  int16_t axes[SDL_CONTROLLER_AXIS_MAX] = {};
  uint32_t buttons = 0;
};

// The remote a controller in that state works (without a motion).
RemoteSample PadToRemote(const PadState& pad);

// The controller's inputs that work a control, by name ("right trigger", "pad up"),
// for --help-keys; empty when none does. The right stick is the pointer.
std::string ControllerInputsFor(const Control& control);

class GameControllerSource : public InputSource {
 public:
  // Told, on the window's thread, each time the first channel's controller goes
  // missing or comes back: a sentence for the user, empty once one is plugged in.
  using NoticeHandler = void (*)(const std::string& notice);

  explicit GameControllerSource(int32_t firstChannel, NoticeHandler notice = nullptr)
      : m_firstChannel(firstChannel), m_noticeHandler(notice) {}
  ~GameControllerSource() override;

  void HandleEvent(const SDL_Event& event);
  // Applies the rumble the main thread asked for, and tells the notice handler when
  // the first channel's controller went missing or came back since the last pass.
  void Pumped();
  // What the user is told of the first channel now: that no game controller is
  // plugged in for it, or empty.
  std::string Notice();
  RemoteSample Sample(int32_t channel, int64_t frame) override;
  void SetMotor(int32_t channel, bool on) override;

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;  // null: the channel has none
    SDL_JoystickID id = -1;
    PadState state;
    // The motion last asked for (the swing button went down, or the right trigger
    // went all the way in) since the last sample, and the one playing.
    std::optional<Motion> motionAsked;
    std::optional<Motion> motion;  // main thread's view
    int64_t motionStart = 0;
    bool motorWanted = false;
    bool motorApplied = false;
    uint32_t appliedAt = 0;  // window-system milliseconds of the last rumble request
  };

  Pad* PadOf(SDL_JoystickID id);
  void Attach(int deviceIndex);
  void Detach(SDL_JoystickID id);

  std::string NoticeLocked() const;

  const int32_t m_firstChannel;
  const NoticeHandler m_noticeHandler;
  std::mutex m_lock;
  bool m_noticeGiven = false;  // the notice handler has been told once
  std::string m_notice;        // what it was told last
  Pad m_pads[WPAD_MAX_CONTROLLERS];
};

}  // namespace kestrel::wpad
