#pragma once
// Model sources for models made of textured boxes, for the model writer
// (ModelWriter.h): the texture table every such model ends with, and skinned figures
// drawn by the skinned character method (Qor3_Skin_LitTextureObjectFog), each box
// following one joint of a skeleton through the skinning palette.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SkeletonWriter.h"

namespace kestrel::tools {

// The render state of the box models' primitives (triangle lists, depth test less or
// equal), as the symbol the model source names. Its "UID" makes it the file's own: the
// loader builds one for each file and destroys it with the file, so a level's states go
// when its models do.
inline constexpr const char kBoxModelStateSymbol[] =
    "RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLELIST;SetDepthTestMethod=ZQGL::DTM_LEQUAL;UID=1";

// A number as the box models' sources write it: six significant digits.
std::string ModelSourceNumber(float value);

// The model's "textures" table and texture records for the textures named (each
// primitive refers to its texture as "tex_" + name); the images of `shapes` that the
// textures use go into the file as its own "SHAPE" symbols.
std::string ModelTextureTable(const std::vector<std::string>& textures, const std::vector<ShapeEntry>& shapes);

// One box of a skinned figure: its corners in model space (the bind pose) and the
// skeleton joint (its index: the palette entry) whose skinning matrix moves it.
struct SkinnedBox {
  std::array<float, 3> low{}, high{};
  uint32_t joint = 0;
};

struct SkinnedFigureSource {
  std::string name = "figure";
  std::string texture;  // a shape of `shapes`
  std::vector<SkinnedBox> boxes;
};

// The figure a character's hit boxes make in the bind pose: each box placed on its
// joint (joints unrotated, at their skeleton positions) and moved by it. False with
// `error` set for a box on a joint the skeleton does not have.
bool FigureOfHitBoxes(const SkeletonSource& skeleton, const std::vector<CharacterCollisionBox>& boxes,
                      SkinnedFigureSource& figure, std::string& error);

// The model file of the figure: one primitive of the skinned method, a slot per joint
// used (at most ten), every vertex lit with a constant irradiance. False with `error`
// set for too many joints, an unknown texture or a corner beyond what the method's
// 6.10 fixed point holds (32 units).
bool WriteSkinnedFigureModel(const SkinnedFigureSource& figure, const std::vector<ShapeEntry>& shapes,
                             std::vector<uint8_t>& file, std::string& error);

}  // namespace kestrel::tools
