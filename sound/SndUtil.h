#pragma once
// Small helpers the whole engine shares: a byte copier, a buffer grower, an intrusive
// doubly linked list, the engine's pseudo-random generator, series sine, cosine and
// square root, prime sizing for delay lines, rounding, and big-endian reads.
// The generator and the lists are used only under the engine lock.

#include <cstddef>
#include <cstdint>

namespace Snd::Util {
// Forward copy with the widest access both pointers allow; nothing when the length
// is 0 or the pointers are equal. The ranges must not overlap.
void MemCpy(void* destination, const void* source, uint32_t length);
// Grows a heap buffer to hold `needed` elements: from 0 to exactly `needed`,
// otherwise doubling. The old contents are kept.
void ReallocBuf(void** buffer, uint32_t* capacity, uint32_t needed, uint32_t elementSize);
}  // namespace Snd::Util

// A node embedded at the start of a listed object.
struct SNDLINKNODE {
  SNDLINKNODE* next;
  SNDLINKNODE* previous;
};
struct SNDLINKLIST {
  SNDLINKNODE* head;
  SNDLINKNODE* tail;
  int32_t count;
};
void SNDLINKI_init(SNDLINKLIST* list);
void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node);      // at the head
void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node);
SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list);                   // the head, null when empty
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node);

// The generator: six 32-bit words, seeded from six constants.
extern uint32_t SNDIrandseed[6];
extern const uint32_t SNDIrandseedorig[6];
void SNDI_randomseed(uint32_t seed);
// One step of the generator on a six-word state (w0 most significant); returns w0.
// The music engine runs its own state through the same step.
uint32_t SNDI_randomstep(uint32_t* state);
uint32_t iSNDrandom();
// A symmetric random offset in [-spread, spread) for a spread clamped to [0, 65536].
int randrange(int spread);

float SNDI_sin(float radians);
float SNDI_cos(float radians);
// The square root of 1 + x by its series.
float SNDI_rootof1plusx(float x);
// The largest c with c * (c + 1) <= n.
int SNDI_cheapsqrt(int n);
// The prime length of a delay line of `milliseconds` at `rate`.
int SNDI_findprime(int milliseconds, int rate);
// 16 times the prime for rate / 16.
int SNDI_findmult16(int milliseconds, int rate);
// Nearest integer, halves away from zero.
int SNDI_ftoiround(float value);
int SNDI_ftoifast(float value);
// A big-endian value of 0 to 4 bytes; 1, 2 and 3-byte values are sign-extended.
int32_t SNDI_getb(const void* address, int bytes);

namespace ENDIAN {
// Copies the two bytes in order when bigEndian is 1, swapped otherwise.
void PutU(int bigEndian, uint16_t* destination, const uint16_t* source);
}  // namespace ENDIAN
