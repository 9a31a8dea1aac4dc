#pragma once
// Mouse look: the captured mouse's motion turns and pitches the view by its own
// amount, and the view holds when the mouse stops. The game turns the view from
// where the remote points (the further off the centre, the faster it turns, through
// its own curves and filters); this keeps, for each axis, the heading the mouse has
// asked for and each frame hands the game the pointer that steers the view's heading
// there, reading where the view stands through the reader the game installs.
//
// A count of motion asks for kLookRadiansPerCount times the sensitivity, scaled by
// the view's field of view over its unzoomed one, so aiming down a sight keeps the
// feel of the mouse. When the view is moved by the game itself (aiming in, a seat,
// a respawn: faster than turning goes) the asked heading moves with it, and when the
// view cannot turn (at a limit, locked) what is still asked of it is dropped; it is
// never more than kLookMostAhead from where the view stands.
//
// Main thread (the samples' thread).

#include <cstdint>
#include <numbers>
#include <optional>

#include "platform/wpad/RemoteSample.h"

namespace kestrel::wpad {

// Where a channel's view stands: heading and pitch in radians (heading positive to
// the left, pitch positive up), and its field of view over the unzoomed one (1 when
// not aiming).
struct LookView {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float fieldOfViewShare = 1.0f;
};
// False when the channel has no view the mouse may turn (no player, a menu).
using LookViewReader = bool (*)(int32_t channel, LookView* view);
void SetLookViewReader(LookViewReader reader);

inline constexpr float kLookRadiansPerCount = std::numbers::pi_v<float> / 1800.0f;  // 0.1 degree
inline constexpr float kLookMostAhead = std::numbers::pi_v<float>;

class MouseLook {
 public:
  // Motion since the last frame, in counts (right and down positive).
  void Move(float dx, float dy);
  // The pointer for the frame: once a frame, the same for every later sample of it.
  // None while the channel has no view to turn (the motion is then dropped, and the
  // caller's pointer serves menus).
  std::optional<PointerAim> Aim(int32_t channel, int64_t frame, float sensitivity);
  // Forgets the asked heading (the mouse released, a new level).
  void Reset();

 private:
  struct Axis {
    float asked = 0.0f;  // the heading asked for, relative to where the view stands
    float last = 0.0f;   // where the view stood at the last frame
    float offset = 0.0f; // the pointer's offset handed at the last frame
    bool seen = false;
  };
  // Follows the view's move over the `retraces` since the last frame and returns the
  // pointer offset, in pixels of the axis's half-screen `reach`, that steers it to the
  // asked heading.
  static float Steer(Axis& axis, float standing, float counts, float perCount, float reach, bool wraps,
                     uint32_t retraces);

  Axis m_yaw, m_pitch;
  float m_countsX = 0.0f, m_countsY = 0.0f;  // motion since the last frame took its pointer
  bool m_framed = false;
  int64_t m_frame = 0;
  uint32_t m_retrace = 0;  // the retrace count at the last frame
  std::optional<PointerAim> m_aim;
};

}  // namespace kestrel::wpad
