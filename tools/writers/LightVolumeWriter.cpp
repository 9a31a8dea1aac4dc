/*
 * Turns readable light-volume text into its binary layout in two stages joined by a vector of
 * LightVolumeSource. ParseLightVolumeSource fills that vector line by line, each directive acting
 * on the last volume or node read, so the order of lines matters. WriteLightVolumeFile leaves room
 * for the header while AppendLightVolumeRecords lays down fixed-size volume records, then for each
 * volume its nodes followed by their triangle lists. Offsets are taken from the byte vector's size
 * as it grows, so the steps must keep this order.
 */
#include "tools/writers/LightVolumeWriter.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "platform/arena/ByteSwap.h"
#include "render/LightVolumes.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// Storing the bit pattern as an integer fixes the byte order whatever the host's is. The four
// bytes at `at` must already exist.
void PutFloat(std::vector<uint8_t>& file, size_t at, float value) {
  StoreLE32(file.data() + at, std::bit_cast<uint32_t>(value));
}

// Median split over `indices`, alternating X and Y; returns the subtree's root.
int BuildTree(std::vector<LightVolumeNodeSource>& nodes, std::vector<int> indices, int axis) {
  // An empty half ends the recursion, and its -1 becomes the parent's missing child.
  if (indices.empty()) return -1;
  std::sort(indices.begin(), indices.end(), [&](int a, int b) {
    const float va = axis == 0 ? nodes[a].x : nodes[a].y;
    const float vb = axis == 0 ? nodes[b].x : nodes[b].y;
    // Equal coordinates fall back to the node index, so the order, and with it the tree, does not
    // depend on how std::sort treats ties.
    return va < vb || (va == vb && a < b);
  });
  // With an even count the extra node goes low: nodes at X 0, 1, 2 and 3 make the one at 2 the
  // root, with two nodes below and one above.
  const size_t middle = indices.size() / 2;
  const int root = indices[middle];
  // Both links are overwritten for each node, so children from kd lines survive only when the
  // volume names its root.
  nodes[root].low = BuildTree(nodes, std::vector<int>(indices.begin(), indices.begin() + long(middle)), axis ^ 1);
  nodes[root].high = BuildTree(nodes, std::vector<int>(indices.begin() + long(middle) + 1, indices.end()), axis ^ 1);
  return root;
}

bool ReadFloats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

}  // namespace

// Appends to `volumes` without clearing it; after a failure the entries read before the bad line
// are still there.
bool ParseLightVolumeSource(const std::string& text, std::vector<LightVolumeSource>& volumes, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "volume") {
      LightVolumeSource volume;
      long long priority = 0;
      std::string priorityWord;
      // The range is checked in 64 bits, so a priority of 4294967296 is refused instead of
      // wrapping to 0.
      if (!(in >> priorityWord >> volume.transitionTime) || !ParseNumber(priorityWord, priority) || priority < 0 ||
          priority > 0xFFFFFFFFll)
        return error = lines.Error("volume needs a priority and a transition time"), false;
      volume.priority = uint32_t(priority);
      volumes.push_back(volume);
      continue;
    }
    if (volumes.empty()) return error = lines.Error(word + " before the first volume"), false;
    LightVolumeSource& volume = volumes.back();
    if (word == "root") {
      if (!(in >> volume.root)) return error = lines.Error("root needs a node index"), false;
      continue;
    }
    if (word == "node") {
      LightVolumeNodeSource node;
      if (!(in >> node.x >> node.y)) return error = lines.Error("node needs X and Y"), false;
      volume.nodes.push_back(node);
      continue;
    }
    if (volume.nodes.empty()) return error = lines.Error(word + " before the first node"), false;
    LightVolumeNodeSource& node = volume.nodes.back();
    if (word == "sh") {
      if (!ReadFloats(in, node.coefficients, 27)) return error = lines.Error("sh needs 27 numbers"), false;
    } else if (word == "shadow") {
      // Read through int because extracting into a uint8_t would take a single character, not a
      // number.
      int colour[4];
      if (!ReadFloats(in, node.shadowDir, 3) || !(in >> colour[0] >> colour[1] >> colour[2] >> colour[3]))
        return error = lines.Error("shadow needs a direction and four colour bytes"), false;
      for (int c = 0; c < 4; ++c) node.shadowColor[c] = uint8_t(colour[c]);
    } else if (word == "triangle") {
      // Indices are stored as single bytes, so a triangle can name only the first 256 nodes of its
      // volume.
      int a, b, c;
      if (!(in >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a > 255 || b > 255 || c > 255)
        return error = lines.Error("triangle needs three node indices 0 to 255"), false;
      node.triangles.push_back({uint8_t(a), uint8_t(b), uint8_t(c)});
    } else if (word == "kd") {
      if (!(in >> node.low >> node.high)) return error = lines.Error("kd needs two node indices"), false;
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
  }
  return true;
}

