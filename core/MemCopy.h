#pragma once
// Memory copy and fill routines of the platform layer.

#include <cstdint>

// Forward copy; nothing when count is 0 or the addresses are equal.
void MEM_copy(void* destination, const void* source, uint32_t count);
// As MEM_copy, but correct when the destination lies inside the source range.
void MEM_move(void* destination, const void* source, uint32_t count);
// Stores the 32-bit pattern as the console did: whole big-endian words over the
// aligned middle, its low 16 or low 8 bits into an unaligned head and tail. Callers
// pass a pattern with the same byte in every position, or a 32-bit colour.
void MEM_fill(void* destination, uint32_t value, uint32_t count);
void MEM_clear(void* destination, uint32_t count);
