/*
 * Builds a skinned figure as model source text and passes it through the model parser and writer
 * to get the file. Hit boxes can be turned into the figure's boxes first, placed by joint
 * position. Writing then gives the joints slots, checks the size, expands each box into separate
 * triangle vertices, and puts the vertex streams and the display list into the text. Slot order,
 * vertex count and list size are each used in several places of that text and must agree.
 */
#include "tools/writers/BoxModelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/writers/BoxGeometry.h"
#include "tools/writers/ModelWriter.h"

namespace kestrel::tools {

namespace {

// Three times the slot number goes into one byte of each list entry; the highest slot, 9, gives
// 27.
constexpr uint32_t kMaxSlots = 10;
// A coordinate of 1.5 is stored as 1536.
constexpr float kFixedPointSteps = 1024.0f;  // 6.10
constexpr uint8_t kTriangles = 0x90;

// A face of a figure's box, starting at its lower left corner seen from outside so
// that the texture stands upright on every side: the north face turned half round.
Quad FigureFace(const Vec3& low, const Vec3& high, BoxSide side) {
  Quad face = BoxFace(low, high, side);
  // Moving the start by two corners gives the order 2, 3, 0, 1. The cycle is unchanged, so the
  // winding and the facing stay the same.
  if (side == kNorth) std::rotate(face.corners.begin(), face.corners.begin() + 2, face.corners.end());
  return face;
}

}  // namespace

std::string ModelSourceNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}

std::string ModelTextureTable(const std::vector<std::string>& textures, const std::vector<ShapeEntry>& shapes) {
  // Works on a sorted copy without duplicates: a texture named twice gets one record, and the
  // binary search below depends on the order.
  std::vector<std::string> names = textures;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::ostringstream out;
  out << "symbol - textures\n";
  for (const std::string& texture : names) out << "texentry name_" << texture << " tex_" << texture << "\n";
  out << "texentry -\n";
  for (const std::string& texture : names) {
    out << "string name_" << texture << " " << texture << "\n";
    out << "texture tex_" << texture << " " << texture << " wrap wrap\n";
  }
  for (const ShapeEntry& shape : shapes) {
    // Shapes that no listed texture names are left out. A texture without a shape still gets its
    // table entry and records, but no image here.
    if (!std::binary_search(names.begin(), names.end(), shape.name)) continue;
    const std::vector<uint8_t> file = WriteShapeFile({shape});
    out << "align 32\nsymbol SHAPE shape_" << shape.name << "\nbytes ";
    static const char kHex[] = "0123456789ABCDEF";
    // Starts at the first shape's offset, so whatever the shape file holds before it stays out of
    // the symbol. Bytes are written high digit first.
    for (size_t i = ShapeFileOffsets(file)[0]; i < file.size(); ++i) out << kHex[file[i] >> 4] << kHex[file[i] & 15];
    out << "\n";
  }
  return out.str();
}

bool FigureOfHitBoxes(const SkeletonSource& skeleton, const std::vector<CharacterCollisionBox>& boxes,
                      SkinnedFigureSource& figure, std::string& error) {
  // Only the boxes are replaced; name and texture stay as the caller set them. After a failure the
  // figure holds the boxes converted before the bad one.
  figure.boxes.clear();
  for (const CharacterCollisionBox& box : boxes) {
    const auto joint = std::find_if(skeleton.joints.begin(), skeleton.joints.end(),
                                    [&](const SkeletonJointSource& j) { return j.name == box.joint; });
    if (joint == skeleton.joints.end()) return error = "hit box on " + box.joint + ", a joint the skeleton lacks", false;
    SkinnedBox part;
    // The index in the skeleton's joint list becomes the palette index. If two joints share a
    // name, the first is taken.
    part.joint = static_cast<uint32_t>(joint - skeleton.joints.begin());
    for (int axis = 0; axis < 3; ++axis) {
      // The sizes are full lengths, so half goes each way: a joint at 2, an offset of 0.5 and a
      // size of 1 give a box from 2 to 3.
      const float centre = joint->position[axis] + box.position[axis];
      part.low[axis] = centre - box.sizes[axis] / 2;
      part.high[axis] = centre + box.sizes[axis] / 2;
    }
    figure.boxes.push_back(part);
  }
  return true;
}

