#pragma once
// Audio buses as gameplay switches them: named mixes (the CRC-32 of the bus name,
// "Death", "ShellShock", the dialogue bus) in eight priority slots, slot 0 the highest.
// The bus of the first slot that holds one is the active mix (the default bus when all
// are empty); when it changes, the sound manager activates its rows of the level's bus
// table, which fade the sounds (and the music) of their targets. Main thread.

#include <cstdint>

constexpr int kNumAudioBusSlots = 8;
// The level's default mix, by its name's CRC: it stands for an empty slot.
constexpr uint32_t kDefaultAudioBus = 0xC519129Bu;

// Puts the bus in the slot (priority clamped to 0-7; the default bus empties it) and
// activates the mix of the highest slot when it changed.
void ActivateBus(uint32_t busCrc, int priority);
// Empties the slot when it holds that bus, and re-selects the active mix.
void DeactivateBus(uint32_t busCrc, int priority);
// The bus a slot holds; 0 for an empty slot or one outside 0-7.
uint32_t GetActiveBus(int slot);
// Empties every slot and switches to the default mix at once (a level's start and restart).
void ResetBusses();
// True while the default mix is the active one.
bool DefaultBusIsActive();
// The pause keeps the active mix and plays the default one; resuming brings it back.
void SaveCurrentBuss();
void RestoreLastBuss();
