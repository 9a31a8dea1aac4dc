/*
 * Gathers independent helpers that allocate nothing, apart from the buffer grower. The random
 * functions share one six-word state, so each draw changes what the next caller gets. List nodes
 * live inside their owners' objects, so linking and unlinking only rewrites pointers and the
 * count. The delay-line sizes build on each other: the multiple of 16 uses the prime search, which
 * takes its divisor limit from the integer root.
 */
#include "sound/SndUtil.h"

#include <cstring>

#include "core/MathFun.h"
#include "sound/SndMemory.h"

using kestrel::core::kTwoPi;

namespace Snd::Util {

void MemCpy(void* destination, const void* source, uint32_t length) {
  if (length == 0 || destination == source) return;
  // The widest access both pointers allow gives the same bytes as a plain copy; the
  // host's copy already picks its access width, so it stands in for the three loops.
  std::memcpy(destination, source, length);
}

void ReallocBuf(void** buffer, uint32_t* capacity, uint32_t needed, uint32_t elementSize) {
  if (*capacity >= needed) return;
  const uint32_t old = *capacity;
  // Capacity 4 with 9 needed grows to 8, then 16. Starting from 0 takes the needed count, as
  // doubling 0 would never end.
  uint32_t grown = old == 0 ? needed : old;
  while (grown < needed) grown *= 2;
  void* block = SNDMEMI_allocz(grown * elementSize);
  if (block == nullptr) return;  // the caller keeps its old buffer and capacity
  if (*buffer != nullptr) {
    MemCpy(block, *buffer, old * elementSize);
    SNDMEMI_free(*buffer);
  }
  *buffer = block;
  *capacity = grown;
}

}  // namespace Snd::Util

void SNDLINKI_init(SNDLINKLIST* list) { *list = {}; }

void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->previous = nullptr;
  node->next = list->head;
  if (list->head != nullptr) list->head->previous = node;
  else list->tail = node;
  list->head = node;
  ++list->count;
}

void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->next = nullptr;
  node->previous = list->tail;
  if (list->tail != nullptr) list->tail->next = node;
  else list->head = node;
  list->tail = node;
  ++list->count;
}

SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list) {
  SNDLINKNODE* node = list->head;
  if (node != nullptr) SNDLINKI_remove(list, node);
  return node;
}

// The node must be in this list: a null neighbour is taken to mean that end of the list, so an
// unlinked node would empty it.
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node) {
  if (node->previous != nullptr) node->previous->next = node->next;
  else list->head = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  else list->tail = node->previous;
  node->next = node->previous = nullptr;
  --list->count;
}

const uint32_t SNDIrandseedorig[6] = {4063039062u, 2284922601u, 3324304687u,
                                      117621916u,  2654289789u, 1876900708u};
uint32_t SNDIrandseed[6] = {4063039062u, 2284922601u, 3324304687u,
                            117621916u,  2654289789u, 1876900708u};

// Sums wrap at 32 bits; seed 0 brings back the starting state.
void SNDI_randomseed(uint32_t seed) {
  for (int i = 0; i < 6; ++i) SNDIrandseed[i] = seed + SNDIrandseedorig[i];
}

uint32_t SNDI_randomstep(uint32_t* s) {
  // Each word adds the one after it plus that addition's carry, from s4 up to s0.
  const uint32_t old4 = s[4];
  s[4] += s[5];
  // An unsigned sum smaller than its old value has wrapped.
  uint32_t carry = s[4] < old4 ? 1u : 0u;
  for (int i = 3; i >= 0; --i) {
    const uint32_t old = s[i];
    s[i] += s[i + 1] + carry;
    carry = s[i] < old ? 1u : 0u;
  }
  // Then the six words count up as one 192-bit number.
  for (int i = 5; i >= 0; --i) {
    // Only a word that wraps to 0 carries into the next more significant one.
    if (++s[i] != 0) break;
  }
  return s[0];
}

uint32_t iSNDrandom() { return SNDI_randomstep(SNDIrandseed); }

