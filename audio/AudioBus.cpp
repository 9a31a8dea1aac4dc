#include "audio/AudioBus.h"

#include "audio/SoundMan.h"

namespace {

uint32_t s_slots[kNumAudioBusSlots] = {};

bool IsSlot(int slot) { return slot >= 0 && slot < kNumAudioBusSlots; }

}  // namespace

void ActivateBus(uint32_t busCrc, int slot) {
  if (!IsSlot(slot)) return;
  s_slots[slot] = busCrc;
  Vantor::SoundMan::Instance()->ActivateBus(busCrc);
}

void DeactivateBus(uint32_t busCrc, int slot) {
  if (IsSlot(slot) && s_slots[slot] == busCrc) s_slots[slot] = 0;
}

uint32_t GetActiveBus(int slot) { return IsSlot(slot) ? s_slots[slot] : 0; }