bool WriteLightVolumeFile(const std::vector<LightVolumeSource>& sources, std::vector<uint8_t>& file,
                          std::string& error) {
  file.clear();
  if (!AppendLightVolumeRecords(sources, file, kLightVolumeHeaderBytes, error)) return false;
  StoreLE32(file.data(), kLightVolumeSignature);
  StoreLE32(file.data() + 4, uint32_t(sources.size()));
  return true;
}

bool AppendLightVolumeRecords(const std::vector<LightVolumeSource>& sources, std::vector<uint8_t>& file,
                              size_t records, std::string& error) {
  // BuildTree writes links into the nodes, so it works on a copy and the caller's sources stay
  // unchanged.
  std::vector<LightVolumeSource> volumes = sources;
  // Room for all the records comes first, because nodes are appended at the end of the file; max
  // keeps longer existing content from being cut.
  file.resize(std::max(file.size(), records + kLightVolumeRecordBytes * volumes.size()), 0);
  for (size_t v = 0; v < volumes.size(); ++v) {
    LightVolumeSource& volume = volumes[v];
    if (volume.nodes.size() > 0xFFFF) return error = "a volume holds at most 65535 nodes", false;
    if (volume.root < 0 && !volume.nodes.empty()) {
      std::vector<int> indices(volume.nodes.size());
      std::iota(indices.begin(), indices.end(), 0);
      volume.root = BuildTree(volume.nodes, indices, 0);
    }
    const size_t nodes = file.size();
    const size_t record = records + kLightVolumeRecordBytes * v;
    StoreLE32(file.data() + record, uint32_t(nodes));
    StoreLE16(file.data() + record + 4, uint16_t(volume.nodes.size()));
    StoreLE16(file.data() + record + 6, uint16_t(std::max(volume.root, 0)));
    StoreLE32(file.data() + record + 8, volume.priority);
    PutFloat(file, record + 12, volume.transitionTime);
    file.resize(nodes + kLightVolumeNodeBytes * volume.nodes.size(), 0);
    for (size_t n = 0; n < volume.nodes.size(); ++n) {
      const LightVolumeNodeSource& node = volume.nodes[n];
      const size_t at = nodes + kLightVolumeNodeBytes * n;
      PutFloat(file, at, node.x);
      PutFloat(file, at + 4, node.y);
      for (int i = 0; i < 27; ++i) PutFloat(file, at + 8 + 4 * i, node.coefficients[i]);
      for (int i = 0; i < 3; ++i) PutFloat(file, at + 116 + 4 * i, node.shadowDir[i]);
      for (int c = 0; c < 4; ++c) file[at + 128 + c] = node.shadowColor[c];
      // Offset 0 stands for no child. Other indices become offsets without a check against the
      // node count.
      auto child = [&](int index) { return index < 0 ? 0u : uint32_t(nodes + kLightVolumeNodeBytes * size_t(index)); };
      StoreLE32(file.data() + at + 144, child(node.low));
      StoreLE32(file.data() + at + 148, child(node.high));
    }
    // A second pass puts the triangle lists after the whole node array; a list between nodes would
    // break the fixed stride that child offsets rely on.
    for (size_t n = 0; n < volume.nodes.size(); ++n) {
      const LightVolumeNodeSource& node = volume.nodes[n];
      const size_t at = nodes + kLightVolumeNodeBytes * n;
      StoreLE32(file.data() + at + 132, node.triangles.empty() ? 0u : uint32_t(file.size()));
      StoreLE32(file.data() + at + 136, uint32_t(node.triangles.size()));
      for (const auto& triangle : node.triangles) file.insert(file.end(), triangle.begin(), triangle.end());
    }
  }
  // Node-array and triangle-list offsets do not exceed the final size, so this one check catches
  // any that were cut to 32 bits.
  if (file.size() > 0xFFFFFFFFu) return error = "file larger than 4 GiB", false;
  return true;
}

}  // namespace kestrel::tools
