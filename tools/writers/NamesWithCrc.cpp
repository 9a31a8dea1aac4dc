#include "tools/writers/NamesWithCrc.h"

#include <cctype>
#include <vector>

#include "core/CRC32.h"

namespace kestrel::tools {

namespace {

// The suffix letters run from 'h' to 'o' (or 'H' to 'O'): each carries three free bits,
// and 14 of them give the 32 independent bits a CRC-32 needs with room to spare.
constexpr char kBaseLetter = 'h';
constexpr char kUpperBaseLetter = 'H';
constexpr int kFreeBitsPerLetter = 3;
constexpr int kLetters = 14;

uint32_t Crc(const std::string& name) { return ZQ::CRC32::CalcString(name.c_str()); }

std::string NameWithCrcFrom(const std::string& prefix, uint32_t id, char baseLetter) {
  std::string name = prefix + std::string(kLetters, baseLetter);
  const uint32_t base = Crc(name);
  // For names of one length the CRC-32 is affine in the bits: flipping a set of bits
  // changes it by the XOR of what each bit alone changes. Solve for the set that
  // changes it by base ^ id (Gaussian elimination over GF(2)).
  struct Column {
    uint32_t effect = 0;
    uint64_t bits = 0;  // which free bits make up this combination
  };
  Column basis[32];  // by the leading bit of the effect
  auto flip = [&](std::string& text, int bit) {
    text[prefix.size() + bit / kFreeBitsPerLetter] ^= static_cast<char>(1 << (bit % kFreeBitsPerLetter));
  };
  for (int bit = 0; bit < kLetters * kFreeBitsPerLetter; ++bit) {
    std::string flipped = name;
    flip(flipped, bit);
    Column column{Crc(flipped) ^ base, uint64_t{1} << bit};
    for (int leading = 31; leading >= 0 && column.effect != 0; --leading) {
      if ((column.effect >> leading & 1u) == 0) continue;
      if (basis[leading].effect == 0) {
        basis[leading] = column;
        break;
      }
      column.effect ^= basis[leading].effect;
      column.bits ^= basis[leading].bits;
    }
  }
  uint32_t wanted = base ^ id;
  uint64_t chosen = 0;
  for (int leading = 31; leading >= 0; --leading) {
    if ((wanted >> leading & 1u) == 0 || basis[leading].effect == 0) continue;
    wanted ^= basis[leading].effect;
    chosen ^= basis[leading].bits;
  }
  for (int bit = 0; bit < kLetters * kFreeBitsPerLetter; ++bit) {
    if (chosen >> bit & 1u) flip(name, bit);
  }
  return name;
}

}  // namespace

std::string NameWithCrc(const std::string& prefix, uint32_t id) { return NameWithCrcFrom(prefix, id, kBaseLetter); }

std::string UpperCaseNameWithCrc(const std::string& prefix, uint32_t id) {
  std::string upper = prefix;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return NameWithCrcFrom(upper, id, kUpperBaseLetter);
}

}  // namespace kestrel::tools
