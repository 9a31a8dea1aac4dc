#pragma once
// A remote with a Nunchuk worked by the keyboard and mouse of the window: the key map
// (KeyBindings.h) presses buttons, deflects the stick fully and starts motions; the
// mouse aims the pointer. A key or mouse button held that works neither a button nor
// the stick (one the map leaves unbound, or gives only a motion, the mouse's release
// or none) is the sample's other key: it ends a wait for any input and does nothing in
// play.
//
// The mouse is captured while the window has the focus (the window system's relative
// mode: the cursor is hidden and held in the window) until the key map's
// release-mouse key lets it go or the window loses the focus; a click in the window
// captures it again (that click presses nothing). Captured, in look mode the motion
// turns the view (MouseLook.h); in pointer mode each motion moves the pointer by the
// mouse's counts times the sensitivity, held inside the screen, so the pointer stays
// where it was left. Released, the pointer follows the cursor over the picture and
// points away from the screen when the cursor leaves the window.
//
// A key pressed and released again between two samples is still held in the samples
// of the frame after it (taken while the frame number stays and fewer than two
// retraces have passed), so a tap shorter than a frame reaches the game and the
// recorder.
//
// Threads: HandleEvent and TakeCaptureChange run on the window's thread, Sample on
// the main thread; the keys, the aim and the capture are guarded by the source's
// mutex.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/KeyBindings.h"
#include "platform/wpad/MouseLook.h"

union SDL_Event;

namespace kestrel::wpad {

class KeyboardMouseSource : public InputSource {
 public:
  explicit KeyboardMouseSource(KeyBindings bindings, float mouseSensitivity = kDefaultMouseSensitivity,
                               host::MouseMode mode = host::MouseMode::Pointer)
      : m_bindings(std::move(bindings)), m_sensitivity(mouseSensitivity), m_mode(mode) {}

  // A window event; mouse positions are in pixels of a picture width x height.
  void HandleEvent(const SDL_Event& event, uint32_t width, uint32_t height);
  // The remote: always connected, with a Nunchuk. A motion started by a key plays one
  // step a frame from the frame of the first sample after its key went down.
  RemoteSample Sample(int32_t channel, int64_t frame) override;

  bool MouseCaptured();
  // Whether the capture changed since the last call, and to what (the window's
  // thread applies it to the window system).
  std::optional<bool> TakeCaptureChange();

 private:
  void Press(int32_t key, bool down);
  void Capture(bool captured);
  void MoveCaptured(int32_t dx, int32_t dy);
  // Drops the taps already reported once the samples have moved on.
  void ExpireTaps(int64_t frame, uint32_t retrace);

  const KeyBindings m_bindings;
  const float m_sensitivity;
  const host::MouseMode m_mode;
  std::mutex m_lock;
  // A tap: a key that went down and up again before a sample saw it.
  struct Tap {
    bool reported = false;  // a sample has held it, at this frame and retrace:
    int64_t frame = 0;
    uint32_t retrace = 0;
  };
  std::set<int32_t> m_held;            // keys and mouse buttons down
  std::set<int32_t> m_unsampled;       // went down since the last sample
  std::map<int32_t, Tap> m_taps;
  std::optional<Motion> m_pendingMotion;  // asked for since the last sample
  PointerAim m_aim;
  MouseLook m_look;                    // look mode, while captured
  float m_aimX = kAimWidth / 2.0f;     // the captured pointer, in screen pixels
  float m_aimY = kAimHeight / 2.0f;
  bool m_captured = false;
  bool m_releasedByKey = false;        // stays released when the focus comes back
  std::optional<bool> m_captureChange;
  // Main thread only.
  std::optional<Motion> m_motion;
  int64_t m_motionStart = 0;
};

}  // namespace kestrel::wpad
