#pragma once
// Texture-matrix animation of a material: keys of translation, scale and rotation of
// the texture coordinates, played in loop, ping-pong or once mode, stepped or blended.
// A MaterialAnim is the record that mesh and compartment images hold (big-endian, 72
// bytes with its first key; further keys follow it). Each animated instance keeps a
// MaterialAnimState, advanced once per game frame; the resulting matrix is written into
// every texture matrix of the record's variable list, which the image's owner fills
// when it links the image. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "platform/arena/ConsoleAddress.h"

struct MaterialAnimKey {
  kestrel::be_f32 translateU, translateV;
  kestrel::be_f32 scaleU, scaleV;
  kestrel::be_f32 rotateX, rotateY, rotateZ;  // radians
};
static_assert(sizeof(MaterialAnimKey) == 28);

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

// The texture matrices one animation drives: console addresses of 4x4 big-endian
// matrices (rows right, front, up, position), as render methods read them. Arena
// memory: count, capacity, then the addresses.
class MaterialAnimVariables {
 public:
  // A list with room for `capacity` addresses, or null when memory is short.
  static MaterialAnimVariables* Create(uint32_t capacity, const char* tag);
  static void Free(MaterialAnimVariables* list);
  // False when the list is full.
  bool Append(uint32_t address);
  uint32_t Count() const { return m_count; }
  uint32_t At(uint32_t index) const { return Addresses()[index]; }

 private:
  const uint32_t* Addresses() const { return reinterpret_cast<const uint32_t*>(this + 1); }
  uint32_t* Addresses() { return reinterpret_cast<uint32_t*>(this + 1); }

  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

class MaterialAnim {
 public:
  enum EMode : int32_t { kLoop = 1, kPingPong = 2, kOnce = 3 };
  static constexpr uint32_t kRecordBytes = 72;
  // Bytes of a record with `keys` keys (the record holds its first key).
  static uint64_t BytesWithKeys(uint32_t keys) {
    return offsetof(MaterialAnim, firstKey) + uint64_t{keys > 0 ? keys : 1} * sizeof(MaterialAnimKey);
  }

  kestrel::be_f32 minSpeed;
  kestrel::be_f32 maxSpeed;
  kestrel::be_i32 fixedSpeed;   // nonzero: the minimum speed is used
  kestrel::be_i32 mode;         // EMode; any other value holds key 0
  kestrel::be_i32 stepped;      // nonzero: keys shown one at a time, not blended
  kestrel::be_i32 startAtZero;  // nonzero: every instance starts at key 0
  kestrel::ConsolePtr<MaterialAnimVariables> variables;  // filled when the image is linked
  kestrel::be_i32 modelIndex;   // the model of the image whose matrices it drives
  kestrel::be_i32 keyIndex;     // the owner's name (mesh) or first geometry (compartment)
  kestrel::be_i32 animationNumber;
  kestrel::be_i32 keyCount;
  MaterialAnimKey firstKey;     // then keyCount - 1 more

  const MaterialAnimKey* Keys() const { return &firstKey; }

  MaterialAnimState CreateMaterialAnimState() const;
  // Advances the state by dt game frames, once per game frame. An animation without
  // keys holds at key 0.
  void Update(float dt, int32_t frame, MaterialAnimState& state) const;
  // Advances by exactly one key, once per game frame.
  void StepForward(int32_t frame, MaterialAnimState& state) const;
  // Writes the state's texture matrix into every matrix of the variable list.
  void UpdateMatrices(const MaterialAnimState& state) const;
  // The texture matrix for a state.
  CMatrix BuildMatrix(const MaterialAnimState& state) const;

 private:
  void CheckKeys(MaterialAnimState& state) const;
};
static_assert(sizeof(MaterialAnim) == MaterialAnim::kRecordBytes);
static_assert(offsetof(MaterialAnim, variables) == 0x18 && offsetof(MaterialAnim, modelIndex) == 0x1C);
static_assert(offsetof(MaterialAnim, keyIndex) == 0x20 && offsetof(MaterialAnim, animationNumber) == 0x24);
static_assert(offsetof(MaterialAnim, keyCount) == 0x28 && offsetof(MaterialAnim, firstKey) == 0x2C);
