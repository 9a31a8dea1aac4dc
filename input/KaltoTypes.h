#pragma once
// The gesture library's records and containers: one channel's input sample, the output
// record each sample becomes, the growable array and ring buffer over platform memory,
// and the small vector types.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "input/KaltoPlatform.h"

namespace ZQ::Kalto {

inline constexpr int kNumChannels = 17;
inline constexpr int kNumButtons = 13;
inline constexpr int kNumSensors = 8;
inline constexpr int kMaxPoints = 4;

// The devices a test reads: 1 the remote, 2 the Nunchuk.
enum DeviceType : int32_t { kDeviceRemote = 1, kDeviceNunchuk = 2 };

namespace Math {

struct Coordinate2 {
  float x = 0.0f, y = 0.0f;
  Coordinate2 operator+(const Coordinate2& o) const { return {x + o.x, y + o.y}; }
  Coordinate2 operator-(const Coordinate2& o) const { return {x - o.x, y - o.y}; }
  Coordinate2 operator*(float s) const { return {x * s, y * s}; }
  Coordinate2 operator/(float s) const { return {x / s, y / s}; }
  float Dot(const Coordinate2& o) const { return x * o.x + y * o.y; }
  float MagnitudeSquared() const { return Dot(*this); }
  float Magnitude() const { return std::sqrt(MagnitudeSquared()); }
  bool operator==(const Coordinate2&) const = default;
};

struct Coordinate3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  Coordinate3 operator+(const Coordinate3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Coordinate3 operator-(const Coordinate3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Coordinate3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Coordinate3 operator/(float s) const { return {x / s, y / s, z / s}; }
  float Dot(const Coordinate3& o) const { return x * o.x + y * o.y + z * o.z; }
  float MagnitudeSquared() const { return Dot(*this); }
  float Magnitude() const { return std::sqrt(MagnitudeSquared()); }
  // The angle to another vector, radians; a right angle when either is (nearly) zero.
  float AngleBetween(const Coordinate3& o) const {
    const float product = Magnitude() * o.Magnitude();
    if (!(product > 0.0001f)) return std::acos(0.0f);
    return std::acos(std::clamp(Dot(o) / product, -1.0f, 1.0f));
  }
  bool operator==(const Coordinate3&) const = default;
};

struct Line2 {
  Coordinate2 a, b;
  Coordinate2 Centre() const { return (a + b) * 0.5f; }
};

struct Rect {
  float top = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f;
  Rect() = default;
  Rect(float l, float t, float r, float b) : top(t), left(l), bottom(b), right(r) {}
  bool Includes(const Coordinate2& p, float margin) const {
    return left + margin <= p.x && p.x <= right - margin && top + margin <= p.y && p.y <= bottom - margin;
  }
  // Where a ray from the origin along the direction crosses an edge: the accepted
  // crossing nearest the origin (left, right, top, bottom tried in that order, the
  // first kept on equal distances); false when the ray crosses none.
  bool Collision(const Coordinate2& origin, const Coordinate2& direction, Coordinate2& out) const;
};

// The camera's view of the infrared points: (0, 0) to (1024, 768).
Rect SensorExtent();

// Made at start-up.
extern float Pi, HalfPi, QuarterPi, TwoPi;
void InitConstants();

}  // namespace Math

// One sample of one channel.
struct Input {
  bool buttons[kNumButtons] = {};
  int16_t sensors[kNumSensors] = {};  // stick x, y; remote x, y, z; Nunchuk x, y, z (raw)
  int32_t pointCount = 0;
  struct Point {
    int32_t x = 0, y = 0;
  } points[kMaxPoints];
  int32_t timestamp = 0;  // written by Update
};

// The record a sample becomes (the motion and pointer fields the filters make are 0
// until a filter writes them).
struct KaltoOutput {
  bool processed = false;
  int32_t timestamp = 0;
  int32_t channel = 0;
  bool remoteAccelFiltersReset = false;
  Math::Coordinate3 remoteRawAccel;
  bool remoteGravityReset = false;
  Math::Coordinate3 remoteGravity;
  Math::Coordinate3 remoteOrientationAccel;
  Math::Coordinate3 remoteSensorAccel;
  Math::Coordinate3 remoteLinearAccel;
  Math::Coordinate3 remoteVelocity;
  Math::Coordinate3 remotePosition;
  bool remoteAtRest = false;
  Math::Coordinate3 remoteGestureAccel;
  Math::Coordinate3 remoteGestureLinearAccel;
  Math::Coordinate3 remoteJitter;
  bool remoteGestureAtRest = false;
  float remotePitch = 0.0f;
  float remoteRoll = 0.0f;
  int32_t pointerStatus = 0;
  Math::Coordinate2 pointerRaw;
  Math::Coordinate2 pointerSmoothed;
  Math::Coordinate2 pointerSticky;
  int32_t rotatedPointerStatus = 0;
  Math::Coordinate2 rotatedPointerRaw;
  Math::Coordinate2 rotatedPointerSmoothed;
  int32_t distanceStatus = 0;
  float distance = 0.0f;
  int32_t pointerRollAccuracy = 0;
  float pointerRoll = 0.0f;
  bool nunchukAccelFiltersReset = false;
  Math::Coordinate2 stick;
  Math::Coordinate3 nunchukRawAccel;
  bool nunchukGravityReset = false;
  Math::Coordinate3 nunchukGravity;
  Math::Coordinate3 nunchukOrientationAccel;
  Math::Coordinate3 nunchukSensorAccel;
  Math::Coordinate3 nunchukLinearAccel;
  Math::Coordinate3 nunchukVelocity;
  Math::Coordinate3 nunchukPosition;
  bool nunchukAtRest = false;
  Math::Coordinate3 nunchukGestureAccel;
  Math::Coordinate3 nunchukGestureLinearAccel;
  Math::Coordinate3 nunchukJitter;
  bool nunchukGestureAtRest = false;
  float nunchukPitch = 0.0f;
  float nunchukRoll = 0.0f;
  bool buttons[kNumButtons] = {};
  bool buttonsUnchanged[kNumButtons] = {};
};

using Callback = void (*)(const KaltoOutput* output, void* userData);

// A ring of N values: element i is the value pushed i pushes ago (0 the newest).
template <typename T, int N>
class CircularBuffer {
 public:
  void Push(const T& value) {
    m_index = (m_index + 1) % N;
    m_values[m_index] = value;
    if (m_count < N) ++m_count;
  }
  int Count() const { return m_count; }
  T& operator[](int age) { return m_values[(m_index - age + N) % N]; }
  const T& operator[](int age) const { return m_values[(m_index - age + N) % N]; }
  void Clear() { m_index = m_count = 0; }

