// Seeds of GameConfig_fuzz: the demo disc's options file as the tree holds it, and one
// with a section per kind of line the reader meets.

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/seeds/SeedMaker.h"

namespace {

void MakeGameConfigSeeds(const std::string& folder) {
  std::ifstream in(KESTREL_SOURCE_DIR "/demo/data/game.cfg", std::ios::binary);
  const std::string demo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!demo.empty()) kestrel::fuzz::WriteSeed(folder, "demo", demo.data(), demo.size());
  const std::string lines =
      "before any section\r\n[game]\nsku = us\n[Game Setup]\r\nNumPlayers=2\nbTeamDM = TRUE\n"
      "PlayerName=Ada\nTimeLimit=-99999999999\n[2_1]\nFlowType=1\nMapCycleFileType=3\nbUseMapCycle=true\n"
      "[unclosed\nkey=\n[]\n=value\n";
  kestrel::fuzz::WriteSeed(folder, "lines", lines.data(), lines.size());
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_gameConfigSeeds, "GameConfig", MakeGameConfigSeeds);
