#pragma once
// The movie package the front end loads: one archive "NAME.big" holding the movie's
// members, each named after the movie's base name with a suffix: ".vyx" (movie data),
// ".const" (constants), and when the movie has them ".o" (its shapes' models),
// ".gsh" (its bitmaps), ".asf" (its sound bank) and ".asf_lut" (its sound table: a
// big-endian entry count at byte 4 and from byte 8 entries of bank handle (0 in the
// file), sound id and patch number, 32 bits each).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/BigWriter.h"

namespace kestrel::tools {

struct VyxPackageSound {
  int32_t soundId = 0;  // the movie's sound character
  int32_t patch = 0;    // in the package's sound bank
};

struct VyxPackage {
  std::string baseName;
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
  std::vector<uint8_t> models;      // empty: no ".o" member
  std::vector<uint8_t> bitmaps;     // empty: no ".gsh" member
  std::vector<uint8_t> soundBank;   // empty: no ".asf" member
  std::vector<VyxPackageSound> sounds;  // with a sound bank: the ".asf_lut" member
};

// The members in the order above.
std::vector<BigMember> VyxPackageMembers(const VyxPackage& package);
// The archive. False with `error` set when it cannot be written.
bool WriteVyxPackage(const VyxPackage& package, std::vector<uint8_t>& archive, std::string& error);

}  // namespace kestrel::tools
