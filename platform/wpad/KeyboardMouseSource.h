#pragma once
// A remote with a Nunchuk worked by the keyboard and mouse of the window: the mouse
// aims the pointer (away from the screen while it is outside the window), the key map
// (KeyBindings.h) presses buttons, deflects the stick fully and starts motions.
//
// Threads: HandleEvent runs on the window's thread, Sample on the main thread; the
// pressed keys and the aim are guarded by the source's mutex.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/KeyBindings.h"

union SDL_Event;

namespace kestrel::wpad {

class KeyboardMouseSource : public InputSource {
 public:
  explicit KeyboardMouseSource(KeyBindings bindings) : m_bindings(std::move(bindings)) {}

  // A window event; mouse positions are in pixels of a picture width x height.
  void HandleEvent(const SDL_Event& event, uint32_t width, uint32_t height);
  // The remote: always connected, with a Nunchuk. A motion started by a key plays one
  // step a frame from the frame of the first sample after its key went down.
  RemoteSample Sample(int32_t channel, int64_t frame) override;

 private:
  void Press(int32_t key, bool down);

  const KeyBindings m_bindings;
  std::mutex m_lock;
  std::set<int32_t> m_held;            // keys and mouse buttons down
  std::optional<Motion> m_pendingMotion;  // asked for since the last sample
  PointerAim m_aim;
  // Main thread only.
  std::optional<Motion> m_motion;
  int64_t m_motionStart = 0;
};

}  // namespace kestrel::wpad
