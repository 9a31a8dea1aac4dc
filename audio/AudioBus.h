#pragma once
// Audio buses: named mixes (the CRC-32 of the bus name, "Death", "ShellShock") that
// gameplay switches on and off in one of a few priority slots. Nothing is mixed: each
// slot keeps the bus it holds. Main thread.

#include <cstdint>

constexpr int kNumAudioBusSlots = 8;

// Puts the bus in the slot (replacing what it held); slots outside 0-7 are ignored.
void ActivateBus(uint32_t busCrc, int slot);
// Empties the slot when it holds that bus.
void DeactivateBus(uint32_t busCrc, int slot);
// The bus a slot holds; 0 for an empty slot or one outside 0-7.
uint32_t GetActiveBus(int slot);
