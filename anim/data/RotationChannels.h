#pragma once
// Rotation clip channels: a quaternion x, y, z, w a key. Layouts after the class word
// (n: the key count), with their serialised sizes:
//   F4Channel     4: u16 n, 6: n keys of four i16 (x, y, z, w)            8n + 8
//   F4Constant    4: i16 x, y, z, w                                       12
//   F4SingleAxis  4: i16 axis x, y, z, 10: u16 n, 12: n x i16             2n + 14
//   F4Smallest3   4: four u16 ranges (x, y, z, w), 12: u16 n, 14: padding,
//                 16: n x u32 keys                                        4n + 16
//   F4StoreYZW, F4StoreXZW, F4StoreXYW, F4StoreXYZ
//                 4: three u16 ranges of the stored components in the class
//                 name's order, 10: u16 n, 12: n x u32 keys               4n + 12
// An i16 component is stored x 1/32767; a u16 range x 1/65535; a 10-bit field f
// gives range x (f x 2/1023 - 1), an 11-bit field range x (f x 2/2047 - 1).
// F4Smallest3 keys: bits 31-30 the left-out component (0-3: x, y, z, w), then three
// 10-bit fields for the others in ascending order. F4Store keys: the first stored
// component in bits 31-22 (10 bits), the second in 21-11 and the third in 10-0 (11
// bits each). A left-out component is rebuilt non-negative from the other three;
// where w is stored and comes out negative, the whole quaternion is negated.
// Keyed channels blend their two keys on the short arc and normalise (BlendRotation);
// F4Constant writes its components as stored, not normalised.

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "core/BigEndian.h"

namespace ORVO::Character {

struct F4Channel {
  RotationEvaluator base;
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::F4Channel";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In&) {}
  static constexpr uint32_t Bytes(uint32_t keys) { return 8 * keys + 8; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_i16* Key(uint32_t i) { return reinterpret_cast<kestrel::be_i16*>(this + 1) + 4 * i; }
  const kestrel::be_i16* Key(uint32_t i) const { return reinterpret_cast<const kestrel::be_i16*>(this + 1) + 4 * i; }
  // Key i's components x 1/32767, not normalised.
  void Get(uint32_t i, float& x, float& y, float& z, float& w) const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  Evaluator* Optimize();
  bool operator==(const F4Channel& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // A raw channel of n keys from the general heap, every component 0.
  static F4Channel* Make(uint32_t keys);
};
static_assert(sizeof(F4Channel) == 6);

struct F4Constant {
  RotationEvaluator base;
  kestrel::be_i16 x;
  kestrel::be_i16 y;
  kestrel::be_i16 z;
  kestrel::be_i16 w;

  static constexpr char kClassName[] = "ORVO::Character::F4Constant";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In&) {}
  void Evaluate(const EvaluatorTimestamp&, float* out) const;
  bool IsConstant() const { return true; }
  bool operator==(const F4Constant& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // Key 0 when every key equals it exactly.
  static F4Constant* Create(const F4Channel* channel);
};
static_assert(sizeof(F4Constant) == 12);

struct F4SingleAxis {
  RotationEvaluator base;
  kestrel::be_i16 axis[3];
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::F4SingleAxis";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In&) {}
  static constexpr uint32_t Bytes(uint32_t keys) { return 2 * keys + 14; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_i16* Keys() { return reinterpret_cast<kestrel::be_i16*>(this + 1); }
  const kestrel::be_i16* Keys() const { return reinterpret_cast<const kestrel::be_i16*>(this + 1); }
  void Decode(uint32_t i, float* q) const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  bool operator==(const F4SingleAxis& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // Every key a turn about one axis (the average of the keys' unit axes) within the
  // single-axis tolerance.
  static F4SingleAxis* Create(const F4Channel* channel);
};
static_assert(sizeof(F4SingleAxis) == 12);

struct F4Smallest3 {
  RotationEvaluator base;
  kestrel::be_u16 ranges[4];
  kestrel::be_u16 n;
  kestrel::be_u16 padding;

  static constexpr char kClassName[] = "ORVO::Character::F4Smallest3";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In&) {}
  static constexpr uint32_t Bytes(uint32_t keys) { return 4 * keys + 16; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_u32* Keys() { return reinterpret_cast<kestrel::be_u32*>(this + 1); }
  const kestrel::be_u32* Keys() const { return reinterpret_cast<const kestrel::be_u32*>(this + 1); }
  void Decode(uint32_t i, float* q) const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  bool operator==(const F4Smallest3& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
};
static_assert(sizeof(F4Smallest3) == 16);

// The four stored-component classes, by the component each leaves out (0-3: x, y, z,
// w): F4StoreYZW leaves out x, F4StoreXZW y, F4StoreXYW z, F4StoreXYZ w.
template <int Missing>
struct F4Store {
  RotationEvaluator base;
  kestrel::be_u16 ranges[3];
  kestrel::be_u16 n;

  static constexpr const char* kClassName = Missing == 0   ? "ORVO::Character::F4StoreYZW"
                                            : Missing == 1 ? "ORVO::Character::F4StoreXZW"
                                            : Missing == 2 ? "ORVO::Character::F4StoreXYW"
                                                           : "ORVO::Character::F4StoreXYZ";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In&) {}
  static constexpr uint32_t Bytes(uint32_t keys) { return 4 * keys + 12; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_u32* Keys() { return reinterpret_cast<kestrel::be_u32*>(this + 1); }
  const kestrel::be_u32* Keys() const { return reinterpret_cast<const kestrel::be_u32*>(this + 1); }
  // The stored components, in order.
  static constexpr int Stored(int slot) { return slot < Missing ? slot : slot + 1; }
  void Decode(uint32_t i, float* q) const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  bool operator==(const F4Store& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // Accepted when the left-out component's magnitude is at least every other one's in
  // every key (ties pass); there is no tolerance test.
  static F4Store* Create(const F4Channel* channel);
};
static_assert(sizeof(F4Store<0>) == 12);

// The four classes are instantiated once, with their dispatch tables, in
// RotationChannels.cpp.
extern template struct F4Store<0>;
extern template struct F4Store<1>;
extern template struct F4Store<2>;
extern template struct F4Store<3>;

using F4StoreYZW = F4Store<0>;
using F4StoreXZW = F4Store<1>;
using F4StoreXYW = F4Store<2>;
using F4StoreXYZ = F4Store<3>;

}  // namespace ORVO::Character
