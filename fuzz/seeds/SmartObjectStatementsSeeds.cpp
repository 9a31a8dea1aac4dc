// Seeds of SmartObjectStatements_fuzz: statements of every kind of keyword, as the
// demo level's smart objects and the level writer's "do=" words write them.

#include <string>

#include "fuzz/seeds/SeedMaker.h"

namespace {

// Stores a table of statement texts as seeds, one file for each entry, without parsing them on the
// way. A new entry is all a further seed needs, and its name becomes the file name, so names must
// differ or a later text replaces an earlier one.
void MakeSmartObjectStatementsSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  // The last entry strains the arguments: thirteen numbers in one statement, then 1e39, which is
  // above the largest float of about 3.4e38, with nan and -inf beside it.
  const Seed seeds[] = {
      {"barrel",
       "CreateAnimLight BarrelFire,Fire\nDestroyAnimLight Fire\nCreateExplosion 0,BarrelTop\n"
       "EmitMeshesInVolume BarrelPiece,true,6,60,200,40,180,90,0.6,0.4,0.6,BarrelTop\n"},
      {"door", "MessageOnTimer 0.5,Open\nSendMessages Open,SideDoors\nResetHitpoints\nResetPosition\n"},
      {"effects",
       "StartParticles Smoke,Plume,Top\nStopParticles Plume\nStartSound 12 Hum\nStopSound Hum\n"
       "FadeOut 1 @Events\nFadeIn 2,@Events\nMaterialAnimation_Start\nMaterialAnimation_AdvanceFrame\n"
       "MaterialAnimation_Stop\n"},
      {"nodes", "AttachTo Crate Top\nDetachFromParent\nResetOrientation\nResetPositionAndOrientation\nDestroySelf\n"},
      {"counts", "AttachMMG 1 2 3 4 5 6 7 8 9 10 11 12 13\nEmitMesh Piece,true,1e39,nan,-inf,1,90,10\n"},
  };
  for (const Seed& seed : seeds) {
    // The length comes from the string's size, so the ending zero is not written.
    kestrel::fuzz::WriteSeed(folder, seed.name, seed.text, std::string(seed.text).size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_smartObjectStatementsSeeds, "SmartObjectStatements", MakeSmartObjectStatementsSeeds);
