// The channels' compressors and sharing step: the clip-bank writer builds raw channels
// from readable key lists and keeps what Optimize chooses (tools/writers/ClipBankWriter).

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "anim/data/AnimationData.h"
#include "anim/data/RotationChannels.h"
#include "anim/data/ScalarChannels.h"
#include "anim/data/VectorChannels.h"
#include "core/VOP.h"

namespace ORVO::Character {

// Turns raw per-key channels into smaller encodings. Each Optimize tries its codecs in a fixed
// order; a Create returns null when the keys do not fit or memory runs out, and the raw channel
// itself comes back when nothing else is accepted. What NewEvaluator hands out is recorded in one
// unlocked static list, and the sharing lists point at objects without owning them, so
// FreeEvaluator and ResetSharing must keep both in step. The current key list has to be set before
// scalars are optimised, or the linear codec is passed over.
float g_compressionToleranceScalar = 1.0f;

// Absolute error a decoded scalar key may have. The rotation codecs do not call this: F4SingleAxis
// scales its own threshold, while F4Constant and F4Store use no tolerance at all.
float CompressionTolerance() { return 0.001f * g_compressionToleranceScalar; }

namespace {

// The sharing lists, one per class, and every object Make and Create made (host
// bookkeeping of the writer's run; the objects are console memory).
using SharingList = std::pair<const Serialize::SerializableTable*, std::vector<Serialize::Serializable*>>;
std::vector<SharingList>& SharingLists() {
  static std::vector<SharingList> lists;
  return lists;
}
std::vector<void*>& MadeObjects() {
  static std::vector<void*> made;
  return made;
}

// trunc(value) held to [low, high]; NaN gives 0. Converting a float outside the
// integer's range (or NaN) is undefined, so every stored integer goes through here.
int64_t TruncHeld(float value, int64_t low, int64_t high) {
  if (!(value == value)) return 0;
  if (value <= static_cast<float>(low)) return low;
  // INT32_MAX becomes 2147483648 as a float, so the test must include equality: that value itself
  // does not fit, and the next float below it does.
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int64_t>(value);
}

float Value(const F1Channel& channel, uint32_t i) { return channel.Values()[i]; }

// Key i of a raw rotation channel.
void RotationKey(const F4Channel& channel, uint32_t i, float* q) { channel.Get(i, q[0], q[1], q[2], q[3]); }

}  // namespace

// Lists are keyed by dispatch table, so equals only ever sees two objects of one class. When an
// earlier equal object is returned, the one passed in is neither listed nor freed. A listed object
// must stay alive and unchanged while it is listed.
Serialize::Serializable* SubstituteObject(Serialize::Serializable* object,
                                          bool (*equals)(const Serialize::Serializable*,
                                                         const Serialize::Serializable*)) {
  const Serialize::SerializableTable* table = object->GetTable();
  auto& lists = SharingLists();
  auto list = std::find_if(lists.begin(), lists.end(), [table](const auto& entry) { return entry.first == table; });
  if (list == lists.end()) {
    lists.emplace_back(table, std::vector<Serialize::Serializable*>{});
    // The insertion may move the vector's storage, so the iterator is taken afresh.
    list = lists.end() - 1;
  }
  for (Serialize::Serializable* listed : list->second) {
    if (equals(listed, object)) return listed;
  }
  list->second.push_back(object);
  return object;
}

Serialize::Serializable* SubstituteEvaluator(Evaluator* object) {
  return SubstituteObject(&object->base, [](const Serialize::Serializable* a, const Serialize::Serializable* b) {
    const auto* left = reinterpret_cast<const Evaluator*>(a);
    // Equals casts both sides to the left object's class, which holds only because
    // SubstituteObject compares within one table's list.
    return left->GetTable()->Equals(left, reinterpret_cast<const Evaluator*>(b));
  });
}

// Invalidates every pointer obtained from Make, Create or Optimize that was allocated here, so
// results must be copied out first. Listed objects that did not come from AllocateEvaluator are
// forgotten but not freed.
void ResetSharing() {
  SharingLists().clear();
  for (void* object : MadeObjects()) VOP_free(object);
  MadeObjects().clear();
}

void* AllocateEvaluator(uint32_t bytes, const char* label) {
  void* object = VOP_alloc(label, static_cast<int32_t>(bytes), 0x400);
  if (object != nullptr) MadeObjects().push_back(object);
  return object;
}

void FreeEvaluator(Evaluator* object) {
  auto& made = MadeObjects();
  const auto found = std::find(made.begin(), made.end(), static_cast<void*>(object));
  // Null and objects that AllocateEvaluator did not hand out are left alone.
  if (found == made.end()) return;
  made.erase(found);
  // A freed object left in a sharing list would be read by the next SubstituteObject call for its
  // class.
  for (auto& list : SharingLists()) std::erase(list.second, &object->base);
  VOP_free(object);
}

// ---- Scalars

F1Channel* F1Channel::Make(uint32_t keys) {
  // The count is stored in 16 bits, so keys must not exceed 65535.
  F1Channel* channel = NewEvaluator<F1Channel>(Bytes(keys));
  if (channel != nullptr) channel->n = static_cast<uint16_t>(keys);
  return channel;
}

// Runs from the fixed-size codecs to one byte and then two bytes per key. The raw channel is not
// freed when a replacement is returned.
Evaluator* F1Channel::Optimize() {
  if (F1Constant* constant = F1Constant::Create(this)) return &constant->base.base;
  if (F1Linear* linear = F1Linear::Create(this)) return &linear->base.base;
  if (F1Quant8* quant8 = F1Quant8::Create(this)) return &quant8->base.base;
  if (F1Quant16* quant16 = F1Quant16::Create(this)) return &quant16->base.base;
  return &base.base;
}

F1Constant* F1Constant::Create(const F1Channel* channel) {
  const float low = channel->Min();
  const float high = channel->Max();
  // The midpoint is stored, so no key is off by more than half the tolerance: values from 0.2 to
  // 0.2008 spread 0.0008, pass at 0.001 and become 0.2004.
  if (high - low > CompressionTolerance()) return nullptr;
  F1Constant* constant = NewEvaluator<F1Constant>(sizeof(F1Constant));
  if (constant != nullptr) constant->value = low + (high - low) * 0.5f;
  return constant;
}

F1Linear* F1Linear::Create(const F1Channel* channel) {
  const KeyList* keys = KeyList::GetCurrent();
  // Key times come from the current key list, so its entries must match the channel's keys one for
  // one.
  if (keys == nullptr || channel->n == 0 || keys->n != channel->n) return nullptr;
  const float first = Value(*channel, 0);
  const float slope = Value(*channel, channel->n - 1u) - first;
  for (uint32_t i = 0; i < channel->n; ++i) {
    // Two keys on a repeated frame are measured against the same point of the line, so a step of
    // more than twice the tolerance is refused.
    if (std::fabs(Value(*channel, i) - (first + slope * keys->Get(i))) > CompressionTolerance()) return nullptr;
  }
  F1Linear* linear = NewEvaluator<F1Linear>(sizeof(F1Linear));
  if (linear == nullptr) return nullptr;
  linear->offset = first;
  linear->slope = slope;
  return linear;
}

// Looks for a step the values are multiples of, counted from the minimum. For 0, 0.1, 0.3, 0.7 the
// gaps are 0.1, 0.2, 0.4 and the smallest difference between sorted gaps is 0.1, giving codes 0,
// 1, 3, 7.
float AlternateQuantizationStep(const F1Channel& channel, float levels) {
  const float low = channel.Min();
  const float base = (channel.Max() - low) / levels;
  const uint32_t n = channel.n;
  // Two keys have one gap and no difference between gaps, so d2[0] below would not exist.
  if (n <= 2) return base;
  std::vector<float> sorted(n);
  for (uint32_t i = 0; i < n; ++i) sorted[i] = Value(channel, i);
  std::sort(sorted.begin(), sorted.end());
  std::vector<float> d1(n - 1);
  for (uint32_t i = 0; i + 1 < n; ++i) d1[i] = sorted[i + 1] - sorted[i];
  std::sort(d1.begin(), d1.end());
  std::vector<float> d2(n - 2);
  for (uint32_t i = 0; i + 2 < n; ++i) d2[i] = d1[i + 1] - d1[i];
  std::sort(d2.begin(), d2.end());
  float step = std::fabs(d2[0]);
  // Evenly spaced values have equal gaps and a difference of 0; the gap itself is then the step,
  // as 0.25 is for 0, 0.25, 0.5.
  if (step == 0.0f) step = std::fabs(d1[0]);
  // A step finer than the range divided by levels would need codes above the largest one.
  if (step < base) step = base;
  return step;
}

F1Quant8* F1Quant8::Create(const F1Channel* channel) {
  const float low = channel->Min();
  const float step = AlternateQuantizationStep(*channel, 255.0f);
  // A flat channel has step 0 and an infinite inverse; infinity times 0 is NaN, which TruncHeld
  // turns into code 0, and that decodes to the minimum.
  const float inverse = 1.0f / step;
  const uint32_t n = channel->n;
  std::vector<uint8_t> stored(n);
  for (uint32_t i = 0; i < n; ++i) {
    const float v = Value(*channel, i);
    stored[i] = static_cast<uint8_t>(TruncHeld(0.5f + inverse * (v - low), INT32_MIN, INT32_MAX) & 0xFF);
    // Judges the byte as stored, after masking, so a wrapped code is measured by what it decodes
    // to. Nothing is allocated until all keys pass.
    if (std::fabs(low + static_cast<float>(stored[i]) * step - v) > CompressionTolerance()) return nullptr;
  }
  F1Quant8* quant = NewEvaluator<F1Quant8>(Bytes(n));
  if (quant == nullptr) return nullptr;
  quant->offset = low;
  quant->step = step;
  quant->n = static_cast<uint16_t>(n);
  std::copy(stored.begin(), stored.end(), quant->Keys());
  return quant;
}

F1Quant16* F1Quant16::Create(const F1Channel* channel) {
  const float low = channel->Min();
  const float high = channel->Max();
  const uint32_t n = channel->n;
  std::vector<uint16_t> stored(n);
  auto quantises = [&](float step, float inverse) {
    for (uint32_t i = 0; i < n; ++i) {
      const float v = Value(*channel, i);
      stored[i] = static_cast<uint16_t>(TruncHeld(0.5f + inverse * (v - low), INT32_MIN, INT32_MAX) & 0xFFFF);
      if (std::fabs(low + static_cast<float>(stored[i]) * step - v) > CompressionTolerance()) return false;
    }
    return true;
  };
  float step = (high - low) / 65535.0f;
  // Even steps come first: at tolerance 0.001, half a step fits up to a range of about 131. Beyond
  // that the alternate step may still land on the keys, and its attempt overwrites the stored
  // codes.
  if (!quantises(step, 65535.0f / (high - low))) {
    step = AlternateQuantizationStep(*channel, 65535.0f);
    if (!quantises(step, 1.0f / step)) return nullptr;
  }
  F1Quant16* quant = NewEvaluator<F1Quant16>(Bytes(n));
  if (quant == nullptr) return nullptr;
  quant->offset = low;
  quant->step = step;
  quant->n = static_cast<uint16_t>(n);
  for (uint32_t i = 0; i < n; ++i) quant->Keys()[i] = stored[i];
  return quant;
}

// ---- Vectors

F3Channel* F3Channel::Make() { return NewEvaluator<F3Channel>(sizeof(F3Channel)); }

F3Constant* F3Constant::Make(float x, float y, float z) {
  F3Constant* constant = NewEvaluator<F3Constant>(sizeof(F3Constant));
  if (constant == nullptr) return nullptr;
  constant->x = x;
  constant->y = y;
  constant->z = z;
  return constant;
}

F3Constant* F3Constant::Create(const F3Channel* channel) {
  Evaluator* axes[3];
  for (int axis = 0; axis < 3; ++axis) {
    // The result is not written back to the channel; an object made here stays on the record until
    // it is freed, even when another axis turns out not to be constant.
    axes[axis] = channel->axes[axis]->base.Optimize();
    if (!axes[axis]->IsConstant()) return nullptr;
  }
  EvaluatorTimestamp start;
  // Constants read no key, so naming key 1 does not require a second key.
  start.key1 = 1;
  float values[3];
  for (int axis = 0; axis < 3; ++axis) axes[axis]->Evaluate(start, &values[axis]);
  return Make(values[0], values[1], values[2]);
}

Evaluator* F3Channel::Optimize() {
  if (F3Constant* constant = F3Constant::Create(this)) return &constant->base.base;
  // Changes the channel in place: each axis pointer now leads to its own best codec, and the
  // replaced raw axes stay allocated.
  for (auto& axis : axes) axis = reinterpret_cast<ScalarEvaluator*>(axis->base.Optimize());
  return &base.base;
}

// ---- Rotations

F4Channel* F4Channel::Make(uint32_t keys) {
  F4Channel* channel = NewEvaluator<F4Channel>(Bytes(keys));
  if (channel != nullptr) channel->n = static_cast<uint16_t>(keys);
  return channel;
}

// A store accepts only channels whose left-out component is the largest at each key, so apart from
// ties at most one fits; when the largest component changes between keys, the raw channel remains.
Evaluator* F4Channel::Optimize() {
  if (F4Constant* constant = F4Constant::Create(this)) return &constant->base.base;
  if (F4SingleAxis* single = F4SingleAxis::Create(this)) return &single->base.base;
  if (F4StoreXYZ* store = F4StoreXYZ::Create(this)) return &store->base.base;
  if (F4StoreYZW* store = F4StoreYZW::Create(this)) return &store->base.base;
  if (F4StoreXZW* store = F4StoreXZW::Create(this)) return &store->base.base;
  if (F4StoreXYW* store = F4StoreXYW::Create(this)) return &store->base.base;
  return &base.base;
}

F4Constant* F4Constant::Create(const F4Channel* channel) {
  if (channel->n == 0) return nullptr;
  for (uint32_t i = 1; i < channel->n; ++i) {
    for (int c = 0; c < 4; ++c) {
      // Exact comparison: a key and its negation count as different here, though they are the same
      // rotation.
      if (channel->Key(i)[c] != channel->Key(0)[c]) return nullptr;
    }
  }
  F4Constant* constant = NewEvaluator<F4Constant>(sizeof(F4Constant));
  if (constant == nullptr) return nullptr;
  constant->x = channel->Key(0)[0];
  constant->y = channel->Key(0)[1];
  constant->z = channel->Key(0)[2];
  constant->w = channel->Key(0)[3];
  return constant;
}

F4SingleAxis* F4SingleAxis::Create(const F4Channel* channel) {
  const uint32_t n = channel->n;
  F4SingleAxis* single = NewEvaluator<F4SingleAxis>(Bytes(n));
  if (single == nullptr) return nullptr;
  auto fail = [single]() -> F4SingleAxis* {
    // The object is allocated before the keys are tested, so each refusal has to release it and
    // take it off the record.
    FreeEvaluator(&single->base.base);
    return nullptr;
  };
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float count = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    float q[4];
    RotationKey(*channel, i, q);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (!(length > 0.0f)) continue;
    float v[3] = {q[0] / length, q[1] / length, q[2] / length};
    // Opposite vectors lie on the same axis; flipping to agree with the running sum stops them
    // cancelling out. The first turning key sets the sign.
    if (v[0] * sum[0] + v[1] * sum[1] + v[2] * sum[2] < 0.0f) {
      for (float& c : v) c = -c;
    }
    for (int c = 0; c < 3; ++c) sum[c] += v[c];
    count += 1.0f;
  }
  // No key turns about anything: no axis to keep.
  if (count == 0.0f) return fail();
  const float axis[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
  for (int c = 0; c < 3; ++c) single->axis[c] = static_cast<int16_t>(TruncHeld(32767.0f * axis[c], -32768, 32767));
  single->n = static_cast<uint16_t>(n);
  // The least cosine allowed between a key's axis and the mean axis, roughly a quarter of a degree
  // at scale 1.
  const float threshold = 1.0f - 1.0013580322265625e-05f * g_compressionToleranceScalar;
  for (uint32_t i = 0; i < n; ++i) {
    float q[4];
    RotationKey(*channel, i, q);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (!(length > 0.0f)) {
      // A key with no vector part has no direction to test and would divide by zero, so it is
      // stored as no turn.
      single->Keys()[i] = int16_t{0};
      continue;
    }
    float v[3] = {q[0] / length, q[1] / length, q[2] / length};
    float along = v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2];
    if (along < 0.0f) {
      for (float& c : v) c = -c;
      along = -along;
    }
    if (along < threshold) return fail();
    const float full = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const float qn[3] = {q[0] / full, q[1] / full, q[2] / full};
    // Picks a largest component, so the division below never uses a zero or needlessly small one.
    const float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    int dominant = -1;
    if (ax > ay) {
      dominant = ax > az ? 0 : 2;
    } else if (ay > az) {
      dominant = 1;
    } else if (az > 0.0f) {
      dominant = 2;
    }
    // Stores the signed length of the normalised vector part. Only v was flipped, so the sign
    // survives: with axis (0, 0, 1), the key (0, 0, -0.6, 0.8) gives -19660.
    single->Keys()[i] =
        static_cast<int16_t>(dominant < 0 ? 0 : TruncHeld(32767.0f * qn[dominant] / v[dominant], -32768, 32767));
  }
  return single;
}

