/*
 * Turns stored rotation keys into quaternions. Each keyed class decodes the two keys a timestamp
 * names into x, y, z, w and passes them to BlendRotation, which mixes them by the fraction and
 * normalises; the constant class writes its stored value directly. The key indices are not checked
 * on the way, so key0 and key1 must be below n. Equality compares the stored integers without
 * tolerance, so q and -q, though the same rotation, count as different.
 */
#include "anim/data/RotationChannels.h"

#include <cmath>

#include "core/IRegisterSerializable.h"

namespace ORVO::Character {

// constinit makes the compiler reject a table that would need run-time initialisation, so these
// are ready before any dynamic initialiser runs, the registrations below included.
constinit const EvaluatorTable F4Channel::kTable = MakeEvaluatorTable<F4Channel>();
constinit const EvaluatorTable F4Constant::kTable = MakeEvaluatorTable<F4Constant>();
constinit const EvaluatorTable F4SingleAxis::kTable = MakeEvaluatorTable<F4SingleAxis>();
constinit const EvaluatorTable F4Smallest3::kTable = MakeEvaluatorTable<F4Smallest3>();
template <int Missing>
constinit const EvaluatorTable F4Store<Missing>::kTable = MakeEvaluatorTable<F4Store<Missing>>();

namespace {

// These objects exist for their constructors, which run during static initialisation; a new
// channel class needs its own line here as well as a table above.
Serialize::RegisterSerializable s_f4Channel{Serialize::TableFor<F4Channel>()};
Serialize::RegisterSerializable s_f4Constant{Serialize::TableFor<F4Constant>()};
Serialize::RegisterSerializable s_f4SingleAxis{Serialize::TableFor<F4SingleAxis>()};
Serialize::RegisterSerializable s_f4Smallest3{Serialize::TableFor<F4Smallest3>()};
Serialize::RegisterSerializable s_f4StoreYZW{Serialize::TableFor<F4StoreYZW>()};
Serialize::RegisterSerializable s_f4StoreXZW{Serialize::TableFor<F4StoreXZW>()};
Serialize::RegisterSerializable s_f4StoreXYW{Serialize::TableFor<F4StoreXYW>()};
Serialize::RegisterSerializable s_f4StoreXYZ{Serialize::TableFor<F4StoreXYZ>()};

// A packed field: range x (field x step - 1).
float Unpack(float range, uint32_t field, float step) { return range * (static_cast<float>(field) * step - 1.0f); }

}  // namespace

float RebuildComponent(float a, float b, float c) {
  // Quantised components can square to a hair over 1: the rebuilt one is then 0, not
  // the square root of a negative (NaN), and the blend's normalisation fixes the rest.
  const float rest = 1.0f - (a * a + b * b + c * c);
  // For 0.5, 0.5, 0.5 the rest is 0.25 and the result 0.5. The sign is lost, so a decoder can only
  // get the rotation back from a key whose left-out component was non-negative.
  return rest > 0.0f ? std::sqrt(rest) : 0.0f;
}

void BlendRotation(const float* p, const float* q, float fraction, float* out) {
  const float dot = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
  // q and -q are the same rotation, so the sign with the smaller angle to p is used. The other
  // branch is the same blend towards -q: p = (0, 0, 0, 1) and q = (0, 0, 0, -1) give p at every
  // fraction. Without it, halfway between these two would be zero length.
  if (dot > 0.0f) {
    for (int i = 0; i < 4; ++i) out[i] = p[i] + fraction * (q[i] - p[i]);
  } else {
    for (int i = 0; i < 4; ++i) out[i] = p[i] - fraction * (q[i] + p[i]);
  }
  const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
  // Keys that blend to nothing (all-zero keys in a damaged image) give the identity
  // rather than a division by zero that would carry NaN into the pose.
  if (!(length > 0.0f)) {
    // The test above is a negated "greater than", so a NaN length, for which every comparison is
    // false, also ends up here.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = out[i] / length;
}

// ---- F4Channel

void F4Channel::Get(uint32_t i, float& x, float& y, float& z, float& w) const {
  // The inner cast reads the big-endian value as a signed 16-bit integer before it becomes a
  // float. The results may be slightly off unit length; BlendRotation corrects that in Evaluate.
  const kestrel::be_i16* key = Key(i);
  x = static_cast<float>(static_cast<int16_t>(key[0])) * kInverse32767;
  y = static_cast<float>(static_cast<int16_t>(key[1])) * kInverse32767;
  z = static_cast<float>(static_cast<int16_t>(key[2])) * kInverse32767;
  w = static_cast<float>(static_cast<int16_t>(key[3])) * kInverse32767;
}

void F4Channel::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  float p[4];
  float q[4];
  Get(ts.key0, p[0], p[1], p[2], p[3]);
  Get(ts.key1, q[0], q[1], q[2], q[3]);
  BlendRotation(p, q, ts.fraction, out);
}

bool F4Channel::operator==(const F4Channel& other) const {
  if (n != other.n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) {
      if (Key(i)[c] != other.Key(i)[c]) return false;
    }
  }
  return true;
}

// ---- F4Constant

void F4Constant::Evaluate(const EvaluatorTimestamp&, float* out) const {
  out[0] = static_cast<float>(static_cast<int16_t>(x)) * kInverse32767;
  out[1] = static_cast<float>(static_cast<int16_t>(y)) * kInverse32767;
  out[2] = static_cast<float>(static_cast<int16_t>(z)) * kInverse32767;
  out[3] = static_cast<float>(static_cast<int16_t>(w)) * kInverse32767;
}

