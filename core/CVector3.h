#pragma once
// A 3D point or direction in the game's Z-up world: x and y span the horizontal
// plane, z is up. Vectors are row vectors: a matrix transforms v as v x M.

class CVector3 {
 public:
  float x, y, z;

  // Leaves the components uninitialised: vectors are plain data, built in bulk.
  CVector3() = default;
  constexpr CVector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

  // Component 0 x, 1 y, 2 z. There is no range test: callers pass only 0, 1 or 2
  // (any other index reaches z).
  float& operator[](int index) { return index == 0 ? x : (index == 1 ? y : z); }
  float operator[](int index) const { return index == 0 ? x : (index == 1 ? y : z); }

  void Set(float xValue, float yValue, float zValue) {
    x = xValue;
    y = yValue;
    z = zValue;
  }

  // this = v x s
  void Scale(const CVector3& v, float s) { Set(v.x * s, v.y * s, v.z * s); }
  // this = a - b
  void Sub(const CVector3& a, const CVector3& b) { Set(a.x - b.x, a.y - b.y, a.z - b.z); }

  float Dot(const CVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  CVector3 Cross(const CVector3& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  float LengthSquared() const { return Dot(*this); }
  float Length() const;

  // Scales to the given length (a negative length reverses the vector). A zero
  // vector stays zero.
  void SetLength(float length);

  float Distance(const CVector3& v) const;
  float DistanceSquared(const CVector3& v) const;
  // The same in the horizontal X-Y plane; z is ignored.
  float DistanceXY(const CVector3& v) const;
  float DistanceSquaredXY(const CVector3& v) const;

  // Right-handed turns by the exact angle in radians (no quantisation): about X
  // +Y goes toward +Z, about Y +Z toward +X, about Z +X toward +Y.
  void RotateAboutX(float angle);
  void RotateAboutY(float angle);
  void RotateAboutZ(float angle);

  CVector3 operator+(const CVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  CVector3 operator-(const CVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  CVector3 operator-() const { return {-x, -y, -z}; }
  CVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  CVector3& operator+=(const CVector3& v) {
    Set(x + v.x, y + v.y, z + v.z);
    return *this;
  }
  CVector3& operator-=(const CVector3& v) {
    Set(x - v.x, y - v.y, z - v.z);
    return *this;
  }
  CVector3& operator*=(float s) {
    Set(x * s, y * s, z * s);
    return *this;
  }
  bool operator==(const CVector3& v) const = default;
};
