#include "platform/wpad/KeyboardMouseSource.h"

#include <SDL.h>

#include <algorithm>

namespace kestrel::wpad {

void KeyboardMouseSource::Press(int32_t key, bool down) {
  if (!down) {
    m_held.erase(key);
    return;
  }
  if (!m_held.insert(key).second) return;  // already down (key repeat)
  for (const KeyBinding& binding : m_bindings) {
    if (binding.key == key && binding.control.motion) m_pendingMotion = binding.control.motion;
  }
}

void KeyboardMouseSource::HandleEvent(const SDL_Event& event, uint32_t width, uint32_t height) {
  std::lock_guard<std::mutex> guard(m_lock);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Press(static_cast<int32_t>(event.key.keysym.sym), event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      Press(MouseButtonKey(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEMOTION: {
      const int64_t x = int64_t{event.motion.x} * kAimWidth / std::max<uint32_t>(width, 1);
      const int64_t y = int64_t{event.motion.y} * kAimHeight / std::max<uint32_t>(height, 1);
      const bool inside = x >= 0 && x < kAimWidth && y >= 0 && y < kAimHeight;
      m_aim = PointerAim{inside, static_cast<int16_t>(inside ? x : 0), static_cast<int16_t>(inside ? y : 0)};
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) m_aim = PointerAim{false, 0, 0};
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_held.clear();
      break;
    default:
      break;
  }
}

RemoteSample KeyboardMouseSource::Sample(int32_t, int64_t frame) {
  RemoteSample sample = IdleRemote();
  int32_t stickX = 0, stickY = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    sample.pointer = m_aim;
    for (const KeyBinding& binding : m_bindings) {
      if (m_held.count(binding.key) == 0) continue;
      sample.buttons = static_cast<uint16_t>(sample.buttons | binding.control.button);
      if (!binding.control.stick) continue;
      switch (*binding.control.stick) {
        case StickDirection::Up: stickY += kWpadStickRange; break;
        case StickDirection::Down: stickY -= kWpadStickRange; break;
        case StickDirection::Left: stickX -= kWpadStickRange; break;
        case StickDirection::Right: stickX += kWpadStickRange; break;
      }
    }
    if (m_pendingMotion) {
      m_motion = m_pendingMotion;
      m_motionStart = frame;
      m_pendingMotion.reset();
    }
  }
  sample.stickX = static_cast<int8_t>(std::clamp(stickX, -kWpadStickRange, kWpadStickRange));
  sample.stickY = static_cast<int8_t>(std::clamp(stickY, -kWpadStickRange, kWpadStickRange));
  if (m_motion) {
    // Every sample of a frame sees the same step; the motion ends after its last.
    const int64_t step = frame - m_motionStart;
    (MotionMovesRemote(*m_motion) ? sample.remote : sample.nunchuk) = MotionAcceleration(*m_motion, step);
    if (step >= MotionLength(*m_motion)) m_motion.reset();
  }
  return sample;
}

}  // namespace kestrel::wpad
