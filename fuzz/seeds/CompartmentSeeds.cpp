// Seeds of Compartment_fuzz: an empty image, one with models and a partition tree,
// and one with primer tables and material animations, written by the compartment
// writer; and the demo level's rooms as the level writer builds them (textured models
// and the level's shape file as the blob).

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/LevelWriter.h"
#include "tools/writers/ModelWriter.h"

namespace {

void Write(const std::string& folder, const std::string& name, const std::string& text) {
  const kestrel::tools::CompartmentFileLoader load = [](const std::string&, bool model, std::vector<uint8_t>& bytes,
                                                        std::string& error) {
    kestrel::tools::ModelSource source;
    if (!model || !kestrel::tools::ParseModelSource("section .data\nmodel m sphere=0,0,0,4\n", source, error))
      return false;
    bytes = kestrel::tools::WriteModelFile(source);
    return true;
  };
  kestrel::tools::CompartmentSource source;
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::ParseCompartmentSource(text, load, source, error) &&
      kestrel::tools::WriteCompartmentImage(source, image, error))
    kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
}

void MakeCompartmentSeeds(const std::string& folder) {
  Write(folder, "empty", "");
  Write(folder, "tree", R"(model a
model none
model b
branch 0 0 0 8 8 8
  leaf -4 0 0 4 8 8
    geometry 0 0 1
    geometry 2 1 0
  branch 4 0 0 4 8 8
    none
    leaf 4 4 0 4 4 8
      geometry 0 3 1
)");
  Write(folder, "primers_animations", R"(model a
model a
primer 0 8 0 3 5
primer 1 2 0
materialanim 0 3 1
materialanim 1 0 2
leaf 0 0 0 1 1 1
  geometry 1 1 1
)");
  // A corner room (floor and two walls), a middle room (floor only) and the base.
  kestrel::tools::LevelFiles level;
  std::string error;
  if (kestrel::fuzz::BuildDemoLevel(level, error)) {
    for (const auto& member : level.archive)
      if (member.name == "cell_0_0.cpt" || member.name == "cell_2_1.cpt" || member.name == "base.cpt")
        kestrel::fuzz::WriteSeed(folder, "demo_" + member.name, member.data.data(), member.data.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_compartmentSeeds, "Compartment", MakeCompartmentSeeds);
