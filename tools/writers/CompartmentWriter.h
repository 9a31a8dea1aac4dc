#pragma once
// Compartment images (world/CompartmentImage.h): the 84-byte header, the blob, the
// model table with its modules, the primer tables, the material-animation records and
// the partition tree of branch and leaf nodes with their geometry records, laid out as
// the restore walks them (see ImageBuilder.h).
//
// The kestrel-pack "compartment" source: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex.
//   blob FILE                  the blob: the file's bytes (e.g. a shape file)
//   shape FILE                 the next animated shape file of the shape table (a
//                              shape file whose shapes are the frames)
//   model FILE                 the next model module, from a model source
//                              (kestrel-pack model); `model none` an empty entry
//   primer MODEL END FIRST...  the primer table of model 0 or 1: the end geometry
//                              index and each entry's first geometry index
//   materialanim MODEL FIRST NUMBER [mode=loop|pingpong|once|hold] [speed=S]
//                [stepped] [key=TU,TV,SU,SV,RX,RY,RZ]...
//                              a material animation of a model's geometry range:
//                              S keys per thirtieth of a second (every instance
//                              starts at key 0), keys of the texture matrix
//                              (translation, scale, rotation in radians)
//   branch [CX CY CZ HX HY HZ] a branch node (box centre and half extents, axis
//                              aligned); its children are the next two nodes
//   leaf [CX CY CZ HX HY HZ]   a leaf node
//   none                       an empty child of a branch
//   geometry MODEL INDEX FLAGS a geometry record of the last leaf
// The first node is the root; nodes come depth first. Files are relative to the
// source.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrel::tools {

struct CompartmentGeometry {
  int32_t model = 0;
  int32_t index = 0;
  uint32_t flags = 0;
};

struct CompartmentNode {
  bool leaf = false;
  float centre[3] = {0, 0, 0};
  float halfExtents[3] = {0, 0, 0};
  int children[2] = {-1, -1};  // node indices, -1 none (branches)
  std::vector<CompartmentGeometry> geometry;  // leaves
};

struct CompartmentPrimer {
  bool present = false;
  int32_t endIndex = 0;
  std::vector<int32_t> firstIndices;
};

struct CompartmentMaterialAnim {
  int32_t model = 0;
  int32_t firstGeometry = 0;
  int32_t number = 0;
  int32_t mode = 0;  // MaterialAnim::EMode; 0 holds key 0
  float speed = 0;
  bool stepped = false;
  std::vector<std::array<float, 7>> keys;
};

struct CompartmentSource {
  std::vector<uint8_t> blob;
  std::vector<std::vector<uint8_t>> shapes;  // animated shape files
  bool hasModelTable = false;
  std::vector<std::vector<uint8_t>> models;  // model files; empty for an empty entry
  std::array<CompartmentPrimer, 2> primers;
  std::vector<CompartmentMaterialAnim> materialAnims;
  std::vector<CompartmentNode> nodes;  // nodes[0] is the root
};

// Gives the bytes a source line names: a model source built into a model file (model
// true), or a file as it stands; false with `error` set.
using CompartmentFileLoader =
    std::function<bool(const std::string& file, bool model, std::vector<uint8_t>& bytes, std::string& error)>;

// The loader of files relative to `folder`: model sources are built with the model
// writer, other files read as they stand.
CompartmentFileLoader CompartmentFilesIn(const std::string& folder);

// Replaces `source`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseCompartmentSource(const std::string& text, const CompartmentFileLoader& load, CompartmentSource& source,
                            std::string& error);
// The image; false with `error` set when it cannot be laid out.
bool WriteCompartmentImage(const CompartmentSource& source, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
