// Seeds of SmartObjectRecords_fuzz: the demo level's paratrooper archetype and
// parachute type as the level writer writes them, a smart object with a transition,
// levels of detail and thresholds, and one with more records than announced.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SmartObjectWriter.h"

namespace {

void MakeSmartObjectRecordsSeeds(const std::string& folder) {
  kestrel::tools::LevelStreamDescription level;
  kestrel::tools::LevelStreamResource archetype;
  std::string error;
  if (kestrel::tools::MakeArchetypeResource("Paratrooper", {"health=100", "fov=90", "min-descent=4", "max-descent=6",
                                                            "parachute-fade=2"},
                                            archetype, error)) {
    level.resources.push_back(archetype);
  }
  kestrel::tools::SmartObjectSource parachute;
  parachute.name = "Parachute";
  parachute.mesh = "ParachuteCanopy";
  for (kestrel::tools::LevelStreamResource& resource : kestrel::tools::MakeSmartObjectResources(parachute)) {
    level.resources.push_back(resource);
  }
  const std::vector<uint8_t> levelBytes = kestrel::tools::BuildLevelStream(level);
  kestrel::fuzz::WriteSeed(folder, "parachute", levelBytes.data(), levelBytes.size());

  struct Seed {
    const char* name;
    const char* text;
  };
  // Field ids: @0xA393D2FB state, @0x8017288B threshold, @0x795A6533 name, @0xB4D386AD
  // initial, @0xB28276EA transition, @0x8B7C3DD3 LOD level, @0x0DE54B15 LOD index,
  // @0xA8AFE3CB target, @0x3BAE0AA7 event, @0x47CC8C92 action, @0x74590CC9 percentage,
  // @0xF29CEA7B collision groups.
  const Seed seeds[] = {
      {"crate",
       "resource Hit50 SOBHitPointThresholdType\n field @0x74590CC9 1 i:50\n"
       "resource Smash SOBStateTransitionType\n field @0xA8AFE3CB 2 crc:Broken\n field @0x3BAE0AA7 3 \"Smash\"\n"
       " field @0x47CC8C92 3 \"DestroySelf\"\n"
       "resource Near SOBLODLevelType\n field @0x0DE54B15 1 i:0\n"
       "resource Whole SOBStateType\n field @0xB4D386AD 1 i:1\n field @0xB28276EA 2 crc:Smash\n"
       " field @0x8B7C3DD3 2 crc:Near\n field @0xF29CEA7B 5 crc:A crc:B\n"
       "resource Broken SOBStateType\n"
       "resource Crate SmartObjectType\n field @0x795A6533 3 \"Crate\"\n field @0xA393D2FB 2 crc:Whole\n"
       " field @0xA393D2FB 2 crc:Broken\n field @0x8017288B 2 crc:Hit50\n"},
      {"over_announced",
       "type SOBStateType 1\ntype SOBCustomPropertyType 2\ntype SmartObjectType 1\n"
       "resource S1 SOBStateType\nresource S2 SOBStateType\nresource S3 SOBStateType\n"
       "resource D SmartObjectType\n field @0xA393D2FB 2 crc:S3\n"},
  };
  for (const Seed& seed : seeds) {
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(seed.text, &error);
    if (!bytes.empty()) kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_smartObjectRecordsSeeds, "SmartObjectRecords", MakeSmartObjectRecordsSeeds);
