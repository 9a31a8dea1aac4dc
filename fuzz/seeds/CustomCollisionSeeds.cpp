// Seeds of CustomCollision_fuzz: a definition with each kind of shape, one with more
// shapes and hull vertices than it declares, and shapes naming no definition.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

void MakeCustomCollisionSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  // Field ids: @0x8A72039F box count, @0xB66E2CF6 capsule count, @0x8CF32744 hull
  // count, @0x11F75418 the shape's definition, @0x2A8562FA vertex count.
  const Seed seeds[] = {
      {"every_kind",
       "resource Crate CustomCollisionType\n"
       " field @0x8A72039F 1 i:1\n field @0xAD843A07 1 i:1\n field @0xB66E2CF6 1 i:1\n field @0x8CF32744 1 i:1\n"
       "resource B BoxCollisionType\n field @0x11F75418 1 crc:Crate\n field width 1 f:1\n field height 1 f:2\n"
       " field length 1 f:3\n field position 1 f:0 f:0 f:1\n field rotation 1 f:0 f:0 f:0.7071 f:0.7071\n"
       "resource S SphereCollisionType\n field @0x11F75418 1 crc:Crate\n field radius 1 f:0.5\n"
       "resource C CapsuleCollisionType\n field @0x11F75418 1 crc:Crate\n field radius 1 f:0.5\n field length 1 f:2\n"
       "resource H ConvexHullCollisionType\n field @0x11F75418 1 crc:Crate\n field @0x2A8562FA 1 i:4\n"
       " field vertex 1 f:0 f:0 f:0\n field vertex 1 f:1 f:0 f:0\n field vertex 1 f:0 f:1 f:0\n"
       " field vertex 1 f:0 f:0 f:1\n"},
      {"over_declared",
       "resource Crate CustomCollisionType\n field @0x8A72039F 1 i:1\n field @0x8CF32744 1 i:1\n"
       "resource B1 BoxCollisionType\n field @0x11F75418 1 crc:Crate\n field width 1 f:1\n"
       "resource B2 BoxCollisionType\n field @0x11F75418 1 crc:Crate\n field width 1 f:1\n"
       "resource H ConvexHullCollisionType\n field @0x11F75418 1 crc:Crate\n field @0x2A8562FA 1 i:1\n"
       " field vertex 1 f:0 f:0 f:0\n field vertex 1 f:1 f:1 f:1\n"},
      {"orphans",
       "resource B BoxCollisionType\n field @0x11F75418 1 crc:Nowhere\n field width 1 f:1\n"
       "resource Crate CustomCollisionType\n field @0x8A72039F 1 i:-5\n"},
  };
  for (const Seed& seed : seeds) {
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(seed.text, &error);
    if (error.empty()) kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_customCollisionSeeds, "CustomCollision", MakeCustomCollisionSeeds);
