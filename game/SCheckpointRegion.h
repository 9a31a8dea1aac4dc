#pragma once
// The checkpoint region of the core settings block: one contiguous run of fields
// that a checkpoint store copies whole into the settings object's slot backup and a
// checkpoint restore copies whole back. The core settings block is persistent (it
// survives a console restart), so this is a console record: fixed layout, words
// big-endian.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "game/BitBuffer.h"

struct SCheckpointRegion {
  static constexpr int kProgressWords = 205;
  static constexpr int kBytePairs = 12;

  uint8_t savePoint = 0;        // save-point id in bits 2-7
  uint8_t checkpointFlags = 0;  // map variation in bits 4-7
  kestrel::be_u32 levelProgress[kProgressWords] = {};
  uint8_t bytePairs[kBytePairs][2] = {};
  uint8_t bitBuffer[BitBuffer::kBufferBytes] = {};  // the checkpoint bit stream
  kestrel::be_u32 words[2] = {};
};

static_assert(offsetof(SCheckpointRegion, levelProgress) == 2);
static_assert(offsetof(SCheckpointRegion, bytePairs) == 822);
static_assert(offsetof(SCheckpointRegion, bitBuffer) == 846);
static_assert(offsetof(SCheckpointRegion, words) == 35662);
static_assert(sizeof(SCheckpointRegion) == 35670);
