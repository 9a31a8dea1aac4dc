// Seeds of SkeletonImage_fuzz: the demo level's animated-object and soldier types with
// their skeleton and hit-box images, as the level writer writes them.

#include <string>

#include "fuzz/seeds/SeedMaker.h"

namespace {

void MakeSkeletonImageSeeds(const std::string& folder) {
  kestrel::fuzz::WriteDemoLevelSeed(folder, "demo", {"AnimObjectType", "SkeletonFile", "CharacterCollisionFile"});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_skeletonImageSeeds, "SkeletonImage", MakeSkeletonImageSeeds);
