/*
 * Writes the triangles of vector shapes as model source text, one model per shape that has
 * something to draw, and turns that text into a binary model file. WriteVyxShapeModels gets the
 * text from VyxShapeModelSource, which splits a mesh into runs of one colour and prints a
 * primitive with its parameter, colour and position data for each run. The text then goes through
 * the model parser and writer. Directives and data are collected apart and joined at the end,
 * behind the section and extern lines.
 */
#include "tools/writers/VyxShapeModels.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/writers/ModelWriter.h"

namespace kestrel::tools {

namespace {

constexpr char kSharedState[] =
    "RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLELIST;SetDepthTestMethod=ZQGL::DTM_LEQUAL;"
    "SetAlphaBlendMode=ZQGL::ABM_BLEND;SetTransparencyMethod=ZQGL::TM_ALPHA";

struct ShapePrimitive {
  uint32_t colour = 0;  // 0xRRGGBBAA
  std::vector<VyxMeshVertex> vertices;
};

// Averages each 8-bit channel apart, rounding to nearest: channels 10, 10 and 11 sum to 31 and
// give 32 / 3 = 10, while 10, 11 and 11 give 33 / 3 = 11. The largest result is 766 / 3 = 255, so
// a channel can't spill into its neighbour.
uint32_t AverageColour(const VyxMeshVertex* v) {
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint32_t sum = ((v[0].colour >> shift) & 0xFF) + ((v[1].colour >> shift) & 0xFF) + ((v[2].colour >> shift) & 0xFF);
    out |= ((sum + 1) / 3) << shift;
  }
  return out;
}

// Consecutive triangles of one colour share a primitive.
std::vector<ShapePrimitive> Primitives(const VyxShapeMesh& shape) {
  std::vector<ShapePrimitive> primitives;
  for (const VyxMeshBatch& batch : shape.batches) {
    if (batch.image >= 0) continue;
    for (size_t t = 0; t + 3 <= batch.triangles.size(); t += 3) {
      const uint32_t colour = AverageColour(&batch.triangles[t]);
      if (primitives.empty() || primitives.back().colour != colour) primitives.push_back({colour, {}});
      primitives.back().vertices.insert(primitives.back().vertices.end(), batch.triangles.begin() + t,
                                        batch.triangles.begin() + t + 3);
    }
  }
  return primitives;
}

// Rounds to the nearest eighth and saturates at the 16-bit limits: 1.3 gives 10.4 and so 10, and
// values above 4095.875 stay at 32767.
int16_t Eighths(float value) {
  const float scaled = std::round(value * 8.0f);
  return static_cast<int16_t>(scaled < -32768.0f ? -32768.0f : scaled > 32767.0f ? 32767.0f : scaled);
}

}  // namespace

std::string VyxShapeModelSource(const std::vector<VyxShapeMesh>& shapes) {
  std::ostringstream out;
  std::ostringstream data;
  bool any = false;
  for (const VyxShapeMesh& shape : shapes) {
    const std::vector<ShapePrimitive> primitives = Primitives(shape);
    if (primitives.empty()) continue;
    any = true;
    const std::string id = std::to_string(shape.character);
    out << "model " << id << " prims=s" << id << "_prims\n";
    out << "align 4\nsymbol - s" << id << "_prims\nprimtable";
    for (size_t p = 0; p < primitives.size(); ++p) out << " s" << id << "_p" << p;
    out << "\n";
    for (size_t p = 0; p < primitives.size(); ++p) {
      const ShapePrimitive& primitive = primitives[p];
      const std::string name = "s" + id + "_p" + std::to_string(p);
      const size_t count = primitive.vertices.size();
      out << "primitive " << name << " rm_GouraudVyx - 1:" << name << "_params 1:ZQGL::ViewPort::gpModelViewMatrix 1:"
          << kSharedState << " " << count << ":" << name << "_xyz 1:ColourModulator 1:ColourTranslate 1:" << name
          << "_colour\n";
      data << "align 4\nsymbol - " << name << "_params\nword " << count << " " << count << " 0 0\n";
      data << "symbol - " << name << "_colour\n";
      char colour[16];
      std::snprintf(colour, sizeof colour, "%08X", primitive.colour);
      data << "bytes " << colour << "\n";
      data << "align 4\nsymbol - " << name << "_xyz\nhalf";
      for (const VyxMeshVertex& v : primitive.vertices) {
        // The cast prints a negative coordinate as its two's complement: -1 unit becomes -8 and is
        // written 65528.
        data << " " << static_cast<uint16_t>(Eighths(v.x)) << " " << static_cast<uint16_t>(Eighths(v.y)) << " 0";
      }
      data << "\n";
    }
  }
  if (!any) return "";
  std::ostringstream file;
  file << "section .data\n"
       << "extern - rm_GouraudVyx\n"
       << "extern - ZQGL::ViewPort::gpModelViewMatrix\n"
       << "extern - ColourModulator\n"
       << "extern - ColourTranslate\n"
       << "extern ZQGL::GeoPrimState " << kSharedState << "\n"
       << out.str() << data.str();
  return file.str();
}

bool WriteVyxShapeModels(const std::vector<VyxShapeMesh>& shapes, std::vector<uint8_t>& file, std::string& error) {
  file.clear();
  const std::string text = VyxShapeModelSource(shapes);
  // No text means no shape had a triangle to draw, which counts as success with an empty file.
  if (text.empty()) return true;
  ModelSource source;
  if (!ParseModelSource(text, source, error)) return false;
  file = WriteModelFile(source, nullptr, &error);
  return error.empty();
}

}  // namespace kestrel::tools
