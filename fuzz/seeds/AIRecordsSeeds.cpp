// Seeds of AIRecords_fuzz: the demo level's tactics lists and voice-call tuning as a
// level stream of their own.

#include "fuzz/seeds/SeedMaker.h"

namespace {

void MakeAIRecordsSeeds(const std::string& folder) {
  kestrel::fuzz::WriteDemoLevelSeed(folder, "demo_ai", {"TacticsListType", "AIDTunableParametersType"});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_aiRecordsSeeds, "AIRecords", MakeAIRecordsSeeds);
