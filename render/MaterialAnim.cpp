/*
 * Moves a texture animation along its keys and turns the position reached into a texture matrix. A
 * new state gets its start and speed from the record; Update or StepForward then moves the
 * position and derives the two keys and the blend between them, which BuildMatrix reads.
 * UpdateMatrices hands the result to the listed targets. The record itself is not changed by
 * playing, so many states can share it.
 */
#include "render/MaterialAnim.h"

#include <cmath>
#include <new>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Serialize.h"
#include "core/VOP.h"

// The addresses follow the object in the same allocation: a capacity of 10 takes 8 + 40 = 48
// bytes.
MaterialAnimVariables* MaterialAnimVariables::Create(uint32_t capacity, const char* tag) {
  const uint64_t bytes = sizeof(MaterialAnimVariables) + uint64_t{capacity} * sizeof(uint32_t);
  if (bytes > 0x7FFFFFFF) return nullptr;
  void* memory = VOP_alloc(tag, static_cast<int32_t>(bytes), 0x400);
  if (memory == nullptr) return nullptr;
  auto* list = new (memory) MaterialAnimVariables;
  list->m_capacity = capacity;
  return list;
}

void MaterialAnimVariables::Free(MaterialAnimVariables* list) { VOP_free(list); }

bool MaterialAnimVariables::Append(uint32_t address) {
  if (m_count == m_capacity) return false;
  Addresses()[m_count++] = address;
  return true;
}

namespace {

// The whole key a position stands at; -1 (no key) for a position that is not a
// finite number an int holds (speeds come from files).
int32_t WholeKey(float position) { return std::fabs(position) < 2.0e9f ? int32_t(position) : -1; }

bool KeyInside(int32_t key, int32_t keyCount) { return key >= 0 && key < keyCount; }

}  // namespace

MaterialAnimState MaterialAnim::CreateMaterialAnimState() const {
  MaterialAnimState state;
  const int32_t keys = keyCount;
  state.position = startAtZero != 0 || keys <= 0 ? 0.0f : float(MathFunRandomI64(0, keys - 1));
  state.mode = mode;
  state.speed = fixedSpeed != 0 ? float(minSpeed) : MathFunRandomReal(minSpeed, maxSpeed);
  return state;
}

void MaterialAnim::CheckKeys(MaterialAnimState& state) const {
  if (state.keyA < 0 || state.keyA >= keyCount || state.keyB < 0 || state.keyB >= keyCount) {
    state.position = 0.0f;
    state.keyA = state.keyB = 0;
  }
  state.blend = state.position - float(state.keyA);
}

void MaterialAnim::Update(float dt, int32_t frame, MaterialAnimState& state) const {
  // A state shared by several callers advances only on the first call with a given frame number.
  if (frame == state.lastFrame) return;
  state.lastFrame = frame;
  if (state.hold) return;
  // Without keys there is nothing to advance over.
  if (keyCount <= 0) {
    state.position = 0.0f;
    state.keyA = state.keyB = 0;
    state.blend = 0.0f;
    return;
  }
  const float n = float(keyCount);
  // Whole cycles are dropped, so one subtraction is enough to wrap: with 10 keys, an advance of 23
  // becomes 3.
  const float e = std::fmod(30.0f * state.speed * kSecondsPerTick * dt, n);
  // Stepped play gives the last key a full unit of its own; blended play ends on reaching it. With
  // 5 keys the limits are 5 and 4.
  const float m = stepped != 0 ? n : n - 1.0f;
  const auto wholeKeys = [&]() {
    state.keyA = WholeKey(state.position);
    state.keyB = stepped != 0 ? state.keyA : state.keyA + 1;
  };
  switch (state.mode) {
    case kLoop:
      state.position += e;
      if (state.position >= m) state.position -= m;
      wholeKeys();
      break;
    case kPingPong:
      if (state.direction == 0) {
        state.position += e;
        if (state.position >= m) {
          state.direction = 1;
          // Reflects the overshoot. With 5 keys, blended 4.3 and stepped 5.3 both become 3.7, so
          // stepped play goes on to key 3 without repeating key 4.
          state.position = (n - 1.0f) - (state.position - m);
        }
      } else {
        state.position -= e;
        if (state.position < 0.0f) {
          state.direction = 0;
          // At the low end -0.3 becomes 0.3 when blended, but 1.3 when stepped, so that key 0 is
          // not shown twice.
          state.position = stepped != 0 ? 1.0f - state.position : -state.position;
        }
      }
      wholeKeys();
      break;
    case kOnce:
      state.position += e;
      if (state.position >= m) state.position = n - 1.0f;
      if (stepped != 0) {
        state.keyA = state.keyB = WholeKey(state.position);
      } else if (state.position >= n - 1.0f) {
        // The last key is shown as the far end of the last pair: with 5 keys, position 4 and key 3
        // give blend 1. Using wholeKeys here would ask for key 5, and CheckKeys would restart the
        // animation.
        state.keyA = keyCount - 2;
        state.keyB = keyCount - 1;
      } else {
        wholeKeys();
      }
      break;
    default:
      state.keyA = state.keyB = 0;
      break;
  }
  CheckKeys(state);
}

