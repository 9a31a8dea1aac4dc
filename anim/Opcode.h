#pragma once
// A clip opcode: a record that fires when a playing clip passes its frame (12 bytes,
// big-endian, as the state files hold them):
//   0 u16 frame (its time is frame / Animation::ms_fPlaybackRate seconds)
//   2 u16 type
//   4 u16 value: for type 0xC811 (core pose) the low 16 bits of the core-pose id
//   6 u16 further data: for 0xC811 the high 16 bits
//   8 4 bytes further data for the opcode handler
// The playback task itself reads types 0xC811 (core pose) and 0xC813 (hold); every
// record of any type also goes to the character's opcode handler.

#include <cstdint>

#include "core/BigEndian.h"

namespace ORVO::Character {

struct Opcode {
  static constexpr uint16_t kCorePose = 0xC811;
  static constexpr uint16_t kHold = 0xC813;

  kestrel::be_u16 frame;
  kestrel::be_u16 type;
  kestrel::be_u16 parameterLow;
  kestrel::be_u16 parameterHigh;
  kestrel::be_u16 extra;
  kestrel::be_u16 extra2;

  // The 32-bit value: the u16 at 4 low, the u16 at 6 high.
  uint32_t GetParameter() const {
    return (static_cast<uint32_t>(parameterHigh) << 16) + static_cast<uint32_t>(parameterLow);
  }

  // The character's receiver of opcodes (its only operation).
  class Handler {
   public:
    virtual ~Handler() = default;
    // True when the opcode's type was handled.
    virtual bool Execute(Opcode& opcode) = 0;
  };
};
static_assert(sizeof(Opcode) == 12);

}  // namespace ORVO::Character