bool F4Constant::operator==(const F4Constant& other) const {
  return x == other.x && y == other.y && z == other.z && w == other.w;
}

// ---- F4SingleAxis

void F4SingleAxis::Decode(uint32_t i, float* q) const {
  // s is the sine of half the turn, its sign giving the direction, and w is the matching cosine.
  // With axis (0, 0, 32767), a key of 23170 gives s and w of about 0.707, a quarter turn about z.
  // Since w is never negative, a key covers turns of up to 180 degrees either way.
  const float s = static_cast<float>(static_cast<int16_t>(Keys()[i])) * kInverse32767;
  for (int c = 0; c < 3; ++c) q[c] = static_cast<float>(static_cast<int16_t>(axis[c])) * kInverse32767 * s;
  // A stored value of -32768 makes s a hair over 1 in magnitude: w is then 0, not NaN.
  const float rest = 1.0f - s * s;
  q[3] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
}

void F4SingleAxis::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  float p[4];
  float q[4];
  Decode(ts.key0, p);
  Decode(ts.key1, q);
  BlendRotation(p, q, ts.fraction, out);
}

// The axis has to match as well as the keys, since it scales every decoded key.
bool F4SingleAxis::operator==(const F4SingleAxis& other) const {
  if (n != other.n) return false;
  for (int c = 0; c < 3; ++c) {
    if (axis[c] != other.axis[c]) return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (Keys()[i] != other.Keys()[i]) return false;
  }
  return true;
}

// ---- F4Smallest3

void F4Smallest3::Decode(uint32_t i, float* q) const {
  const uint32_t word = Keys()[i];
  const uint32_t missing = word >> 30;
  const uint32_t fields[3] = {(word >> 20) & 0x3FFu, (word >> 10) & 0x3FFu, word & 0x3FFu};
  float stored[3];
  int slot = 0;
  // c walks the four components while slot walks the three packed fields, so ranges are indexed by
  // component and fields by slot. With y left out (missing = 1), the fields go to x, z and w,
  // using ranges 0, 2 and 3.
  for (uint32_t c = 0; c < 4; ++c) {
    if (c == missing) continue;
    // Field 0 gives -range and 1023 gives +range. No field gives exactly 0: the nearest, 511 and
    // 512, give -range / 1023 and +range / 1023.
    stored[slot] = Unpack(static_cast<float>(static_cast<uint16_t>(ranges[c])) * kInverse65535, fields[slot], kTenBitStep);
    q[c] = stored[slot];
    ++slot;
  }
  q[missing] = RebuildComponent(stored[0], stored[1], stored[2]);
  // This only happens when w was stored, as a rebuilt w is never negative. It must follow the
  // rebuild so that all four signs flip together and the rotation stays the same.
  if (q[3] < 0.0f) {
    for (int c = 0; c < 4; ++c) q[c] = -q[c];
  }
}

void F4Smallest3::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  float p[4];
  float q[4];
  Decode(ts.key0, p);
  Decode(ts.key1, q);
  BlendRotation(p, q, ts.fraction, out);
}

bool F4Smallest3::operator==(const F4Smallest3& other) const {
  if (n != other.n) return false;
  for (int c = 0; c < 4; ++c) {
    if (ranges[c] != other.ranges[c]) return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (Keys()[i] != other.Keys()[i]) return false;
  }
  return true;
}

// ---- F4Store

template <int Missing>
void F4Store<Missing>::Decode(uint32_t i, float* q) const {
  const uint32_t word = Keys()[i];
  // The top field needs no mask, because shifting a 32-bit word right by 22 leaves just its 10
  // bits.
  const uint32_t fields[3] = {word >> 22, (word >> 11) & 0x7FFu, word & 0x7FFu};
  float stored[3];
  for (int slot = 0; slot < 3; ++slot) {
    const float range = static_cast<float>(static_cast<uint16_t>(ranges[slot])) * kInverse65535;
    // The first field is 10 bits wide and the others 11, so each needs its own step to make its
    // largest value come out as +range.
    stored[slot] = Unpack(range, fields[slot], slot == 0 ? kTenBitStep : kElevenBitStep);
    q[Stored(slot)] = stored[slot];
  }
  q[Missing] = RebuildComponent(stored[0], stored[1], stored[2]);
  // Missing is a template constant, so the class that leaves out w never negates; its w is rebuilt
  // non-negative.
  if (Missing != 3 && q[3] < 0.0f) {
    for (int c = 0; c < 4; ++c) q[c] = -q[c];
  }
}

template <int Missing>
void F4Store<Missing>::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  float p[4];
  float q[4];
  Decode(ts.key0, p);
  Decode(ts.key1, q);
  BlendRotation(p, q, ts.fraction, out);
}

template <int Missing>
bool F4Store<Missing>::operator==(const F4Store& other) const {
  if (n != other.n) return false;
  for (int c = 0; c < 3; ++c) {
    if (ranges[c] != other.ranges[c]) return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (Keys()[i] != other.Keys()[i]) return false;
  }
  return true;
}


// These emit the member code that the header's extern declarations promise to other sources. They
// have to follow the member definitions above, or there would be nothing to instantiate.
template struct F4Store<0>;
template struct F4Store<1>;
template struct F4Store<2>;
template struct F4Store<3>;

}  // namespace ORVO::Character
