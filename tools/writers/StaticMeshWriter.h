#pragma once
// Static-mesh images: a big-endian header of 0x50 bytes and its attach points, then
// the model modules as raw blocks aligned to 128 bytes, laid out as the restore walks
// them (see ImageBuilder.h).
//
// The kestrel-pack "staticmesh" source: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex.
//   flags N                    the flag word: bit 0 refractive, bit 1 glow, bit 2
//                              primary bin, bit 3 weapon card
//   model INDEX FILE           model 0 (opaque) or 1 (translucent) from a model
//                              source (kestrel-pack model), relative to this file
//   relocation INDEX ID        the id of the model's relocation data in the level's
//                              relocation archive (0 when it has none)
//   attach ID X Y Z [RX RY RZ FX FY FZ UX UY UZ]
//                              an attach point at (X, Y, Z); its right, front and up
//                              rows, the axes by default
//   matanim MODEL NAMEINDEX ANIM MODE MINSPEED MAXSPEED [fixed] [stepped] [zero]
//                              a material animation of model 0 or 1 driving its
//                              variable "QORMatrix::NAME::MatAnimANIM" (NAME the
//                              model's geometry name NAMEINDEX); MODE loop, pingpong,
//                              once or a number; speeds in keys per thirtieth of a
//                              second; fixed: the minimum speed; stepped: no blending;
//                              zero: every instance starts at key 0
//   key TU TV SU SV RX RY RZ   a key of the last material animation: texture
//                              translation, scale and rotation (radians)

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrel::tools {

struct StaticMeshAttachPoint {
  uint32_t id = 0;
  float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct StaticMeshMaterialAnim {
  int32_t modelIndex = 0;
  int32_t nameIndex = 0;
  int32_t animationNumber = 0;
  int32_t mode = 1;
  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  bool fixedSpeed = false;
  bool stepped = false;
  bool startAtZero = false;
  std::vector<std::array<float, 7>> keys;
};

struct StaticMeshSource {
  uint32_t flags = 0;
  std::array<std::vector<uint8_t>, 2> models;  // model files; empty when absent
  std::array<uint32_t, 2> relocationIds = {0, 0};
  std::vector<StaticMeshAttachPoint> attachPoints;
  std::vector<StaticMeshMaterialAnim> materialAnims;
};

// Gives the model file a source's "model" line names; false with `error` set.
using StaticMeshModelLoader =
    std::function<bool(const std::string& file, std::vector<uint8_t>& model, std::string& error)>;

// Replaces `mesh`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseStaticMeshSource(const std::string& text, const StaticMeshModelLoader& loadModel, StaticMeshSource& mesh,
                           std::string& error);
// The image; false with `error` set when it cannot be laid out.
bool WriteStaticMeshImage(const StaticMeshSource& mesh, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
