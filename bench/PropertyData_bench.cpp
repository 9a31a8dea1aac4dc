// The level start's reading of its property data: a block of 2,048 placed records of
// a few classes (inherited fields, texts, lists) and a proximity tree over them,
// checked and indexed as the first load of a level does. Reports records per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropBSPTree.h"
#include "tools/writers/PropertyDataWriter.h"

namespace {

using kestrel::tools::PropertyDataSource;

constexpr int kRecords = 2048;

// Built once, on the first call, and handed to both writers below, so the property block and the
// tree describe the same records in the same order.
const PropertyDataSource& Source() {
  static const PropertyDataSource source = [] {
    PropertyDataSource s;
    s.classes.push_back({"Trigger", "", {{"VolumeShape", 1}, {"VolumeRadius", 3}, {"Group", 6}, {"Script", 2}}});
    s.classes.push_back({"BasicTrigger", "Trigger", {{"Message", 5}, {"Targets", 6}, {"Delay", 3}, {"Count", 1}}});
    // Spawner derives from BasicTrigger, which derives from Trigger, so the four values set on a
    // Spawner record below are declared two levels up.
    s.classes.push_back({"Spawner", "BasicTrigger", {{"Archetype", 2}, {"Limit", 1}}});
    const char* classes[] = {"Trigger", "BasicTrigger", "Spawner"};
    for (int i = 0; i < kRecords; ++i) {
      kestrel::tools::PropertyRecordSource r;
      r.name = "Object" + std::to_string(i);
      r.className = classes[i % 3];
      // Records lie on a grid 64 wide with 4 units between neighbours: record 130 is in column 2,
      // row 2, at 8 and 8, and the 2,048 records fill 32 rows.
      r.placement[9] = static_cast<float>(i % 64) * 4.0f;
      r.placement[10] = static_cast<float>(i / 64) * 4.0f;
      r.values.push_back({"VolumeShape", 1, 0, "", {}});
      r.values.push_back({"VolumeRadius", 3, 0x40400000, "", {}});
      // The last entry is the record's own index, so no two records have the same list, while the
      // script texts below repeat after seven.
      r.values.push_back({"Group", 6, 0, "", {1, 2, static_cast<uint32_t>(i)}});
      r.values.push_back({"Script", 2, 0, "Script" + std::to_string(i % 7), {}});
      s.records.push_back(r);
    }
    std::string error;
    kestrel::tools::BuildProximityTree(s, error);
    return s;
  }();
  return source;
}

void BM_PropertyDataLevelStart(benchmark::State& state) {
  std::vector<uint8_t> block, tree;
  std::string error;
  kestrel::tools::WritePropertyBlock(Source(), block, error);
  kestrel::tools::WriteProximityTreeBlock(Source(), tree, error);
  PropertyDataError refused;
  for (auto _ : state) {
    bool loaded = propertydata::FlexPropDatabase::Load(block.data(), static_cast<uint32_t>(block.size()), refused);
    // Tried only when the block has loaded, and given the same record count the tree was built
    // from.
    loaded = loaded && propertydata::PropBSPTree::Load(tree.data(), static_cast<uint32_t>(tree.size()), kRecords, refused);
    benchmark::DoNotOptimize(loaded);
    if (!loaded) state.SkipWithError(refused.text);
  }
  propertydata::FlexPropDatabase::Unload();
  propertydata::PropBSPTree::Unload();
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["block_bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_PropertyDataLevelStart)->Unit(benchmark::kMicrosecond);

}  // namespace
