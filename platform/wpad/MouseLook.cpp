#include "platform/wpad/MouseLook.h"

#include <algorithm>
#include <cmath>

#include "platform/vi/VI.h"

namespace kestrel::wpad {
namespace {

LookViewReader g_reader = nullptr;

constexpr float kPi = std::numbers::pi_v<float>;
// The steering: the pointer's offset, as a share of the half-screen, for a heading
// still to turn of e radians is kSteerShare * sqrt(e), at most kSteerMost. The game
// turns slowly a little off the centre and fast near the edge, and takes a few frames
// to reach a held offset's speed; the root keeps a small remainder from stalling and
// a large one from overshooting.
constexpr float kSteerShare = 1.29f;
constexpr float kSteerMost = 0.9f;
// Closer than this the view is where it was asked to be.
constexpr float kSteerDone = 0.0005f;
// A view that moves faster than this a retrace (8 degrees; the game turns at most
// about 3) was moved by the game, not turned.
constexpr float kMostTurnPerRetrace = kPi / 22.5f;

// The turn from `from` to `to` the short way round (headings wrap at whole turns).
float Turned(float from, float to, bool wraps) {
  float turned = to - from;
  if (!wraps) return turned;
  turned = std::remainder(turned, 2.0f * kPi);
  return turned;
}

}  // namespace

void SetLookViewReader(LookViewReader reader) { g_reader = reader; }

void MouseLook::Move(float dx, float dy) {
  m_countsX += dx;
  m_countsY += dy;
}

void MouseLook::Reset() {
  m_yaw = Axis{};
  m_pitch = Axis{};
  m_countsX = m_countsY = 0.0f;
  m_framed = false;
  m_aim.reset();
}

float MouseLook::Steer(Axis& axis, float standing, float counts, float perCount, float reach, bool wraps,
                       uint32_t retraces) {
  if (axis.seen) {
    const float moved = Turned(axis.last, standing, wraps);
    if (moved == 0.0f && axis.offset != 0.0f) {
      axis.asked = 0.0f;  // steered and not turned: the view cannot go that way
    } else if (std::fabs(moved) <= kMostTurnPerRetrace * static_cast<float>(std::max<uint32_t>(retraces, 1))) {
      axis.asked -= moved;
    }
  }
  axis.seen = true;
  axis.last = standing;
  // Motion right and down turns the view right and down: heading and pitch fall.
  axis.asked = std::clamp(axis.asked - counts * perCount, -kLookMostAhead, kLookMostAhead);
  const float left = std::fabs(axis.asked);
  const float share = left < kSteerDone ? 0.0f : std::min(kSteerMost, kSteerShare * std::sqrt(left));
  // The game turns right and down for a pointer right of and below the centre.
  axis.offset = (axis.asked < 0.0f ? share : -share) * reach;
  return axis.offset;
}

std::optional<PointerAim> MouseLook::Aim(int32_t channel, int64_t frame, float sensitivity) {
  if (m_framed && frame == m_frame) return m_aim;
  m_framed = true;
  m_frame = frame;
  LookView view;
  if (g_reader == nullptr || !g_reader(channel, &view)) {
    m_yaw = Axis{};
    m_pitch = Axis{};
    m_countsX = m_countsY = 0.0f;
    m_aim.reset();
    return m_aim;
  }
  // At a sight's narrower field of view a count turns the view by as much of what it
  // shows as unzoomed.
  const float perCount = kLookRadiansPerCount * sensitivity * std::clamp(view.fieldOfViewShare, 0.01f, 4.0f);
  const float halfWidth = kAimWidth / 2.0f, halfHeight = kAimHeight / 2.0f;
  const uint32_t retrace = VIGetRetraceCount();
  const uint32_t retraces = retrace - m_retrace;
  m_retrace = retrace;
  const float x = Steer(m_yaw, view.yaw, m_countsX, perCount, halfWidth, true, retraces);
  const float y = Steer(m_pitch, view.pitch, m_countsY, perCount, halfHeight, false, retraces);
  m_countsX = m_countsY = 0.0f;
  m_aim = PointerAim{true, static_cast<int16_t>(std::lround(halfWidth + x)),
                     static_cast<int16_t>(std::lround(halfHeight + y))};
  return m_aim;
}

}  // namespace kestrel::wpad