// Ignores mode, speed and hold. The second key wraps too, so the last key pairs with key 0.
void MaterialAnim::StepForward(int32_t frame, MaterialAnimState& state) const {
  if (frame == state.lastFrame) return;
  state.lastFrame = frame;
  if (keyCount <= 0) return;
  state.position = std::fmod(state.position + 1.0f, float(keyCount));
  state.keyA = WholeKey(state.position);
  state.keyB = state.keyA >= 0 ? (state.keyA + 1) % keyCount : -1;
  CheckKeys(state);
}

CMatrix MaterialAnim::BuildMatrix(const MaterialAnimState& state) const {
  CMatrix result{true};
  // A state whose keys the animation lacks (never updated, or from another
  // animation) shows key 0.
  const int32_t keys = keyCount;
  if (keys <= 0) return result;
  const int32_t keyA = KeyInside(state.keyA, keys) ? state.keyA : 0;
  const int32_t keyB = KeyInside(state.keyB, keys) ? state.keyB : keyA;
  // The seven values of key a, blended toward key b's.
  const auto values = [](const MaterialAnimKey& key, float out[7]) {
    const kestrel::be_f32* in = &key.translateU;
    for (int i = 0; i < 7; ++i) out[i] = in[i];
  };
  // The fields must keep the order of MaterialAnimKey, since both are handled as seven consecutive
  // floats.
  struct {
    float translateU, translateV, scaleU, scaleV, rotateX, rotateY, rotateZ;
  } k;
  float* out = &k.translateU;
  values(Keys()[keyA], out);
  if (stepped == 0 && keyB != keyA) {
    float to[7];
    values(Keys()[keyB], to);
    for (int i = 0; i < 7; ++i) out[i] = out[i] + (to[i] - out[i]) * state.blend;
  }
  CMatrix rotation{true};
  rotation.BuildRotZ(k.rotateZ);
  rotation.RotateAroundAxis(CVector3{0.0f, 1.0f, 0.0f}, -k.rotateY);
  rotation.RotateAroundAxis(CVector3{1.0f, 0.0f, 0.0f}, -k.rotateX);
  CMatrix step{true};
  // Scale and rotation sit between a shift of the texture's middle to the origin and the shift
  // back, so they act about (0.5, 0.5). Translation comes last and is therefore neither scaled nor
  // rotated.
  result.BuildTrans(CVector3{-0.5f, -0.5f, -0.5f});
  step.BuildScale(CVector3{k.scaleU, k.scaleV, 1.0f});
  result.Multiply(result, step);
  result.Multiply(result, rotation);
  step.BuildTrans(CVector3{0.5f, 0.5f, 0.5f});
  result.Multiply(result, step);
  step.BuildTrans(CVector3{k.translateU, k.translateV, 0.0f});
  result.Multiply(result, step);
  return result;
}

void MaterialAnim::UpdateMatrices(const MaterialAnimState& state) const {
  const MaterialAnimVariables* list = variables.get();
  if (list == nullptr || list->Count() == 0) return;
  // Built once, as all targets receive the same matrix; addresses that resolve to null are
  // skipped.
  const CMatrix matrix = BuildMatrix(state);
  for (uint32_t i = 0; i < list->Count(); ++i)
    if (auto* target = kestrel::ToHost<Serialize::Matrix>(list->At(i))) target->Set(matrix);
}
