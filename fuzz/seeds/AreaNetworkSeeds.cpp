// Seeds of AreaNetwork_fuzz: a single area, a row of rooms with a one-way link, a grid
// with a sloped area, a partition written by hand, and the demo level's network.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/AreaNetworkWriter.h"

namespace {

using kestrel::tools::AreaNetworkArea;
using kestrel::tools::AreaNetworkSource;

AreaNetworkArea Rect(const std::string& name, float x0, float y0, float x1, float y1, float z = 0.0f) {
  AreaNetworkArea area;
  area.name = name;
  area.corners = kestrel::tools::AreaRectangle(x0, y0, x1, y1, z);
  return area;
}

// A source the writer refuses leaves no seed: the error text is dropped and the other seeds are
// still written.
void Write(const std::string& folder, const std::string& name, const AreaNetworkSource& source) {
  std::vector<uint8_t> block;
  std::string error;
  if (kestrel::tools::WriteAreaNetworkBlock(source, block, error))
    kestrel::fuzz::WriteSeed(folder, name, block.data(), block.size());
}

void MakeAreaNetworkSeeds(const std::string& folder) {
  AreaNetworkSource one;
  one.areas = {Rect("A", 0, 0, 10, 10)};
  Write(folder, "one_area", one);
  AreaNetworkSource row;
  row.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10), Rect("C", 20, 0, 30, 10)};
  // The pair holds positions in areas, so it links B and C.
  row.oneWay = {{1, 2}};
  Write(folder, "row", row);
  AreaNetworkSource grid;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) grid.areas.push_back(Rect(std::to_string(x) + "_" + std::to_string(y), 10.0f * x, 10.0f * y, 10.0f * x + 10, 10.0f * y + 10));
  // Areas were added row by row, so index 5 is y * 4 + x with x = 1 and y = 1, the one named 1_1.
  // Raising one corner to 2 while the others stay at 0 gives the slope.
  grid.areas[5].corners[2][2] = 2.0f;
  grid.areas[5].costMultiplier = 3.0f;
  Write(folder, "grid", grid);
  AreaNetworkSource manual = row;
  kestrel::tools::AreaNetworkBranch root, second;
  // The root plane is x = 10, the second x = 20. A point at x = 25 gives 25 - 10 = 15, in front,
  // so it goes to branch 1; there 25 - 20 = 5 is in front again and ends in area 2, C.
  root.plane[0] = 1.0f;
  root.plane[3] = -10.0f;
  root.front = {kestrel::tools::AreaNetworkChild::kBranch, 1};
  root.back = {kestrel::tools::AreaNetworkChild::kArea, 0};
  second.plane[0] = 1.0f;
  second.plane[3] = -20.0f;
  second.front = {kestrel::tools::AreaNetworkChild::kArea, 2};
  second.back = {kestrel::tools::AreaNetworkChild::kArea, 1};
  // root.front names its child by position, so second must stay at index 1.
  manual.branches = {root, second};
  Write(folder, "manual_partition", manual);
  // If the file cannot be opened, the parser gets empty text.
  std::ifstream file(KESTREL_SOURCE_DIR "/demo/data/2/2_1/areas.txt");
  std::stringstream text;
  text << file.rdbuf();
  AreaNetworkSource demo;
  std::string error;
  if (kestrel::tools::ParseAreaNetworkSource(text.str(), demo, error)) Write(folder, "demo_level", demo);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_areaNetworkSeeds, "AreaNetwork", MakeAreaNetworkSeeds);
