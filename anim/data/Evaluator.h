#pragma once
// Clip channels: the evaluators a clip (anim/data/AnimationData.h) holds per animated joint
// and skeleton data holds per joint for its still pose. A channel lives inside an
// in-place serialised image (core/Serialize.h): its first word is the class hash in
// the image and its dispatch table once restored; every field after it is
// big-endian. Evaluating reads the two keys a timestamp names and interpolates.
//
// Three kinds, each a base the image's pointer fields are typed with:
//   scalar channels (F1*) write one float;
//   vector channels (F3*) write x, y, z and 1.0;
//   rotation channels (F4*) write a quaternion x, y, z, w.
// Codecs: anim/ScalarChannels.h, anim/VectorChannels.h, anim/RotationChannels.h.
//
// Each class also carries its compressor (Create, Optimize: the cheapest codec that
// keeps a raw channel within tolerance) and its sharing step (Substitution: an
// earlier equal object instead of a new one), which the clip-bank writer runs; the
// game restores and evaluates channels only. Objects made by Create live in console
// memory from the general heap; the writer copies them into its image and frees them.

#include <cstdint>
#include <initializer_list>

#include "core/BigEndian.h"
#include "core/Serialize.h"

namespace ORVO::Character {

struct Evaluator;

// A clip time turned into two neighbouring keys and the weight of the later one
// (KeyList::Get, anim/data/AnimationData.h). Every keyed channel of one clip has one key
// per entry of the clip's key list.
struct EvaluatorTimestamp {
  float time = 0.0f;      // seconds of clip time
  uint32_t key0 = 0;      // the earlier key
  uint32_t key1 = 0;      // the later key
  float fraction = 0.0f;  // 0 to 1: the weight of key1
};

// What the evaluators add to a restorable class's dispatch table.
struct EvaluatorTable {
  Serialize::SerializableTable base;
  void (*Evaluate)(const Evaluator*, const EvaluatorTimestamp&, float*);
  Evaluator* (*Optimize)(Evaluator*);
  bool (*IsConstant)(const Evaluator*);
  // Whether the channel can be read at every key index below `keys` (a keyed channel
  // holds that many keys; constants and time curves read no key).
  bool (*HoldsKeys)(const Evaluator*, uint32_t keys);
  // Same class on both sides: whether the objects are equal (the class's operator==).
  bool (*Equals)(const Evaluator*, const Evaluator*);
};

// Products use single-precision reciprocals.
inline constexpr float kInverse32767 = 3.0518509447574615e-05f;    // i16 quaternion components
inline constexpr float kInverse65535 = 1.5259021893143654e-05f;    // u16 ranges
inline constexpr float kTenBitStep = 0.0019550342112779617f;       // 2 / 1023
inline constexpr float kElevenBitStep = 0.0009770395699888468f;    // 2 / 2047

// The tolerance of the scalar and vector compressors (0.001 x the scale below) and the
// global scale itself (1.0).
extern float g_compressionToleranceScalar;
float CompressionTolerance();

struct Evaluator {
  using Timestamp = EvaluatorTimestamp;
  using Table = EvaluatorTable;
  static constexpr char kClassName[] = "ORVO::Character::AnimationData::Evaluator";

  Serialize::Serializable base;

