#pragma once
// Controllers of a driven entity. Its response curve: a curve through five control
// points that maps a stick or pointer deflection (0..1) to a response.

#include "core/CVector2.h"

class IControlContext {
 public:
  class CBezierCurve {
   public:
    static constexpr int kMaxPoints = 5;
    // Takes the control points (at most five; the rest are dropped).
    void Initialize(const CVector2* points, int count) {
      m_count = count < 0 ? 0 : count > kMaxPoints ? kMaxPoints : count;
      for (int i = 0; i < m_count; ++i) m_points[i] = points[i];
    }
    int GetPointCount() const { return m_count; }
    const CVector2& GetPoint(int index) const { return m_points[index]; }

   private:
    CVector2 m_points[kMaxPoints] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int m_count = 0;
  };
};
