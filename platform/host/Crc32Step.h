#pragma once
// The CRC-32 every checksum and name id of the program takes: the reflected polynomial
// (bit 0 is the x^31 term), a register that starts all ones and a complemented result.
// Here one byte goes into the register a bit at a time, which the compiler can run:
// core/NameCrc.h builds its ids with it and the host layer its own checksums;
// core/CRC32.h computes the same CRC from tables. Header only.

#include <cstdint>

inline constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;

namespace kestrel::host {

// One byte into the register of a CRC (the register is the complemented CRC).
constexpr uint32_t Crc32StepBitwise(uint32_t reg, uint8_t byte) {
  reg ^= byte;
  for (int bit = 0; bit < 8; ++bit) reg = (reg & 1u) != 0 ? (reg >> 1) ^ kCrc32Polynomial : reg >> 1;
  return reg;
}

}  // namespace kestrel::host
