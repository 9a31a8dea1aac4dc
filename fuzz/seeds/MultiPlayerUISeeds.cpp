// Seeds of MultiPlayerUI_fuzz: the demo disc's multiplayer menus data, as the writer
// builds it from its readable source.

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/MultiPlayerUIWriter.h"

namespace {

void MakeMultiPlayerUISeeds(const std::string& folder) {
  std::ifstream in(KESTREL_SOURCE_DIR "/demo/data/shared/ui/fe/mp_fe.src.txt", std::ios::binary);
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string xml, error;
  if (source.empty() || !kestrel::tools::WriteMultiPlayerUIXml(source, xml, error)) return;
  kestrel::fuzz::WriteSeed(folder, "demo_disc", xml.data(), xml.size());
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_multiPlayerUISeeds, "MultiPlayerUI", MakeMultiPlayerUISeeds);
