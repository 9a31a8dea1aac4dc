// Seeds of ClipBank_fuzz: the demo level's level data and its clip bank as the level
// writer writes them.

#include <string>

#include "fuzz/seeds/SeedMaker.h"

namespace {

void MakeClipBankSeeds(const std::string& folder) {
  kestrel::fuzz::WriteDemoLevelSeed(folder, "demo", {"FileTypeAnimationBank", "LevelSpecificDataType"});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_clipBankSeeds, "ClipBank", MakeClipBankSeeds);
