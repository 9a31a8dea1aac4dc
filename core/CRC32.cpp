#include "core/CRC32.h"

#include <array>
#include <cstddef>

#include "core/CRC32Private.h"
#include "core/NameCrc.h"
#include "platform/arena/ByteSwap.h"

namespace kestrel::core {
namespace {

constexpr uint32_t kPolynomial = kCrc32Polynomial;

using Table = std::array<uint32_t, 256>;

// Slice 0 is the standard table: entry i is i after eight reflected shift-and-XOR
// steps with the polynomial. Slice k gives the effect of byte i followed by k zero
// bytes, so eight slices together advance the register by eight bytes in one step
// with the same result as eight single-byte steps. Built by the compiler: no
// start-up work.
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) != 0 ? (r >> 1) ^ kPolynomial : r >> 1;
    tables[0][i] = r;
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr std::array<Table, 8> kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][128] == kPolynomial &&
              kTables[0][255] == 0x2D02EF8Du);

// One byte into the register (the register here is the complemented CRC).
constexpr uint32_t Step(uint32_t reg, uint8_t byte) {
  return (reg >> 8) ^ kTables[0][(reg ^ byte) & 0xFFu];
}

// Eight bytes in one step through the sliced tables. Bytes enter the register in
// address order, low byte first, hence the little-endian loads; any alignment is fine.
inline uint32_t Step8(uint32_t reg, const uint8_t* bytes) {
  const uint32_t low = reg ^ LoadLE32(bytes);
  const uint32_t high = LoadLE32(bytes + 4);
  return kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
         kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^
         kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
         kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
}

// a times b modulo the polynomial, both in the reflected form (bit 31 is x^0).
constexpr uint32_t MultiplyModPolynomial(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (int bit = 0; bit < 32; ++bit) {
    product ^= (0u - (a >> 31)) & b;
    a <<= 1;
    b = (b >> 1) ^ ((0u - (b & 1u)) & kPolynomial);  // b times x
  }
  return product;
}

// x^power modulo the polynomial, reflected.
constexpr uint32_t PowerOfX(uint32_t power) {
  uint32_t value = 0x80000000u;  // x^0
  for (uint32_t i = 0; i < power; ++i) value = (value >> 1) ^ ((0u - (value & 1u)) & kPolynomial);
  return value;
}

// Long buffers go through in blocks of four lanes. One lane alone is bound by the
// latency of its own table loads (each step needs the register of the last); four
// independent lanes keep the loads overlapping, over twice the speed. The step is
// linear, so the register over A then B equals the register over A carried past |B|
// zero bytes, XOR the register over B started from zero. Carrying past zero bytes is
// a multiplication by a power of x, itself linear in the register's bits, so for the
// one distance needed it is a table per register byte.
constexpr size_t kLaneBytes = 1024;
constexpr size_t kBlockBytes = 4 * kLaneBytes;

constexpr std::array<Table, 4> MakeCarryTables() {
  const uint32_t pastOneLane = PowerOfX(8 * kLaneBytes);
  std::array<Table, 4> tables{};
  for (uint32_t k = 0; k < tables.size(); ++k) {
    for (uint32_t i = 0; i < 256; ++i)
      tables[k][i] = MultiplyModPolynomial(pastOneLane, i << (8 * k));
  }
  return tables;
}

constexpr std::array<Table, 4> kCarryTables = MakeCarryTables();

constexpr uint32_t CarryPastOneLane(uint32_t reg) {
  return kCarryTables[0][reg & 0xFFu] ^ kCarryTables[1][(reg >> 8) & 0xFFu] ^
         kCarryTables[2][(reg >> 16) & 0xFFu] ^ kCarryTables[3][reg >> 24];
}

constexpr bool CarryMatchesZeroBytes(uint32_t reg) {
  uint32_t stepped = reg;
  for (size_t i = 0; i < kLaneBytes; ++i) stepped = Step(stepped, 0);
  return CarryPastOneLane(reg) == stepped;
}
static_assert(CarryMatchesZeroBytes(0x13579BDFu) && CarryMatchesZeroBytes(0xFFFFFFFFu));

uint32_t UpdateBlock(uint32_t reg, const uint8_t* block) {
  const uint8_t* lane1 = block + kLaneBytes;
  const uint8_t* lane2 = block + 2 * kLaneBytes;
  const uint8_t* lane3 = block + 3 * kLaneBytes;
  uint32_t reg0 = reg, reg1 = 0, reg2 = 0, reg3 = 0;
  for (size_t i = 0; i < kLaneBytes; i += 8) {
    reg0 = Step8(reg0, block + i);
    reg1 = Step8(reg1, lane1 + i);
    reg2 = Step8(reg2, lane2 + i);
    reg3 = Step8(reg3, lane3 + i);
  }
  return CarryPastOneLane(CarryPastOneLane(CarryPastOneLane(reg0) ^ reg1) ^ reg2) ^ reg3;
}

// Save images and data checks run through here: whole blocks, then eight bytes at a
// time, then single bytes.
uint32_t UpdateBytes(uint32_t reg, const uint8_t* bytes, size_t length) {
  for (; length >= kBlockBytes; bytes += kBlockBytes, length -= kBlockBytes)
    reg = UpdateBlock(reg, bytes);
  for (; length >= 8; bytes += 8, length -= 8) reg = Step8(reg, bytes);
  for (; length > 0; ++bytes, --length) reg = Step(reg, *bytes);
  return reg;
}

// Names are short, so texts go one byte per step and need no length first.
template <typename Fold>
uint32_t UpdateText(uint32_t reg, const uint8_t* text, Fold fold) {
  for (; *text != 0; ++text) reg = Step(reg, fold(*text));
  return reg;
}

}  // namespace

uint32_t Crc32OfText(const char* text, uint32_t seed, TextFold fold) {
  if (text == nullptr) return seed;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  uint32_t reg = ~seed;
  switch (fold) {
    case TextFold::None:
      reg = UpdateText(reg, bytes, [](uint8_t b) { return b; });
      break;
    case TextFold::AsciiLetters:
      reg = UpdateText(reg, bytes, [](uint8_t b) {
        return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 0x20) : b;
      });
      break;
    case TextFold::ClearBit5:
      reg = UpdateText(reg, bytes, [](uint8_t b) { return static_cast<uint8_t>(b & 0xDFu); });
      break;
  }
  return ~reg;
}

}  // namespace kestrel::core

namespace ZQ {

using kestrel::core::Crc32OfText;
using kestrel::core::TextFold;

uint32_t CRC32::CalcString(const char* text) { return Crc32OfText(text, 0, TextFold::None); }

uint32_t CRC32::CalcIString(const char* text) {
  return Crc32OfText(text, 0, TextFold::AsciiLetters);
}

uint32_t CRC32::CalcMem(const void* data, uint32_t length, uint32_t seed) {
  if (data == nullptr || length == 0) return seed;
  return ~kestrel::core::UpdateBytes(~seed, static_cast<const uint8_t*>(data), length);
}

}  // namespace ZQ
