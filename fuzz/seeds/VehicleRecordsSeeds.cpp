// Seeds of VehicleRecords_fuzz (first byte even: a level stream; odd: a tuning
// document): two "VehicleType" records as the level writer writes them, one with a
// 32-character sound alias header; the demo disc's tuning document; and a document
// with more wheels, gears and tread items than the records keep.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/VehicleTuningWriter.h"
#include "tools/writers/VehicleTypeWriter.h"

namespace {

void WriteWithMode(const std::string& folder, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes{mode};
  bytes.insert(bytes.end(), body.begin(), body.end());
  kestrel::fuzz::WriteSeed(folder, name, bytes.data(), bytes.size());
}

void WriteDocument(const std::string& folder, const std::string& name, const std::string& source) {
  std::string document;
  std::string error;
  if (kestrel::tools::WriteVehicleTuningDocument(source, document, error)) {
    WriteWithMode(folder, name, 1, std::vector<uint8_t>(document.begin(), document.end()));
  }
}

void MakeVehicleRecordsSeeds(const std::string& folder) {
  kestrel::tools::LevelStreamDescription level;
  const std::pair<const char*, std::vector<std::string>> records[] = {
      {"Panzer", {"sob=PanzerHull", "behaviourId=Panzer", "frontDamageDotThreshold=0.7", "soundAliasHeader=" + std::string(32, 'P')}},
      {"Jeep", {"sob=JeepBody", "behaviourId=Jeep", "enginePitchMultiplier=1.2"}},
  };
  for (const auto& [name, pairs] : records) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    if (kestrel::tools::MakeVehicleTypeResource(name, pairs, resource, error)) level.resources.push_back(resource);
  }
  WriteWithMode(folder, "records", 0, kestrel::tools::BuildLevelStream(level));

  std::ifstream demo(std::string(KESTREL_SOURCE_DIR) + "/demo/data/vehicle_tuning.txt");
  std::stringstream demoSource;
  demoSource << demo.rdbuf();
  WriteDocument(folder, "demo_tuning", demoSource.str());

  std::string full = "wheeled Full\n";
  for (int i = 0; i < 7; ++i) full += "wheel\nradius 0.4\nend\ngear 1.5\n";
  full += "end\ntreaded Tracks\n";
  for (int i = 0; i < 25; ++i) full += "item\nside right\nlink\nlinkValue 1\nend\nlink\nend\nlink\nend\nend\n";
  full += "end\n";
  WriteDocument(folder, "over_capacity", full);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_vehicleRecordsSeeds, "VehicleRecords", MakeVehicleRecordsSeeds);
