#pragma once
// A line segment: its start, its end and its direction (end - start); the parameter
// t in [0, 1] runs from start to end.

#include "core/CVector3.h"

class CLine3 {
 public:
  CLine3() = default;
  CLine3(const CVector3& start, const CVector3& end) : m_start(start), m_end(end), m_direction(end - start) {}

  CVector3 m_start{0.0f, 0.0f, 0.0f};
  CVector3 m_end{0.0f, 0.0f, 0.0f};
  CVector3 m_direction{0.0f, 0.0f, 0.0f};
};
