#pragma once
// What a procedural system's regeneration gives out: per emission event, four vertices
// for each of its particles (a culled particle gives four zero vertices, so the count
// announced for the event always holds). The draw streams them into the GPU; tests and
// benchmarks may collect them instead.

#include <cstdint>

#include "core/CVector3.h"

struct ParticleVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  uint32_t colour = 0;  // RGBA8, red in the top byte
  uint8_t s = 0, t = 0;  // texture coordinates, 7 fractional bits (0x80 is 1.0)
};

class IParticleVertexSink {
 public:
  virtual ~IParticleVertexSink() = default;
  // An event of `vertexCount` vertices follows (four per particle).
  virtual void BeginEvent(int vertexCount) = 0;
  virtual void Write(const ParticleVertex& vertex) = 0;
};

// The view a system's particles are regenerated for: the camera's world position and
// axes, and its full horizontal field of view in radians.
struct ParticleView {
  CVector3 position{0.0f, 0.0f, 0.0f};
  CVector3 right{1.0f, 0.0f, 0.0f};
  CVector3 front{0.0f, 1.0f, 0.0f};
  CVector3 up{0.0f, 0.0f, 1.0f};
  float fieldOfView = 1.22173f;
};
