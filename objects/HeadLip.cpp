/*
 * Turns the loudness of voice streams into jaw movement and keeps a speaker's look-at target
 * current. InitFilterData claims a handle entry and puts its index in the filter definition;
 * LipSyncFilterCreate ties that index to a jaw slot, LipSyncFilterUpdate raises the slot's peak,
 * and PropagateJawValues follows the index back to the receiver. InitClass empties both tables, so
 * it must come before the first claim.
 */
#include "objects/HeadLip.h"

#include <cmath>
#include <cstring>

HeadLip::Handle HeadLip::g_SoldierLipsyncHandles[HeadLip::kNumHandles];
SoldierJawInfo HeadLip::g_setOfLipSyncSoldiers[HeadLip::kNumSlots];

void HeadLip::InitClass() {
  InitHandles();
  InitSlots();
}

void HeadLip::InitHandles() {
  for (Handle& entry : g_SoldierLipsyncHandles) {
    entry.speaker.Set(nullptr);
    entry.receiver = nullptr;
  }
}

void HeadLip::InitSlots() {
  for (SoldierJawInfo& slot : g_setOfLipSyncSoldiers) {
    slot.handle.store(-1, std::memory_order_relaxed);
    slot.jaw.store(0.0f, std::memory_order_relaxed);
  }
}

void HeadLip::InitFilterData(ISubject* speaker, IJawReceiver* receiver) {
  m_filter = StreamFilterDef{};
  for (int index = 0; index < kNumHandles; ++index) {
    Handle& entry = g_SoldierLipsyncHandles[index];
    // An entry is free once its weak reference reads null, so a destroyed speaker's entry is
    // reused without an explicit release.
    if (entry.speaker) continue;
    entry.speaker.Set(speaker);
    entry.receiver = receiver;
    m_filter.handle = index;
    m_filter.value0 = kFilterValue0;
    m_filter.value1 = kFilterValue1;
    m_filter.create = &LipSyncFilterCreate;
    m_filter.update = &LipSyncFilterUpdate;
    m_filter.restore = &LipSyncFilterRestore;
    return;
  }
}

void HeadLip::LipSyncFilterCreate(void* instance, int handle, int) {
  auto* filter = static_cast<StreamFilterInstance*>(instance);
  filter->privateData = nullptr;
  for (SoldierJawInfo& slot : g_setOfLipSyncSoldiers) {
    if (slot.handle.load(std::memory_order_relaxed) != -1) continue;
    // A stream without a slot plays without lip sync (its updates only copy).
    slot.jaw.store(0.0f, std::memory_order_relaxed);
    slot.handle.store(handle, std::memory_order_relaxed);
    filter->privateData = &slot;
    return;
  }
}

int HeadLip::LipSyncFilterUpdate(void* instance, int count, void* input, void* output, int) {
  auto* filter = static_cast<StreamFilterInstance*>(instance);
  if (filter->chained != nullptr && filter->chainedDef != nullptr && filter->chainedDef->update != nullptr) {
    // The buffers go in swapped: the chained filter writes its result to `input`, where the loop
    // below reads it. A result of 0 or less ends the update with the jaw untouched.
    const int chained = filter->chainedDef->update(filter->chained, count, output, input, filter->chainedFlags);
    if (chained <= 0) return chained;
  }
  const float* from = static_cast<const float*>(input);
  float* to = static_cast<float*>(output);
  float peak = 0.0f;
  for (int i = 0; i < count; ++i) {
    to[i] = from[i];
    peak = std::fmax(peak, std::fabs(from[i]));
  }
  if (auto* slot = static_cast<SoldierJawInfo*>(filter->privateData)) {
    // Several updates can fall in one frame, so only a louder peak replaces the jaw: 16384 gives
    // 0.5, and a following 8192 (0.25) leaves it.
    const float candidate = peak * kJawScale;
    if (candidate > slot->jaw.load(std::memory_order_relaxed)) slot->jaw.store(candidate, std::memory_order_relaxed);
  }
  return count;
}

void HeadLip::LipSyncFilterRestore(void* instance) {
  auto* filter = static_cast<StreamFilterInstance*>(instance);
  if (auto* slot = static_cast<SoldierJawInfo*>(filter->privateData)) slot->handle.store(-1, std::memory_order_relaxed);
  filter->privateData = nullptr;
}

void HeadLip::PropagateJawValues() {
  for (SoldierJawInfo& slot : g_setOfLipSyncSoldiers) {
    const int32_t handle = slot.handle.load(std::memory_order_relaxed);
    if (handle < 0 || handle >= kNumHandles) continue;
    Handle& entry = g_SoldierLipsyncHandles[handle];
    // The receiver is a plain pointer that stays set when the speaker is destroyed, so the weak
    // reference is what decides whether to call it.
    if (!entry.speaker || entry.receiver == nullptr) continue;
    entry.receiver->SetJawValue(slot.jaw.load(std::memory_order_relaxed));
    slot.jaw.store(0.0f, std::memory_order_relaxed);
  }
}

void HeadLip::Update() {
  if (m_lookAtActive == 0 || m_lookAtSource == nullptr) return;
  switch (m_lookAtKind) {
    // The target keeps its last position when the look-at ends.
    case LOOK_AT_NONE:
      m_lookAtActive = 0;
      break;
    case LOOK_AT_ICS_POINT:
    case LOOK_AT_DIALOG_TRIGGER:
      m_lookAtTarget = m_lookAtSource->GetTrackingTargetPosition();
      break;
    default:
      break;
  }
}
