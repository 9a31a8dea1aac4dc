#pragma once
// Controllers of a driven entity (the player, a vehicle): once a frame the entity hands
// itself to each of its controllers before its own update (PreUpdate, with the frame
// time in frames of 1/59.94 s) and after it (PostUpdate). Main thread.

#include "core/CVector2.h"

class IControlled;

class IControlContext {
 public:
  // The response curve the look and turn speeds are shaped with: a degree-4 curve
  // through five control points.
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
    // The curve's point at parameter t (not solved for x = t; callers pass 0..1) by
    // de Casteljau's construction over the five points; a point below y = 0 is raised
    // to 0. Points never given are (0, 0).
    CVector2 StepCurve(float t) const;
    float GetHeight(float t) const { return StepCurve(t).y; }

   private:
    CVector2 m_points[kMaxPoints] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int m_count = 0;
  };

  virtual ~IControlContext() = default;
  virtual void PreUpdate(IControlled* controlled, float frames) = 0;
  virtual void PostUpdate(IControlled* controlled) = 0;
  virtual int GetControllerID() const { return -1; }
  virtual void SetControllerID(int) {}
};
