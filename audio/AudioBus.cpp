/*
 * Keeps one requested mix per priority slot and tells the sound manager only when the winning mix
 * changes. Zero marks an empty slot, so the default bus is stored as zero and chosen when no slot
 * is filled.
 */
#include "audio/AudioBus.h"

#include "audio/SoundMan.h"
#include "core/MathFun.h"

namespace {

uint32_t s_slots[kNumAudioBusSlots] = {};
uint32_t s_lastActivated = kDefaultAudioBus;
uint32_t s_savedBus = kDefaultAudioBus;
int s_savedSlot = 0;

int AudioBusSlot(int priority) { return MathFunClamp(priority, 0, kNumAudioBusSlots - 1); }

uint32_t HighestAudioBus(int* slot) {
  for (int i = 0; i < kNumAudioBusSlots; ++i) {
    if (s_slots[i] != 0) {
      if (slot != nullptr) *slot = i;
      return s_slots[i];
    }
  }
  if (slot != nullptr) *slot = 0;
  return kDefaultAudioBus;
}

}  // namespace

void ActivateBus(uint32_t busCrc, int priority) {
  if (Vantor::SoundMan::Instance()->IsSoundDisabled()) return;
  s_slots[AudioBusSlot(priority)] = busCrc == kDefaultAudioBus ? 0 : busCrc;
  const uint32_t active = HighestAudioBus(nullptr);
  if (active == s_lastActivated) return;
  s_lastActivated = active;
  if (Vantor::SoundMan::m_bSchedulerInitialized) Vantor::SoundMan::Instance()->ActivateBus(active);
}

void DeactivateBus(uint32_t busCrc, int priority) {
  // Compared first, so a bus that has since replaced this one in the slot stays. Passing 0 empties
  // the slot and lets the next one win: with only A in slot 2 and B in slot 5, removing A makes B
  // active.
  if (s_slots[AudioBusSlot(priority)] == busCrc) ActivateBus(0, priority);
}

uint32_t GetActiveBus(int slot) { return slot >= 0 && slot < kNumAudioBusSlots ? s_slots[slot] : 0; }

void ResetBusses() {
  for (uint32_t& slot : s_slots) slot = 0;
  s_lastActivated = kDefaultAudioBus;
  if (Vantor::SoundMan::m_bSchedulerInitialized) Vantor::SoundMan::Instance()->ActivateBusImmediate(kDefaultAudioBus);
}

bool DefaultBusIsActive() { return s_lastActivated == kDefaultAudioBus; }

void SaveCurrentBuss() { s_savedBus = HighestAudioBus(&s_savedSlot); }

void RestoreLastBuss() { ActivateBus(s_savedBus, s_savedSlot); }