 private:
  T m_values[N] = {};
  int m_index = 0;
  int m_count = 0;
};

// A growable array in platform memory, never sharing its buffer. Growing to hold one more element doubles the
// capacity from 1; erasing below a quarter of the capacity shrinks it to a quarter
// (never below its reserve with the no-shrink flag). A failed growth clears `healthy`
// and adds nothing. Holds trivially copyable elements.
template <typename T>
class KaltoVector {
 public:
  KaltoVector() = default;
  KaltoVector(const KaltoVector&) = delete;
  KaltoVector& operator=(const KaltoVector&) = delete;
  ~KaltoVector() {
    if (m_data != nullptr) sPlatform->Free(m_data);
  }

  bool Healthy() const { return m_healthy; }
  uint32_t Size() const { return m_size; }
  uint32_t Capacity() const { return m_capacity; }
  T& operator[](uint32_t i) { return m_data[i]; }
  const T& operator[](uint32_t i) const { return m_data[i]; }

  bool Reserve(uint32_t capacity) {
    if (capacity <= m_capacity) return true;
    T* data = static_cast<T*>(sPlatform->Alloc(capacity * sizeof(T)));
    if (data == nullptr) {
      m_healthy = false;
      return false;
    }
    if (m_size > 0) std::memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
    if (m_data != nullptr) sPlatform->Free(m_data);
    m_data = data;
    m_capacity = capacity;
    return true;
  }
  void SetNoShrink(bool on) { m_noShrink = on; }
  bool PushBack(const T& value) {
    if (m_size == m_capacity) {
      uint32_t capacity = m_capacity == 0 ? 1 : m_capacity;
      while (capacity < m_size + 1) capacity *= 2;
      if (capacity == m_capacity) capacity *= 2;
      if (!Reserve(capacity)) return false;
    }
    m_data[m_size++] = value;
    return true;
  }
  void Erase(uint32_t index) {
    if (index >= m_size) return;
    std::memmove(static_cast<void*>(m_data + index), m_data + index + 1, (m_size - index - 1) * sizeof(T));
    --m_size;
    if (!m_noShrink && m_size < m_capacity / 4) Shrink(m_capacity / 4);
  }

 private:
  void Shrink(uint32_t capacity) {
    if (capacity == 0) return;
    T* data = static_cast<T*>(sPlatform->Alloc(capacity * sizeof(T)));
    if (data == nullptr) return;  // keeps the larger buffer
    std::memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
    sPlatform->Free(m_data);
    m_data = data;
    m_capacity = capacity;
  }

  bool m_healthy = true;
  bool m_noShrink = false;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
  T* m_data = nullptr;
};

// A first-order smoothing filter: pushing x stores x into an empty filter, else
// gain x + (1 - gain) y with y the newest stored value.
class IIRFilter {
 public:
  explicit IIRFilter(float gain = 1.0f) : m_gain(gain) {}
  void Push(float x) { m_values.Push(m_values.Count() == 0 ? x : m_gain * x + (1.0f - m_gain) * m_values[0]); }
  float Newest() const { return m_values[0]; }
  int Count() const { return m_values.Count(); }
  void Clear() { m_values.Clear(); }

 private:
  CircularBuffer<float, 3> m_values;
  float m_gain;
};

// A smoothing filter whose gain follows the input's steps: below the step threshold
// it moves towards the slow gain, else towards the fast one, by the gain rate per
// push. With a slow gain of 0 it holds still through small movements.
class IIRAdaptiveFilter {
 public:
  IIRAdaptiveFilter(float fastGain, float slowGain, float stepThreshold, float gainRate)
      : m_fastGain(fastGain), m_slowGain(slowGain), m_stepThreshold(stepThreshold), m_gainRate(gainRate),
        m_gain(fastGain), m_targetGain(fastGain) {}
  void Push(float x);
  float Newest() const { return m_values[0]; }
  int Count() const { return m_values.Count(); }
  // Empties the filter; the gains stay as they are.
  void Clear() { m_values.Clear(); }
  float Gain() const { return m_gain; }

 private:
  CircularBuffer<float, 3> m_values;
  float m_fastGain, m_slowGain, m_stepThreshold, m_gainRate;
  float m_gain, m_targetGain;
  float m_lastInput = 0.0f;
};

}  // namespace ZQ::Kalto
