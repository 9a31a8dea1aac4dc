#pragma once
// Writes light-volume files that render/LightVolumes.h reads.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct LightVolumeNodeSource {
  float x = 0.0f;
  float y = 0.0f;
  float coefficients[27] = {};
  float shadowDir[3] = {0.0f, 0.0f, -1.0f};
  uint8_t shadowColor[4] = {};
  std::vector<std::array<uint8_t, 3>> triangles;
  int low = -1;  // k-d children by node index; -1 none
  int high = -1;
};

struct LightVolumeSource {
  uint32_t priority = 0;
  float transitionTime = 0.5f;
  int root = -1;  // -1: the writer builds a balanced k-d tree over the nodes
  std::vector<LightVolumeNodeSource> nodes;
};

// Reads the readable source:
//   # comment
//   volume PRIORITY TRANSITION      starts a volume (transition time in seconds)
//   root N                          the k-d root; with it every node names its children
//   node X Y                        a node at (X, Y)
//   sh C0 ... C26                   the last node's 27 coefficients (r, g, b of each term)
//   shadow DX DY DZ R G B A         the last node's shadow direction and colour
//   triangle A B C                  a triangle in the last node's list (node indices)
//   kd LOW HIGH                     the last node's k-d children (-1: none)
// Without a root line the writer builds the k-d tree by median splits, X first.
bool ParseLightVolumeSource(const std::string& text, std::vector<LightVolumeSource>& volumes, std::string& error);

// Builds the file. False with a reason when a count or index does not fit its field.
// Indices are written as given, so a test can build a damaged file.
bool WriteLightVolumeFile(const std::vector<LightVolumeSource>& volumes, std::vector<uint8_t>& file,
                          std::string& error);

// Writes the volume records at `records` bytes into `file` (grown to hold them) and
// appends their nodes and triangle lists, offsets counted from the file's start: the
// file's own layout, and the level's property data's.
bool AppendLightVolumeRecords(const std::vector<LightVolumeSource>& volumes, std::vector<uint8_t>& file,
                              size_t records, std::string& error);

}  // namespace kestrel::tools
