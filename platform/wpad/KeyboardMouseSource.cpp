/*
 * Turns window events into the state of one simulated remote and hands that state out on demand.
 * HandleEvent holds m_lock while it updates the keys, taps, pointer and pending motion through
 * Press, Capture and MoveCaptured, which take no lock themselves. Sample takes the same mutex,
 * folds that state through the key bindings into a RemoteSample, then plays any running motion
 * outside the lock, because only Sample touches those fields. Capture changes wait in
 * m_captureChange until TakeCaptureChange collects them.
 */
#include "platform/wpad/KeyboardMouseSource.h"

#include <SDL.h>

#include <algorithm>

#include "platform/vi/VI.h"

namespace kestrel::wpad {
namespace {

// A tap is held by the samples of one frame: those taken while the frame number
// stays and fewer than this many retraces have passed (a frame of play is two).
constexpr uint32_t kTapRetraces = 2;

}  // namespace

void KeyboardMouseSource::Press(int32_t key, bool down) {
  if (!down) {
    // A release becomes a tap only if no sample ran since the press. Releasing a key that is not
    // held does nothing, which covers the end of the click that captured the mouse.
    if (m_held.erase(key) != 0 && m_unsampled.erase(key) != 0) m_taps[key] = Tap{};
    return;
  }
  if (!m_held.insert(key).second) return;  // already down (key repeat)
  m_unsampled.insert(key);
  // The loop does not stop at the first match, so one key may have several bindings. Of several
  // motions asked for before a sample, the last one wins.
  for (const KeyBinding& binding : m_bindings) {
    if (binding.key != key) continue;
    if (binding.control.motion) m_pendingMotion = binding.control.motion;
    if (binding.control.releasesMouse) {
      m_releasedByKey = true;
      Capture(false);
    }
  }
}

void KeyboardMouseSource::Capture(bool captured) {
  if (captured == m_captured) return;
  m_captured = captured;
  // Holds only the newest state: a capture and a release between two takes are seen as just the
  // release.
  m_captureChange = captured;
  m_look.Reset();
  if (captured) {
    // The pointer carries on from the cursor's last place over the picture, or starts at the
    // centre if it was off it.
    m_aimX = m_aim.onScreen ? m_aim.x : kAimWidth / 2.0f;
    m_aimY = m_aim.onScreen ? m_aim.y : kAimHeight / 2.0f;
    m_aim = PointerAim{true, static_cast<int16_t>(m_aimX), static_cast<int16_t>(m_aimY)};
  }
}

void KeyboardMouseSource::MoveCaptured(int32_t dx, int32_t dy) {
  // The float position keeps fractions that the aim cuts off: at sensitivity 0.4, three single
  // counts from 320 give 320, 320, then 321.
  m_aimX = std::clamp(m_aimX + static_cast<float>(dx) * m_sensitivity, 0.0f, kAimWidth - 1.0f);
  m_aimY = std::clamp(m_aimY + static_cast<float>(dy) * m_sensitivity, 0.0f, kAimHeight - 1.0f);
  m_aim = PointerAim{true, static_cast<int16_t>(m_aimX), static_cast<int16_t>(m_aimY)};
}

void KeyboardMouseSource::HandleEvent(const SDL_Event& event, uint32_t width, uint32_t height) {
  std::lock_guard<std::mutex> guard(m_lock);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Press(static_cast<int32_t>(event.key.keysym.sym), event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The click that captures the mouse is not a press.
      if (!m_captured) {
        m_releasedByKey = false;
        Capture(true);
        break;
      }
      Press(MouseButtonKey(event.button.button), true);
      break;
    case SDL_MOUSEBUTTONUP:
      Press(MouseButtonKey(event.button.button), false);
      break;
    case SDL_MOUSEMOTION: {
      if (m_captured) {
        // Look mode moves the pointer too, for the screens that have no view to turn.
        if (m_mode == host::MouseMode::Look) {
          m_look.Move(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
        }
        MoveCaptured(event.motion.xrel, event.motion.yrel);
        break;
      }
      // Scales window pixels to the 640 x 480 screen: x 640 in a 1280-wide picture gives 320. A
      // zero size counts as 1 to avoid dividing by zero.
      const int64_t x = int64_t{event.motion.x} * kAimWidth / std::max<uint32_t>(width, 1);
      const int64_t y = int64_t{event.motion.y} * kAimHeight / std::max<uint32_t>(height, 1);
      const bool inside = x >= 0 && x < kAimWidth && y >= 0 && y < kAimHeight;
      m_aim = PointerAim{inside, static_cast<int16_t>(inside ? x : 0), static_cast<int16_t>(inside ? y : 0)};
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE && !m_captured) m_aim = PointerAim{false, 0, 0};
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !m_releasedByKey) Capture(true);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // A key let go while another window has the focus may send no release here, so it would
        // otherwise stay held.
        m_held.clear();
        m_unsampled.clear();
        Capture(false);
      }
      break;
    default:
      break;
  }
}

bool KeyboardMouseSource::MouseCaptured() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_captured;
}

std::optional<bool> KeyboardMouseSource::TakeCaptureChange() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::optional<bool> change = m_captureChange;
  m_captureChange.reset();
  return change;
}

void KeyboardMouseSource::ExpireTaps(int64_t frame, uint32_t retrace) {
  for (auto tap = m_taps.begin(); tap != m_taps.end();) {
    Tap& t = tap->second;
    if (!t.reported) {
      t = Tap{true, frame, retrace};
    } else if (t.frame != frame || retrace - t.retrace >= kTapRetraces) {
      tap = m_taps.erase(tap);
      continue;
    }
    ++tap;
  }
}

RemoteSample KeyboardMouseSource::Sample(int32_t channel, int64_t frame) {
  RemoteSample sample = IdleRemote();
  int32_t stickX = 0, stickY = 0;
  const uint32_t retrace = VIGetRetraceCount();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    ExpireTaps(frame, retrace);
    // Keys still down are seen by this sample, so their later release must not add a tap.
    m_unsampled.clear();
    sample.pointer = m_aim;
    if (m_captured && m_mode == host::MouseMode::Look) {
      sample.pointer = m_look.Aim(channel, frame, m_sensitivity).value_or(m_aim);
    }
    const auto worksRemote = [this](int32_t key) {
      return std::any_of(m_bindings.begin(), m_bindings.end(), [key](const KeyBinding& binding) {
        return binding.key == key && (binding.control.button != 0 || binding.control.stick);
      });
    };
    for (const int32_t key : m_held) sample.otherKey = sample.otherKey || !worksRemote(key);
    for (const auto& [key, tap] : m_taps) sample.otherKey = sample.otherKey || !worksRemote(key);
    for (const KeyBinding& binding : m_bindings) {
      if (m_held.count(binding.key) == 0 && m_taps.count(binding.key) == 0) continue;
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
  // Opposite directions cancel, and two keys bound to the same direction add up to twice the
  // range, hence the clamp.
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
