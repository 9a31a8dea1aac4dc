#pragma once
// The pieces of a locomotion path on the ground plane (x, y of the world): the
// abstract piece, and the cubic Bézier piece that rounds a leg's corners, walked by arc
// length through an 11-sample table. Distances are world units along the piece;
// headings follow anim/LocomotionHeadings.h.

#include "core/CVector2.h"
#include "core/ClassAllocation.h"

class PathPrimitive {
  CORE_CLASS_ALLOCATION(0)

 public:
  PathPrimitive() = default;
  PathPrimitive(const PathPrimitive&) = delete;
  PathPrimitive& operator=(const PathPrimitive&) = delete;
  virtual ~PathPrimitive() = default;
  // The current length of the piece.
  virtual float GetLength() const = 0;
  // The length before any smoothing.
  virtual float GetLengthOriginal() const { return GetLength(); }
  virtual void GetPositionFromDistance(float distance, CVector2& out) const = 0;
  virtual float GetOrientationFromDistance(float distance) const = 0;
};

// A cubic Bézier curve on four control points.
class BezierCurve {
 public:
  BezierCurve(const CVector2& p0, const CVector2& p1, const CVector2& p2, const CVector2& p3)
      : m_points{p0, p1, p2, p3} {}
  // The point at parameter t, clamped into [0, 1], by repeated linear interpolation.
  CVector2 GetPoint(float t) const;
  const CVector2& GetControlPoint(int i) const { return m_points[i]; }

 private:
  CVector2 m_points[4];
};

class BezierPathPrimitive : public PathPrimitive {
 public:
  static constexpr int kSamples = 11;

  // One sample of the arc-length table: the arc length up to it as a share of the
  // whole, and the curve parameter there.
  struct ParamSample {
    float length;
    float param;
  };

  explicit BezierPathPrimitive(const BezierCurve& curve);
  float GetLength() const override { return m_length; }
  void GetPositionFromDistance(float distance, CVector2& out) const override;
  float GetOrientationFromDistance(float distance) const override;
  // The point at a share s of the arc length (clamped into [0, 1]).
  CVector2 GetPoint(float share) const;
  const BezierCurve& GetCurve() const { return m_curve; }
  const ParamSample& GetSample(int i) const { return m_table[i]; }

 private:
  void CreateParamLookUpTable();

  BezierCurve m_curve;
  float m_length = 0.0f;
  float m_inverseLength = 0.0f;
  ParamSample m_table[kSamples] = {};
};
