// Seeds of CompartmentCollision_fuzz: a wall with two surface materials, a mesh without
// materials, and a file without triangles, written by the collision writer; and the
// demo level's collision (floors, walls, crates) as the level writer builds it.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/CollisionWriter.h"

namespace {

void MakeCompartmentCollisionSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  const Seed seeds[] = {
      {"wall",
       "vertex 20 -10 -10\nvertex 20 10 -10\nvertex 20 10 10\nvertex 20 -10 10\n"
       "triangle 0 1 2 0\ntriangle 0 2 3 1\n"
       "material 0 7 crc:Hole crc:Sparks crc:Dust\nmaterial 0x80 0 crc:Hole\n"},
      {"no_materials", "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\ntriangle 0 1 2 3\ntriangle 1 2 3 0\n"},
      {"no_triangles", "vertex 0 0 0\nmaterial 8 1 0\n"},
  };
  for (const Seed& seed : seeds) {
    kestrel::tools::CollisionSource source;
    std::string error;
    if (!kestrel::tools::ParseCollisionSource(seed.text, source, error)) continue;
    const std::vector<uint8_t> bytes = kestrel::tools::WriteCollisionFile(source);
    kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
  kestrel::tools::LevelFiles level;
  std::string error;
  if (kestrel::fuzz::BuildDemoLevel(level, error)) {
    for (const auto& member : level.archive)
      if (member.name == "2_1_Coll_C0.cdb")
        kestrel::fuzz::WriteSeed(folder, "demo_level", member.data.data(), member.data.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_compartmentCollisionSeeds, "CompartmentCollision", MakeCompartmentCollisionSeeds);