bool WriteSkinnedFigureModel(const SkinnedFigureSource& figure, const std::vector<ShapeEntry>& shapes,
                             std::vector<uint8_t>& file, std::string& error) {
  if (std::none_of(shapes.begin(), shapes.end(), [&](const ShapeEntry& s) { return s.name == figure.texture; }))
    return error = "texture " + figure.texture + " is not in the shapes", false;
  if (figure.boxes.empty()) return error = "a figure needs a box", false;
  // A skinning slot per joint used, in order of first use.
  std::vector<uint32_t> slots;
  // Boxes on joints 5, 2, 5 give slots {5, 2}: joint 5 has slot 0 and joint 2 slot 1. The weights
  // further down are written in this same order.
  for (const SkinnedBox& box : figure.boxes)
    if (std::find(slots.begin(), slots.end(), box.joint) == slots.end()) slots.push_back(box.joint);
  if (slots.size() > kMaxSlots) return error = "a figure moves with at most ten joints", false;

  // An empty set would leave the bounds inverted, which is why a figure without boxes is turned
  // away above.
  Bounds bounds;
  for (const SkinnedBox& box : figure.boxes) {
    bounds.Add(box.low);
    bounds.Add(box.high);
  }
  const Vec3& low = bounds.low;
  const Vec3& high = bounds.high;
  // The largest signed 16-bit value over 1024, about 31.999. Checking the bounds here covers every
  // corner, so the rounded coordinates below fit their halves.
  const float limit = 32767.0f / kFixedPointSteps;
  for (int axis = 0; axis < 3; ++axis)
    if (std::fabs(low[axis]) > limit || std::fabs(high[axis]) > limit)
      return error = "figure " + figure.name + " reaches beyond " + ModelSourceNumber(limit) + " units", false;
  const Vec3 centre{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  // Half the diagonal, from the centre to the high corner: a box 2 units on each side gives the
  // square root of 3, about 1.73205.
  const float radius = std::sqrt((high[0] - centre[0]) * (high[0] - centre[0]) +
                                 (high[1] - centre[1]) * (high[1] - centre[1]) +
                                 (high[2] - centre[2]) * (high[2] - centre[2]));

  std::ostringstream coordinates, uvs, normals, indices, list;
  uint32_t vertex = 0;
  for (const SkinnedBox& box : figure.boxes) {
    const uint32_t slot = static_cast<uint32_t>(std::find(slots.begin(), slots.end(), box.joint) - slots.begin());
    for (BoxSide side : kBoxSides) {
      const Quad face = FigureFace(box.low, box.high, side);
      const Vec3 normal = BoxFaceNormal(side);
      // The corners start at the lower left, where v is 1, so v runs downward to 0 at the upper
      // edge.
      const std::array<std::array<int, 2>, 4> uv = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
      // Splits the quad along the diagonal from corner 0 to 2, keeping its winding. Vertices
      // aren't shared, so a box adds 6 x 6 = 36 and one number indexes all the streams.
      for (int corner : {0, 1, 2, 0, 2, 3}) {
        coordinates << "half";
        for (float c : face.corners[corner]) coordinates << " " << std::lround(c * kFixedPointSteps);
        coordinates << "\n";
        uvs << "half " << uv[corner][0] * 1024 << " " << uv[corner][1] * 1024 << "\n";
        char bytes[16];
        // Normals are signed bytes with 64 as 1.0: 1 becomes 40 and -1 becomes C0, so the south
        // face writes 00C000.
        std::snprintf(bytes, sizeof bytes, "%02X%02X%02X", static_cast<uint8_t>(std::lround(normal[0] * 64)),
                      static_cast<uint8_t>(std::lround(normal[1] * 64)),
                      static_cast<uint8_t>(std::lround(normal[2] * 64)));
        normals << "bytes " << bytes << "\n";
        indices << "bytes " << (slot < 16 ? "0" : "") << std::hex << std::uppercase << slot << std::dec << "\n";
        // Matrix index (3 x slot), then the position, colour and texture indices.
        char entry[32];
        // Seven bytes per vertex, matching the list size below: slot 2 and vertex 5 give 06 0005
        // 0005 0005.
        std::snprintf(entry, sizeof entry, "%02X%04X%04X%04X", 3 * slot, vertex, vertex, vertex);
        list << entry;
        ++vertex;
      }
    }
  }
  // The list's count and indices are 16-bit fields. At 36 vertices a box, 1820 boxes (65520) fit
  // and 1821 don't.
  if (vertex > 0xFFFF) return error = "figure " + figure.name + " has too many vertices", false;
  // The list: one triangle-list command, padded to whole 32-byte blocks.
  char head[16];
  std::snprintf(head, sizeof head, "%02X%04X", kTriangles, vertex);
  const size_t listBytes = 3 + 7 * static_cast<size_t>(vertex);
  // One box has 3 + 7 x 36 = 255 bytes, giving 256 with one byte of fill. A list that exactly
  // filled its blocks would get another 32 bytes.
  const size_t listSize = (listBytes + 1 + 31) / 32 * 32;  // room for the end marker

  std::ostringstream out;
  out << "section .data\nextern - Qor3_Skin_LitTextureObjectFog\nextern - ZQGL::ViewPort::gpModelViewMatrix\n"
      << "extern - ZQGL::ViewPort::gpModelMatrix\nextern - ZQGLAnimationBuffer\n"
      << "extern ZQGL::GeoPrimState " << kBoxModelStateSymbol << "\n";
  out << "model " << figure.name << " sphere=" << ModelSourceNumber(centre[0]) << "," << ModelSourceNumber(centre[1])
      << "," << ModelSourceNumber(centre[2]) << "," << ModelSourceNumber(radius)
      << " prims=primitives textures=textures\n";
  out << "align 4\nsymbol - primitives\nprimtable skin\n";
  // The numbers before the colons are element counts; they come from the same slot and vertex
  // totals as the streams written below.
  out << "primitive skin Qor3_Skin_LitTextureObjectFog program 1:parameters 1:ZQGLAnimationBuffer " << slots.size()
      << ":weights 1:ZQGL::ViewPort::gpModelViewMatrix 1:ZQGL::ViewPort::gpModelMatrix 1:irradiance 1:alpha "
      << vertex << ":coordinates " << vertex << ":uvs 1:tex_" << figure.texture << " 1:" << kBoxModelStateSymbol << " "
      << vertex << ":normals " << vertex << ":indices 1:normalMatrices 0:- 1:fogParams 1:computationIndex "
      << "1:stqAdjust\n";
  out << ModelTextureTable({figure.texture}, shapes);
  out << "align 4\nsymbol - program\npcode bind 0 ; reservevar 0:4 ; displaylist list " << listSize << " ; end\n";
  out << "align 4\nsymbol - parameters\nword " << vertex << " " << vertex << " 0 0\n";
  // Each slot takes its joint's palette entry whole: weight 1.0 with the entry's index
  // in the low byte.
  out << "symbol - weights\n";
  // 1.0 is 3F800000 in hex, so joint 5 gives 3F800005, written as a decimal word.
  for (uint32_t joint : slots) out << "word " << ((std::bit_cast<uint32_t>(1.0f) & ~0xFFu) | joint) << " 0 0 0\n";
  out << "symbol - irradiance\nfloat 0.8 0.8 0.8 0\nfill 144 0\n";
  out << "symbol - alpha\nfloat 0 0 0 1\n";
  out << "symbol - normalMatrices\nfill 640 0\n";
  out << "symbol - fogParams\nfloat 0 0 0 0\nsymbol - computationIndex\nhalf 0 0\n";
  out << "symbol - stqAdjust\nfloat 0 0 0 0\n";
  out << "symbol - coordinates\n" << coordinates.str() << "align 4\n";
  out << "symbol - uvs\n" << uvs.str();
  out << "symbol - normals\n" << normals.str() << "align 4\n";
  // Indices take one byte a vertex, 36 for a box, so the alignment is needed to start the list on
  // a 32-byte boundary.
  out << "symbol - indices\n" << indices.str() << "align 32\n";
  // The fill brings the bytes up to the size named in the program's displaylist command.
  out << "symbol - list\nbytes " << head << list.str() << "\nfill " << (listSize - listBytes) << " 0\n";

  ModelSource model;
  if (!ParseModelSource(out.str(), model, error)) return error = "figure " + figure.name + ": " + error, false;
  std::string dropped;
  file = WriteModelFile(model, nullptr, &dropped);
  // Anything reported as dropped counts as failure. The output has been assigned by then, so
  // callers must go by the return value and not by whether it holds bytes.
  if (!dropped.empty()) return error = "figure " + figure.name + ": " + dropped, false;
  return true;
}

}  // namespace kestrel::tools
