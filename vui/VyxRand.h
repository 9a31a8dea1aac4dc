#pragma once
// The movie player's own random numbers: a Mersenne Twister (MT19937) seeded with
// the 69069 multiplier, from the default seed 4357 unless seeded. Main thread only.

#include <cstdint>

uint32_t VyxRand();
void VyxSeedRand(uint32_t seed);
