// Seeds of SaveImage_fuzz: a sealed image of zeros (a profile the check takes), the
// same left unsealed, a sealed one whose first bytes are all set, and a short one.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"

namespace {

void Write(const std::string& folder, const std::string& name, uint8_t seal, size_t bytes, uint8_t fill) {
  std::vector<uint8_t> seed(1 + bytes, fill);
  seed[0] = seal;
  kestrel::fuzz::WriteSeed(folder, name, seed.data(), seed.size());
}

void MakeSaveImageSeeds(const std::string& folder) {
  Write(folder, "sealed", 1, 2600, 0x00);
  Write(folder, "unsealed", 0, 2600, 0x00);
  Write(folder, "filled", 1, 64, 0xFF);
  Write(folder, "short", 1, 3, 0x00);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_saveImageSeeds, "SaveImage", MakeSaveImageSeeds);
