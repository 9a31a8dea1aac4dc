#pragma once
// The per-pixel value table of Tev's evaluation (Tev.cpp, and its sixteen-pixel form
// in TevSixteen.cpp), private to TEV.

#include <cstdint>

namespace kestrel::gx::tev_slots {

// While a pixel is evaluated, every value an input can name lies in one slot of four
// components (red, green, blue, alpha): an input is a slot and, for the A* colour
// inputs, the slot's alpha in all three colour components.
enum Slot : uint8_t {
  kPrev, kReg0, kReg1, kReg2,  // registers
  kTexel, kRaster, kKonst,     // this stage's sources
  kOne, kHalfSlot, kZero,      // constants
  kSlotCount
};

}  // namespace kestrel::gx::tev_slots
