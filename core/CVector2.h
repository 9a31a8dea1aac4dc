#pragma once
// A 2D point or direction: screen pixels, pointer positions, map coordinates.

class CVector2 {
 public:
  float x, y;

  // Leaves the components uninitialised, like the other plain math types.
  CVector2() = default;
  constexpr CVector2(float xValue, float yValue) : x(xValue), y(yValue) {}

  void Set(float xValue, float yValue) {
    x = xValue;
    y = yValue;
  }

  // this = b + t (a - b): b at t = 0, a at t = 1. Note the order: the first operand
  // is where t = 1 lands (callers pass the later point first).
  void Lerp(const CVector2& a, const CVector2& b, float t) {
    const float lx = b.x + t * (a.x - b.x);
    const float ly = b.y + t * (a.y - b.y);
    x = lx;
    y = ly;
  }

  float Dot(const CVector2& v) const { return x * v.x + y * v.y; }

  CVector2 operator+(const CVector2& v) const { return {x + v.x, y + v.y}; }
  CVector2 operator-(const CVector2& v) const { return {x - v.x, y - v.y}; }
  CVector2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const CVector2& v) const = default;
};
