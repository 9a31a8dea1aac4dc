// Seeds of LightVolume_fuzz: files of one, two and many nodes, several volumes, and a
// tree written by hand.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LightVolumeWriter.h"

namespace {

using kestrel::tools::LightVolumeNodeSource;
using kestrel::tools::LightVolumeSource;

// Lays out side x side nodes row by row, so node (x, y) has index y * side + x, then cuts each
// square between them into two triangles. A side of 1 has no squares and gives a single node
// without triangles.
LightVolumeSource Grid(int side, uint32_t priority) {
  LightVolumeSource volume;
  volume.priority = priority;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      LightVolumeNodeSource node;
      node.x = float(x);
      node.y = float(y);
      for (int i = 0; i < 27; ++i) node.coefficients[i] = 0.01f * float(i + x + y);
      volume.nodes.push_back(node);
    }
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      // With side 4, the square at x=1, y=2 has corners 9, 10, 13 and 14. Indices are held in a
      // byte, so side must not exceed 16, whose last index is 255.
      const uint8_t a = uint8_t(y * side + x), b = uint8_t(a + 1), c = uint8_t(a + side), d = uint8_t(c + 1);
      // Each corner takes both triangles of the square, so an inner node, shared by four squares,
      // ends up with eight.
      for (uint8_t corner : {a, b, c, d}) {
        volume.nodes[corner].triangles.push_back({a, b, c});
        volume.nodes[corner].triangles.push_back({b, d, c});
      }
    }
  return volume;
}

void Write(const std::string& folder, const std::string& name, const std::vector<LightVolumeSource>& volumes) {
  std::vector<uint8_t> file;
  std::string error;
  if (kestrel::tools::WriteLightVolumeFile(volumes, file, error))
    kestrel::fuzz::WriteSeed(folder, name, file.data(), file.size());
}

void MakeLightVolumeSeeds(const std::string& folder) {
  Write(folder, "one_node", {Grid(1, 0)});
  Write(folder, "two_nodes", {LightVolumeSource{0, 0.5f, -1, {Grid(2, 0).nodes[0], Grid(2, 0).nodes[1]}}});
  Write(folder, "grid", {Grid(4, 3)});
  // The last two volumes have equal priority, 5, though one has nine nodes and the other one.
  Write(folder, "volumes", {Grid(2, 1), Grid(3, 5), Grid(1, 5)});
  // Links set by hand: root 0 leads to 1 and 2, and 2 leads to 3, so each of the four nodes is
  // reached once.
  LightVolumeSource manual = Grid(2, 0);
  manual.root = 0;
  manual.nodes[0].low = 1;
  manual.nodes[0].high = 2;
  manual.nodes[2].high = 3;
  Write(folder, "manual_tree", {manual});
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_lightVolumeSeeds, "LightVolume", MakeLightVolumeSeeds);
