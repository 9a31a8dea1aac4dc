// Seeds of EffectTypes_fuzz: the demo level's effect types (procedural and mesh
// particles, billboards, strips, glares and sprites) as a level stream of their own.

#include "fuzz/seeds/SeedMaker.h"

namespace {

void MakeEffectTypesSeeds(const std::string& folder) {
  kestrel::fuzz::WriteDemoLevelSeed(folder, "demo_effects",
                                    {"ProcParticleType", "MeshParticleType", "BillboardType", "StripType",
                                     "GlareType", "SpriteType"});
  kestrel::fuzz::WriteDemoLevelSeed(folder, "demo_particles", {"ProcParticleType"});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_effectTypesSeeds, "EffectTypes", MakeEffectTypesSeeds);