template <int Missing>
F4Store<Missing>* F4Store<Missing>::Create(const F4Channel* channel) {
  const uint32_t n = channel->n;
  float largest[3] = {0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < n; ++i) {
    float q[4];
    RotationKey(*channel, i, q);
    for (int slot = 0; slot < 3; ++slot) {
      const float magnitude = std::fabs(q[Stored(slot)]);
      // The left-out component is rebuilt from the other three, so it must be the largest in
      // magnitude at each key; a tie passes.
      if (std::fabs(q[Missing]) < magnitude) return nullptr;
      largest[slot] = std::max(largest[slot], magnitude);
    }
  }
  F4Store* store = NewEvaluator<F4Store>(Bytes(n));
  if (store == nullptr) return nullptr;
  for (int slot = 0; slot < 3; ++slot) {
    store->ranges[slot] = static_cast<uint16_t>(TruncHeld(65535.0f * largest[slot], 0, 65535));
  }
  store->n = static_cast<uint16_t>(n);
  for (uint32_t i = 0; i < n; ++i) {
    float q[4];
    RotationKey(*channel, i, q);
    // The rebuilt component is a square root and cannot be negative, so the whole quaternion is
    // negated, which keeps the rotation.
    if (q[Missing] < 0.0f) {
      for (float& c : q) c = -c;
    }
    uint32_t fields[3];
    for (int slot = 0; slot < 3; ++slot) {
      // Maps -largest..largest to 0..1, with 0 for a component that is zero throughout. With
      // largest 0.5, a value of 0.25 gives 0.75, stored as 767 in slot 0 or 1535 in the others.
      const float u = largest[slot] != 0.0f ? (q[Stored(slot)] + largest[slot]) / (2.0f * largest[slot]) : 0.0f;
      fields[slot] = static_cast<uint32_t>(TruncHeld((slot == 0 ? 1023.0f : 2047.0f) * u, 0, slot == 0 ? 1023 : 2047));
    }
    // Slot 0 takes the top 10 bits, slot 1 the next 11 and slot 2 the low 11.
    store->Keys()[i] = fields[0] << 22 | ((fields[1] << 11) & 0x3FF800u) | (fields[2] & 0x7FFu);
  }
  return store;
}

// The template's body is in this source file, so the four variants are instantiated here for other
// units to link against.
template F4Store<0>* F4Store<0>::Create(const F4Channel*);
template F4Store<1>* F4Store<1>::Create(const F4Channel*);
template F4Store<2>* F4Store<2>::Create(const F4Channel*);
template F4Store<3>* F4Store<3>::Create(const F4Channel*);

}  // namespace ORVO::Character
