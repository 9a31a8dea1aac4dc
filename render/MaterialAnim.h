#pragma once
// Texture-matrix animation of a material: keys of translation, scale and rotation of
// the texture coordinates, played in loop, ping-pong or once mode, stepped or blended.
// Each animated instance keeps a MaterialAnimState, advanced once per game frame; the
// resulting matrix is written into every texture matrix the animation drives.
// Main thread only.

#include <cstdint>

#include "core/CMatrix.h"

struct MaterialAnimKey {
  float translateU, translateV;
  float scaleU, scaleV;
  float rotateX, rotateY, rotateZ;  // radians
};

struct MaterialAnimState {
  float position = 0.0f;  // in keys
  int32_t lastFrame = -1;
  int32_t direction = 0;  // ping-pong: 0 forward, 1 backward
  int32_t mode = 0;
  bool hold = false;  // while set, Update only records the frame
  int32_t keyA = 0;
  int32_t keyB = 1;
  float blend = 0.0f;
  float speed = 0.0f;  // keys per thirtieth of a second
};

class MaterialAnim {
 public:
  enum EMode : int32_t { kLoop = 1, kPingPong = 2, kOnce = 3 };

  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  int32_t fixedSpeed = 0;
  int32_t mode = 0;
  int32_t stepped = 0;
  int32_t startAtZero = 0;
  CMatrix** matrices = nullptr;  // the texture matrices driven
  int32_t matrixCount = 0;
  int32_t keyCount = 0;
  const MaterialAnimKey* keys = nullptr;

  MaterialAnimState CreateMaterialAnimState() const;
  // Advances the state by dt game frames, once per game frame. An animation without
  // keys holds at key 0.
  void Update(float dt, int32_t frame, MaterialAnimState& state) const;
  // Advances by exactly one key, once per game frame.
  void StepForward(int32_t frame, MaterialAnimState& state) const;
  // Writes the state's texture matrix into every driven matrix.
  void UpdateMatrices(const MaterialAnimState& state) const;
  // The texture matrix for a state.
  CMatrix BuildMatrix(const MaterialAnimState& state) const;

 private:
  void CheckKeys(MaterialAnimState& state) const;
};
