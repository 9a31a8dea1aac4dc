// The gesture library's adaptive filter and the rectangle's ray exit.

#include <cmath>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

// The first value after a clear is stored unfiltered. Later ones are blended as x * gain + y * (1
// - gain), y being the previous output. The gain moves towards its target by at most m_gainRate
// per sample and is clamped there, so it can't overshoot.
void IIRAdaptiveFilter::Push(float x) {
  if (m_values.Count() == 0) {
    m_values.Push(x);
    return;
  }
  const float y = m_values[0];
  const float step = std::max(std::fabs(x - y), std::fabs(x - m_lastInput));
  m_lastInput = x;
  m_targetGain = step < m_stepThreshold ? m_slowGain : m_fastGain;
  if (m_gain < m_targetGain) {
    m_gain = std::min(m_gain + m_gainRate, m_targetGain);
  } else if (m_gain > m_targetGain) {
    m_gain = std::max(m_gain - m_gainRate, m_targetGain);
  }
  m_values.Push(x * m_gain + y * (1.0f - m_gain));
}

namespace Math {

Rect SensorExtent() { return Rect(0.0f, 0.0f, 1024.0f, 768.0f); }

// Intersects the ray with each edge line and keeps the nearest hit lying on the rectangle. An axis
// along which the ray barely moves is skipped, which avoids dividing by almost zero. From (512,
// 384) with direction (1, 0) in SensorExtent, the right edge gives t = 512 and the point (1024,
// 384). `out` is untouched when nothing is hit.
bool Rect::Collision(const Coordinate2& origin, const Coordinate2& direction, Coordinate2& out) const {
  bool found = false;
  float nearest = 0.0f;
  const auto consider = [&](const Coordinate2& point) {
    const float distance = (point - origin).MagnitudeSquared();
    if (!found || distance < nearest) {
      found = true;
      nearest = distance;
      out = point;
    }
  };
  if (std::fabs(direction.x) > 0.00001f) {
    for (const float edge : {left, right}) {
      const float t = (edge - origin.x) / direction.x;
      if (t < 0.0f) continue;  // behind the origin
      const float y = origin.y + direction.y * t;
      if (y >= top && y <= bottom) consider(Coordinate2{edge, y});
    }
  }
  if (std::fabs(direction.y) > 0.00001f) {
    for (const float edge : {top, bottom}) {
      const float t = (edge - origin.y) / direction.y;
      if (t < 0.0f) continue;
      const float x = origin.x + direction.x * t;
      if (x >= left && x <= right) consider(Coordinate2{x, edge});
    }
  }
  return found;
}

}  // namespace Math
}  // namespace ZQ::Kalto
