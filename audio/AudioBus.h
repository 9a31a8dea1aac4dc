#pragma once
// Audio buses as gameplay switches them: named mixes (the CRC-32 of the bus name,
// "Death", "ShellShock") in one of a few priority slots. Activating a bus also
// activates its rows of the level's bus table in the sound manager, which fade the
// sounds (and the music) of their targets; a slot keeps the bus it holds. Main thread.

#include <cstdint>

constexpr int kNumAudioBusSlots = 8;

// Puts the bus in the slot (replacing what it held) and activates it; slots outside
// 0-7 are ignored.
void ActivateBus(uint32_t busCrc, int slot);
// Empties the slot when it holds that bus (the bus's fades stay as they are).
void DeactivateBus(uint32_t busCrc, int slot);
// The bus a slot holds; 0 for an empty slot or one outside 0-7.
uint32_t GetActiveBus(int slot);
