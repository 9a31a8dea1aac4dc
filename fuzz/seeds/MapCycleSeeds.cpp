// Seeds of MapCycle_fuzz: the demo disc's tug-of-war and medley rotations, each behind
// the byte that chooses its flow and file, and the medley played as a single round.

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/seeds/SeedMaker.h"

namespace {

void WriteRotation(const std::string& folder, const std::string& name, char choice, const char* source) {
  std::ifstream in(std::string(KESTREL_SOURCE_DIR "/demo/data/shared/") + source, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) return;
  const std::string input = choice + text;
  kestrel::fuzz::WriteSeed(folder, name, input.data(), input.size());
}

void MakeMapCycleSeeds(const std::string& folder) {
  // The choices in order: tug of war files 0 to 2, medley files 3 and 4, single round 5.
  WriteRotation(folder, "tug_of_war", 0, "mctowrus.xml");
  WriteRotation(folder, "medley", 3, "mcmedss.xml");
  WriteRotation(folder, "single_round", 5, "mcmedss.xml");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_mapCycleSeeds, "MapCycle", MakeMapCycleSeeds);
