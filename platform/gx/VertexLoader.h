#pragma once
// The vertex loader: turns the vertex data of a draw command (read from the FIFO or a
// display list, big-endian) into host vertices of floats, following the vertex
// descriptor (which attributes a vertex has and whether each is sent directly or as
// an index into an array) and one of eight vertex attribute formats (component
// count, component type, fraction bits). Indexed attributes are read from arrays in
// console memory (address and stride). The transform unit takes the host vertices
// from here. GX.md in this folder records every behaviour decided here.
//
// Threads: the loader belongs to the command processor's thread; its calls are not
// locked. Refusal reports may come from any thread.

#include <cstddef>
#include <cstdint>

#include "platform/gx/Color8.h"
#include "platform/gx/RegisterState.h"

namespace kestrel::gx {

// Attributes are numbered as the GPU numbers them (RegisterState.h's
// VertexAttribute, in the order their data follows one another in a vertex), and
// reach the loader as RegisterState.h's AttributeMode says.
inline constexpr uint32_t kMaxTexCoords = 8;
inline constexpr uint32_t kVertexFormatCount = 8;
// Attributes from kAttrPosition on can come from arrays; array n serves attribute
// kAttrPosition + n.
inline constexpr uint32_t kArrayCount = kAttrCount - kAttrPosition;

// Component types of positions, normals and texture coordinates.
enum class ComponentType : uint8_t { U8 = 0, S8 = 1, U16 = 2, S16 = 3, F32 = 4 };
// Colour types (the component type field of a colour attribute).
enum class ColorType : uint8_t { RGB565 = 0, RGB8 = 1, RGBX8 = 2, RGBA4 = 3, RGBA6 = 4, RGBA8 = 5 };

// Component counts, per attribute kind, as the GPU numbers them.
inline constexpr uint8_t kPositionXY = 0, kPositionXYZ = 1;
inline constexpr uint8_t kNormalXYZ = 0, kNormalNBT = 1;  // NBT: normal, binormal, tangent
inline constexpr uint8_t kColorRGB = 0, kColorRGBA = 1;
inline constexpr uint8_t kTexCoordS = 0, kTexCoordST = 1;

// One attribute of a vertex format. `type` is a ComponentType, or a ColorType for the
// colours. `fractionBits` (0 to 31) scales integer components by 2^-fractionBits.
struct AttributeFormat {
  uint8_t count = 0;
  uint8_t type = 0;
  uint8_t fractionBits = 0;
};

// A vertex as the transform unit takes it. Attributes the descriptor leaves out, or
// that could not be read, hold the defaults below; `matrixIndexMask` says which
// matrix indices the vertex carried (bit 0 position, bit 1 + n texture n), the others
// come from the transform unit's current matrices.
struct HostVertex {
  uint32_t matrixIndexMask = 0;
  uint8_t positionMatrixIndex = 0;  // matrix memory row, 0 to 63
  uint8_t texMatrixIndex[kMaxTexCoords] = {};
  float position[3] = {0.0f, 0.0f, 0.0f};
  float normal[3] = {0.0f, 0.0f, 0.0f};
  float binormal[3] = {0.0f, 0.0f, 0.0f};
  float tangent[3] = {0.0f, 0.0f, 0.0f};
  Color8 colors[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
  float texCoords[kMaxTexCoords][2] = {};
};

// Bytes of one attribute element (direct data or one array element) in a format;
// 0 for a combination the loader refuses.
uint32_t AttributeElementBytes(uint32_t attribute, const AttributeFormat& format);

class VertexLoader {
 public:
  // Power-on: no attribute in the descriptor; every format position XYZ F32, normal
  // XYZ F32, colours RGBA8, texture coordinates ST F32, fraction bits 0; arrays at
  // address 0 with stride 0.
  VertexLoader();

  // Descriptor. Matrix indices take kAttrNone or kAttrDirect only; another mode, or an
  // attribute number out of range, is refused (false, the descriptor kept).
  bool SetDescriptor(uint32_t attribute, AttributeMode mode);
  void ClearDescriptor();
  AttributeMode Descriptor(uint32_t attribute) const {
    return attribute < kAttrCount ? m_descriptor[attribute] : kAttrNone;
  }

  // Vertex attribute format of one attribute of format `format` (0 to 7). Matrix
  // indices have no format. An unknown count or type, fraction bits above 31, or a
  // format number out of range is refused (false, the format kept).
  bool SetAttributeFormat(uint32_t format, uint32_t attribute, const AttributeFormat& value);
  const AttributeFormat& Format(uint32_t format, uint32_t attribute) const;

  // Array of an indexed attribute (kAttrPosition to kAttrTex0 + 7): element i lies at
  // address + i x stride. Nothing is read until a vertex indexes it.
  bool SetArray(uint32_t attribute, uint32_t address, uint32_t stride);

  // Takes the descriptor, the eight formats and the arrays from the command
  // processor's registers (Packets.h's CP layout). A setting the loader refuses
  // leaves the attribute as it was (for the descriptor: None), so VertexBytes then
  // differs from the register state's VertexSize and the caller refuses the draw.
  void LoadFromRegisters(const RegisterState& state);

  // Bytes of one vertex of `format` in the draw command's data under the current
  // descriptor; 0 when the format number is out of range.
  uint32_t VertexBytes(uint32_t format) const;

  // Decodes `count` vertices of `format` from `data` (`size` bytes, big-endian) into
  // `out`. Returns the bytes consumed (count x VertexBytes), or 0 with nothing
  // decoded when the data is shorter than that or the format is out of range (both
  // reported). An index whose element does not lie wholly inside one arena bank or
  // the program image is reported once per array and reason, and the attribute keeps
  // its default for that vertex.
  size_t LoadVertices(uint32_t format, const uint8_t* data, size_t size, uint32_t count,
                      HostVertex* out) const;

 private:
  struct Array {
    uint32_t address = 0;
    uint32_t stride = 0;
  };

  void DecodeAttribute(uint32_t attribute, const AttributeFormat& format, const uint8_t* element,
                       HostVertex& vertex) const;

  AttributeMode m_descriptor[kAttrCount] = {};
  AttributeFormat m_formats[kVertexFormatCount][kAttrCount];
  Array m_arrays[kArrayCount];
};

// Tests: forgets the problems reported, so that each test sees its own reports.
void ForgetReportedVertexLoaderProblems();

}  // namespace kestrel::gx