int randrange(int spread) {
  if (spread < 0) spread = 0;
  if (spread > 65536) spread = 65536;
  // r runs from -16384 to 16383, so spread 100 gives -100 to 99. The clamp keeps the product
  // within 32 bits.
  const int32_t r = static_cast<int32_t>(iSNDrandom() & 0x7FFF) - 0x4000;
  return (r * spread) >> 14;
}

float SNDI_sin(float x) {
  while (x > kTwoPi) x -= kTwoPi;
  const float x2 = x * x;
  float term = x;
  float sum = x;
  for (int n = 3; n <= 15; n += 2) {
    term = -term * x2 / static_cast<float>((n - 1) * n);
    sum += term;
  }
  return sum;
}

float SNDI_cos(float x) {
  while (x > kTwoPi) x -= kTwoPi;
  const float x2 = x * x;
  float term = 1.0f;
  float sum = 1.0f;
  for (int n = 2; n <= 16; n += 2) {
    term = -term * x2 / static_cast<float>((n - 1) * n);
    sum += term;
  }
  return sum;
}

// Each term is made from the one before: x/2, -x²/8, x³/16, up to the seventh power. The series
// converges only for x from -1 to 1.
float SNDI_rootof1plusx(float x) {
  const float a = x / 2.0f;
  const float b = -a * x / 4.0f;
  const float c = -b * x / 2.0f;
  const float d = -5.0f * c * x / 8.0f;
  const float e = -7.0f * d * x / 10.0f;
  const float f = -3.0f * e * x / 4.0f;
  const float g = -0.7857f * f * x;
  return 1.0f + a + b + c + d + e + f + g;
}

// For 12 this gives 3, as 3 * 4 fits and 4 * 5 does not. For 9 it gives 2, one below the true
// root. Negative input gives 0.
int SNDI_cheapsqrt(int n) {
  int c = 0;
  while (static_cast<int64_t>(c + 1) * (c + 2) <= n) ++c;
  return c;
}

int SNDI_findprime(int milliseconds, int rate) {
  int64_t n = static_cast<int64_t>(milliseconds) * rate / 1000;
  // From 3 up, the trial divisors stay below n; 2 would be divided by itself.
  if (n < 3) n = 3;
  for (;;) {
    const int c = SNDI_cheapsqrt(static_cast<int>(n));
    bool divisible = false;
    // The limit is c + 1 because c can be one short of the root: 9 has c = 2 and needs divisor 3.
    // 10 ms at 48000 starts from 480 and ends at 487.
    for (int j = 2; j <= c + 1 && !divisible; ++j) divisible = n % j == 0;
    if (!divisible) return static_cast<int>(n);
    ++n;
  }
}

int SNDI_findmult16(int milliseconds, int rate) { return 16 * SNDI_findprime(milliseconds, rate / 16); }

int SNDI_ftoiround(float value) {
  // The cast cuts toward zero, so negatives need half taken off: -2.5 becomes -3.
  return static_cast<int>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

int SNDI_ftoifast(float value) { return SNDI_ftoiround(value); }

int32_t SNDI_getb(const void* address, int bytes) {
  const auto* p = static_cast<const uint8_t*>(address);
  if (bytes <= 0) return 0;
  uint32_t value = 0;
  for (int i = 0; i < bytes && i < 4; ++i) value = value << 8 | p[i];
  if (bytes < 4) {
    const uint32_t sign = 1u << (bytes * 8 - 1);
    // Fills the bits above the sign bit: the single byte 0xFE becomes -2. Four bytes already fill
    // the word.
    if ((value & sign) != 0) value |= ~((sign << 1) - 1);
  }
  return static_cast<int32_t>(value);
}

namespace ENDIAN {

void PutU(int bigEndian, uint16_t* destination, const uint16_t* source) {
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  auto* out = reinterpret_cast<uint8_t*>(destination);
  // Both bytes are read before either is written, so source and destination may be the same.
  const uint8_t first = in[0];
  const uint8_t second = in[1];
  out[0] = bigEndian == 1 ? first : second;
  out[1] = bigEndian == 1 ? second : first;
}

}  // namespace ENDIAN
