// Seeds of PropertyData_fuzz: a property block and tree with classes, inherited fields,
// texts, lists, light volumes, an area network and a tree, one without a tree, and the demo level's
// property data and tree, each as the target reads them (the block's length, the block, the tree).

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/PropertyDataWriter.h"

namespace {

constexpr const char* kSample = R"(
version 13
class Trigger
field Radius float
field Message enum
field Script text
field Model file
field Group list
class BasicTrigger Trigger
field Count int
object Door BasicTrigger
at 1 2 3 90
set Radius 2.5
set Message Open
set Model data/door.mdl
set Group 7 Allies
set Count 42
object Lamp Trigger
set Script LampScript
lightvolume 2
area A 0,0,0 10,0,0 10,10,0 0,10,0
area B 10,0,0 20,0,0 20,10,0 10,10,0
node x 0
leaf -10 0 -10 10 0 5 Door
node y 5
leaf 0 10 -10 5 0 5 Lamp +Door
leaf 0 10 5 10 0 5
)";

void WriteInput(const std::string& folder, const std::string& name, const std::vector<uint8_t>& block,
                const std::vector<uint8_t>& tree) {
  std::vector<uint8_t> input(4);
  const uint32_t length = static_cast<uint32_t>(block.size());
  std::memcpy(input.data(), &length, 4);  // the target reads it little-endian, as the host is
  input.insert(input.end(), block.begin(), block.end());
  input.insert(input.end(), tree.begin(), tree.end());
  kestrel::fuzz::WriteSeed(folder, name, input.data(), input.size());
}

void Write(const std::string& folder, const std::string& name, const std::string& text) {
  kestrel::tools::PropertyDataSource source;
  std::vector<uint8_t> block, tree;
  std::string error;
  if (kestrel::tools::ParsePropertyDataSource(text, source, error) &&
      kestrel::tools::WritePropertyBlock(source, block, error) && kestrel::tools::WriteProximityTreeBlock(source, tree, error))
    WriteInput(folder, name, block, tree);
}

// The bytes of an asset resource of the built demo level.
std::vector<uint8_t> DemoAsset(const kestrel::tools::LevelFiles& level, const char* name) {
  for (const kestrel::tools::LevelStreamResource& resource : level.stream.resources) {
    if (resource.id == kestrel::tools::LevelStreamId(name) && !resource.fields.empty()) return resource.fields[0].data;
  }
  return {};
}

void MakePropertyDataSeeds(const std::string& folder) {
  Write(folder, "sample", kSample);
  std::string noTree = kSample;
  noTree.resize(noTree.find("node x"));
  Write(folder, "sample_without_tree", noTree);
  kestrel::tools::LevelFiles level;
  std::string error;
  if (kestrel::fuzz::BuildDemoLevel(level, error))
    WriteInput(folder, "demo_level", DemoAsset(level, "PropertyData"), DemoAsset(level, "ProximityTree"));
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_propertyDataSeeds, "PropertyData", MakePropertyDataSeeds);