  void Serialize(::Serialize::In&) {}
  const EvaluatorTable* GetTable() const { return Serialize::DispatchTable(*this); }
  // Writes the channel's value at the timestamp: 1 float (scalar) or 4.
  void Evaluate(const Timestamp& timestamp, float* out) const { GetTable()->Evaluate(this, timestamp, out); }
  Evaluator* Optimize() { return GetTable()->Optimize(this); }
  bool IsConstant() const { return GetTable()->IsConstant(this); }
  bool HoldsKeys(uint32_t keys) const { return GetTable()->HoldsKeys(this, keys); }
  const char* ClassName() const { return GetTable()->base.ClassName(&base); }
  uint32_t SizeOf() const { return GetTable()->base.SizeOf(&base); }
  Serialize::Serializable* Substitution() { return GetTable()->base.Substitution(&base); }
};
static_assert(sizeof(Evaluator) == 4);

// The three kinds (abstract: no image holds one of these classes themselves).
struct ScalarEvaluator {
  static constexpr char kClassName[] = "ORVO::Character::ScalarEvaluator";
  Evaluator base;
};
struct VectorEvaluator {
  static constexpr char kClassName[] = "ORVO::Character::VectorEvaluator";
  Evaluator base;
};
struct RotationEvaluator {
  static constexpr char kClassName[] = "ORVO::Character::RotationEvaluator";
  Evaluator base;
};

// A restored or created object of any evaluator class as its Evaluator part.
template <typename T>
Evaluator& AsEvaluator(T& object) {
  return reinterpret_cast<Evaluator&>(Serialize::AsSerializable(object));
}
template <typename T>
const Evaluator& AsEvaluator(const T& object) {
  return reinterpret_cast<const Evaluator&>(Serialize::AsSerializable(object));
}

namespace detail {

template <typename T>
struct EvaluatorThunks {
  static const T* Self(const Evaluator* e) { return reinterpret_cast<const T*>(e); }
  static void Evaluate(const Evaluator* e, const EvaluatorTimestamp& ts, float* out) { Self(e)->Evaluate(ts, out); }
  static Evaluator* Optimize(Evaluator* e) {
    if constexpr (requires(T& t) { t.Optimize(); }) {
      return reinterpret_cast<T*>(e)->Optimize();
    } else {
      return e;
    }
  }
  static bool IsConstant(const Evaluator* e) {
    if constexpr (requires(const T& t) { t.IsConstant(); }) {
      return Self(e)->IsConstant();
    } else {
      return false;
    }
  }
  static bool HoldsKeys(const Evaluator* e, uint32_t keys) {
    if constexpr (requires(const T& t) { t.HoldsKeys(keys); }) {
      return Self(e)->HoldsKeys(keys);
    } else if constexpr (requires(const T& t) { t.n; }) {
      return keys <= Self(e)->n;
    } else {
      return true;
    }
  }
  static bool Equals(const Evaluator* a, const Evaluator* b) { return *Self(a) == *Self(b); }
};

}  // namespace detail

template <typename T>
constexpr EvaluatorTable MakeEvaluatorTable() {
  using Thunks = detail::EvaluatorThunks<T>;
  return EvaluatorTable{Serialize::MakeTable<T>(), &Thunks::Evaluate, &Thunks::Optimize, &Thunks::IsConstant,
                        &Thunks::HoldsKeys, &Thunks::Equals};
}

// The sharing step of a class: the first object of the class's list for which
// equals(listed, object) holds, else the object itself, listed. Lists last until
// ResetSharing.
Serialize::Serializable* SubstituteObject(Serialize::Serializable* object,
                                          bool (*equals)(const Serialize::Serializable*,
                                                         const Serialize::Serializable*));
Serialize::Serializable* SubstituteEvaluator(Evaluator* object);
template <typename T>
Serialize::Serializable* SubstituteByEquality(T& object) {
  return SubstituteObject(&Serialize::AsSerializable(object), [](const Serialize::Serializable* a,
                                                                  const Serialize::Serializable* b) {
    return *reinterpret_cast<const T*>(a) == *reinterpret_cast<const T*>(b);
  });
}
// Forgets every listed object and frees every object Make and Create made (the
// writer, after each image; tests).
void ResetSharing();

// A new object of `bytes` bytes from the general heap, made an object of class T;
// null without memory. Free it with FreeEvaluator.
void* AllocateEvaluator(uint32_t bytes, const char* label);
void FreeEvaluator(Evaluator* object);
template <typename T>
T* NewEvaluator(uint32_t bytes) {
  T* object = static_cast<T*>(AllocateEvaluator(bytes, T::kClassName));
  if (object != nullptr) Serialize::Construct(*object);
  return object;
}

// Rebuilds the component a packed quaternion leaves out from the other three: the
// square root of 1 minus their squares (0 when they reach 1 or more).
float RebuildComponent(float a, float b, float c);
// The keyed rotation blend: P and Q interpolated on the short arc (towards -Q when
// their dot product is 0 or below), then divided by the length; (0, 0, 0, 1) when
// the blend has no length.
void BlendRotation(const float* p, const float* q, float fraction, float* out);

// Channel images are outside data: fails `in`, naming the channel's class and offset,
// unless each of the `count` values is a finite number of at most kMaxChannelValue in
// magnitude (so that no key a channel evaluates, whatever its codec's arithmetic,
// is anything but a finite number).
constexpr float kMaxChannelValue = 1.0e15f;
void RequireFiniteValues(::Serialize::In& in, const void* channel, const char* className,
                         const kestrel::be_f32* values, uint32_t count);
void RequireFiniteValues(::Serialize::In& in, const void* channel, const char* className,
                         std::initializer_list<float> values);

}  // namespace ORVO::Character
