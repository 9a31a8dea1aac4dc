// Vertex loader: every attribute format decoded from big-endian bytes, direct and
// through 8- and 16-bit indices into console-memory arrays, the game's vertex formats,
// and refusals (bad settings, short data, array elements outside console memory).

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "ColorPrinting.h"
#include "TextureTestSupport.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/gx/VertexLoader.h"

using namespace kestrel::gx;
using kestrel::gx::test::PlaceInConsoleMemory;

namespace {

using Bytes = std::vector<uint8_t>;

// Arrays of these tests live 4 MiB into the second bank, clear of the texture tests.
constexpr uint32_t kArrayOffset = 4u << 20;

// Shifting the value rather than copying its memory gives the most significant byte first on a
// host of either byte order. For example, 1.5f has the bits 0x3FC00000 and is appended as 3F C0 00
// 00.
void AppendFloat(Bytes& bytes, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}
Bytes Floats(std::initializer_list<float> values) {
  Bytes bytes;
  for (float v : values) AppendFloat(bytes, v);
  return bytes;
}

// AttributeFormat keeps the type as a plain number, and component types and colour types share
// that one field. T and C make the casts short and show at each use which of the two lists is
// meant, since the number alone does not tell.
constexpr uint8_t T(ComponentType type) { return static_cast<uint8_t>(type); }
constexpr uint8_t C(ColorType type) { return static_cast<uint8_t>(type); }

// The attribute's decoded value as up to 9 floats (colours as 0-255 components).
std::vector<float> Decoded(uint32_t attribute, const HostVertex& v) {
  // Callers may pass only position, normal, colour and texture coordinate attributes. A matrix
  // index attribute would reach the default branch and index texCoords out of range.
  switch (attribute) {
    case kAttrPosition:
      return {v.position[0], v.position[1], v.position[2]};
    case kAttrNormal:
      // Binormal and tangent are returned even for formats that carry a normal alone. The expected
      // lists then end in six zeros, which checks that the loader leaves those two vectors at
      // zero.
      return {v.normal[0],   v.normal[1],   v.normal[2],  v.binormal[0], v.binormal[1],
              v.binormal[2], v.tangent[0],  v.tangent[1], v.tangent[2]};
    case kAttrColor0:
    case kAttrColor1: {
      const Color8 c = v.colors[attribute - kAttrColor0];
      return {float(c.r), float(c.g), float(c.b), float(c.a)};
    }
    default:
      return {v.texCoords[attribute - kAttrTex0][0], v.texCoords[attribute - kAttrTex0][1]};
  }
}

// One element as stored and as it must decode. The length of `element` also serves as the expected
// vertex size, and `expected` must have as many entries as Decoded returns for the attribute,
// because comparing vectors compares their lengths too.
struct FormatCase {
  const char* name;
  uint32_t attribute;
  AttributeFormat format;
  Bytes element;
  std::vector<float> expected;
};

// Built on the first call and shared by the direct and the indexed test. Integer components are
// divided by two to the power of the fraction bits: 0x0180 is 384, and with 8 fraction bits 384 /
// 256 = 1.5. Such quotients are exact in a float, so the tests can compare with plain equality
// instead of a tolerance.
const std::vector<FormatCase>& FormatCases() {
  // The expected colours follow from widening each channel to 8 bits by repeating its top bits
  // below it. In RGB565, red 16 becomes 128 + 4 = 132 and green 32 becomes 128 + 2 = 130; a 6-bit
  // alpha of 1 becomes 4. Formats without alpha, or counted as RGB, must give 255.
  static const std::vector<FormatCase> cases = {
      {"position XYZ F32", kAttrPosition, {kPositionXYZ, T(ComponentType::F32), 0},
       Floats({1.5f, -2.0f, 0.25f}), {1.5f, -2.0f, 0.25f}},
      {"position XY F32 (z 0)", kAttrPosition, {kPositionXY, T(ComponentType::F32), 0},
       Floats({-3.5f, 1e-3f}), {-3.5f, 1e-3f, 0.0f}},
      {"position XYZ U16 frac 8", kAttrPosition, {kPositionXYZ, T(ComponentType::U16), 8},
       {0x01, 0x80, 0xFF, 0xFF, 0x00, 0x01}, {1.5f, 65535.0f / 256, 1.0f / 256}},
      {"position XYZ U16 frac 6", kAttrPosition, {kPositionXYZ, T(ComponentType::U16), 6},
       {0x00, 0x40, 0x00, 0x20, 0x80, 0x00}, {1.0f, 0.5f, 512.0f}},
      {"position XYZ S16 frac 10", kAttrPosition, {kPositionXYZ, T(ComponentType::S16), 10},
       {0xFC, 0x00, 0x02, 0x00, 0x80, 0x00}, {-1.0f, 0.5f, -32.0f}},
      {"position XY S16 frac 3 (z 0)", kAttrPosition, {kPositionXY, T(ComponentType::S16), 3},
       {0xFF, 0xFC, 0x00, 0x0C}, {-0.5f, 1.5f, 0.0f}},
      {"position XYZ S8 frac 0", kAttrPosition, {kPositionXYZ, T(ComponentType::S8), 0},
       {0x80, 0x7F, 0xFF}, {-128.0f, 127.0f, -1.0f}},
      {"position XYZ U8 frac 1", kAttrPosition, {kPositionXYZ, T(ComponentType::U8), 1},
       {0x80, 0x7F, 0xFF}, {64.0f, 63.5f, 127.5f}},
      {"normal XYZ S8 frac 6", kAttrNormal, {kNormalXYZ, T(ComponentType::S8), 6},
       {0x40, 0xC0, 0x20}, {1.0f, -1.0f, 0.5f, 0, 0, 0, 0, 0, 0}},
      {"normal XYZ S16 frac 14", kAttrNormal, {kNormalXYZ, T(ComponentType::S16), 14},
       {0x40, 0x00, 0xC0, 0x00, 0x00, 0x00}, {1.0f, -1.0f, 0.0f, 0, 0, 0, 0, 0, 0}},
      {"normal NBT S8 frac 6", kAttrNormal, {kNormalNBT, T(ComponentType::S8), 6},
       {0x40, 0, 0, 0, 0x40, 0, 0, 0, 0xC0}, {1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"normal XYZ F32", kAttrNormal, {kNormalXYZ, T(ComponentType::F32), 0},
       Floats({0.0f, 0.6f, -0.8f}), {0.0f, 0.6f, -0.8f, 0, 0, 0, 0, 0, 0}},
      {"normal NBT F32", kAttrNormal, {kNormalNBT, T(ComponentType::F32), 0},
       Floats({0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f}), {0, 1, 0, 1, 0, 0, 0, 0, -1}},
      {"colour RGB565", kAttrColor0, {kColorRGBA, C(ColorType::RGB565), 0},
       {0xF8, 0x1F}, {255, 0, 255, 255}},  // r 31, g 0, b 31
      {"colour RGB565 mid", kAttrColor1, {kColorRGBA, C(ColorType::RGB565), 0},
       {0x84, 0x10}, {132, 130, 132, 255}},  // r 16, g 32, b 16
      {"colour RGB8", kAttrColor0, {kColorRGB, C(ColorType::RGB8), 0}, {1, 2, 3}, {1, 2, 3, 255}},
      {"colour RGBX8 ignores X", kAttrColor0, {kColorRGBA, C(ColorType::RGBX8), 0},
       {1, 2, 3, 4}, {1, 2, 3, 255}},
      {"colour RGBA4", kAttrColor0, {kColorRGBA, C(ColorType::RGBA4), 0},
       {0x12, 0x3F}, {0x11, 0x22, 0x33, 0xFF}},
      {"colour RGBA6", kAttrColor0, {kColorRGBA, C(ColorType::RGBA6), 0},
       {0xFC, 0x0F, 0xC1}, {255, 0, 255, 4}},  // 63, 0, 63, 1
      {"colour RGBA8", kAttrColor1, {kColorRGBA, C(ColorType::RGBA8), 0},
       {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"colour RGBA8 counted RGB is opaque", kAttrColor0, {kColorRGB, C(ColorType::RGBA8), 0},
       {10, 20, 30, 40}, {10, 20, 30, 255}},
      {"texcoord ST S16 frac 10", kAttrTex0, {kTexCoordST, T(ComponentType::S16), 10},
       {0x04, 0x00, 0xFE, 0x00}, {1.0f, -0.5f}},
      {"texcoord ST F32", kAttrTex0 + 2, {kTexCoordST, T(ComponentType::F32), 0},
       Floats({0.25f, 3.0f}), {0.25f, 3.0f}},
      {"texcoord S F32 (t 0)", kAttrTex0 + 5, {kTexCoordS, T(ComponentType::F32), 0}, Floats({-7.75f}), {-7.75f, 0.0f}},
      {"texcoord S U8 frac 2 (t 0)", kAttrTex0 + 7, {kTexCoordS, T(ComponentType::U8), 2},
       {0x06}, {1.5f, 0.0f}},
  };
  return cases;
}

}  // namespace

TEST(VertexLoader, EachAttributeFormatDecodesDirectBigEndianData) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    // A new loader for each case leaves the tested attribute as the only one enabled, so the
    // vertex size below is the size of that one element.
    VertexLoader loader;
    ASSERT_TRUE(loader.SetDescriptor(c.attribute, kAttrDirect));
    // The descriptor holds for every vertex format, while the attribute format belongs to one
    // numbered slot. The size query and the load must therefore name the same slot, here 3.
    ASSERT_TRUE(loader.SetAttributeFormat(3, c.attribute, c.format));
    EXPECT_EQ(loader.VertexBytes(3), c.element.size());
    HostVertex vertex;
    // LoadVertices returns the number of bytes it consumed. This is an assertion because the
    // vertex is not worth comparing if the load was refused.
    ASSERT_EQ(loader.LoadVertices(3, c.element.data(), c.element.size(), 1, &vertex), c.element.size());
    EXPECT_EQ(Decoded(c.attribute, vertex), c.expected);
  }
}

TEST(VertexLoader, IndexedAttributesReadArraysThroughEightAndSixteenBitIndices) {
  for (const FormatCase& c : FormatCases()) {
    for (AttributeMode mode : {kAttrIndex8, kAttrIndex16}) {
      SCOPED_TRACE(testing::Message() << c.name << (mode == kAttrIndex8 ? " index8" : " index16"));
      // Element 2 of an array whose stride leaves a gap of 3 bytes after each element.
      const uint32_t stride = static_cast<uint32_t>(c.element.size()) + 3;
      // The filler makes a wrong address visible: reading with the element size as the stride, or
      // from another index, picks up 0xEE bytes. For a 12-byte element the stride is 15, the array
      // has 45 bytes and element 2 occupies bytes 30 to 41.
      Bytes array(stride * 3, 0xEE);
      std::memcpy(&array[2 * stride], c.element.data(), c.element.size());
      // Every case reuses the same place in console memory, so an array is valid only until the
      // next pass of the loop.
      const uint32_t address = PlaceInConsoleMemory(array, kArrayOffset);

      VertexLoader loader;
      ASSERT_TRUE(loader.SetDescriptor(c.attribute, mode));
      // For an indexed attribute the format describes the array's elements, not the index in the
      // vertex data.
      ASSERT_TRUE(loader.SetAttributeFormat(0, c.attribute, c.format));
      ASSERT_TRUE(loader.SetArray(c.attribute, address, stride));
      // The 16-bit index is big-endian like the rest of the data. Read in the wrong order, 00 02
      // would be 512, far beyond this three-element array.
      const Bytes data = mode == kAttrIndex8 ? Bytes{2} : Bytes{0x00, 0x02};
      // An indexed attribute adds only its index to the vertex, one or two bytes, however large
      // the element is.
      EXPECT_EQ(loader.VertexBytes(0), data.size());
      HostVertex vertex;
      ASSERT_EQ(loader.LoadVertices(0, data.data(), data.size(), 1, &vertex), data.size());
      EXPECT_EQ(Decoded(c.attribute, vertex), c.expected);
    }
  }
}

// Direct floats and RGBA8 colours are placed without the general decoding: whole
// vertices of such attributes, mixed with ones the general decoding takes, must come
// out byte for byte as the same elements read through 8-bit indices (which always
// take the general decoding), vertex after vertex.
TEST(VertexLoader, DirectVerticesDecodeAsTheSameElementsThroughIndices) {
  struct Element {
    uint32_t attribute;
    AttributeFormat format;
  };
  struct Case {
    const char* name;
    std::vector<Element> elements;
  };
  // The elements of each case must be listed in the GPU's attribute order, because the direct
  // vertex data is built by appending them in this order.
  const Case cases[] = {
      {"the 20k scene's vertex",
       {{kAttrPosition, {kPositionXYZ, T(ComponentType::F32), 0}},
        {kAttrNormal, {kNormalXYZ, T(ComponentType::F32), 0}},
        {kAttrColor0, {kColorRGBA, C(ColorType::RGBA8), 0}},
        {kAttrTex0, {kTexCoordST, T(ComponentType::F32), 0}}}},
      {"short floats, colour counted RGB",
       {{kAttrPosition, {kPositionXY, T(ComponentType::F32), 0}},
        {kAttrColor1, {kColorRGB, C(ColorType::RGBA8), 0}},
        {kAttrTex0 + 3, {kTexCoordS, T(ComponentType::F32), 0}}}},
      {"mixed with the general decoding",
       {{kAttrPosition, {kPositionXYZ, T(ComponentType::S16), 8}},
        {kAttrNormal, {kNormalNBT, T(ComponentType::F32), 0}},
        {kAttrColor0, {kColorRGBA, C(ColorType::RGB565), 0}},
        {kAttrColor1, {kColorRGBA, C(ColorType::RGBA8), 0}},
        {kAttrTex0, {kTexCoordST, T(ComponentType::F32), 0}},
        {kAttrTex0 + 7, {kTexCoordST, T(ComponentType::U8), 2}}}},
  };
  constexpr uint32_t kVertices = 3;
  // A fixed start makes each run use the same bytes. The seed is not reset between cases, so it
  // carries on through all of them.
  uint32_t seed = 31;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both loaders get the same attributes and formats and differ only in where the elements come
    // from, so a difference in the results can only come from the way they are read.
    VertexLoader direct, indexed;
    Bytes data;
    Bytes indices;
    uint32_t arrayOffset = kArrayOffset;
    for (const Element& e : c.elements) {
      ASSERT_TRUE(direct.SetDescriptor(e.attribute, kAttrDirect));
      ASSERT_TRUE(direct.SetAttributeFormat(5, e.attribute, e.format));
      ASSERT_TRUE(indexed.SetDescriptor(e.attribute, kAttrIndex8));
      ASSERT_TRUE(indexed.SetAttributeFormat(5, e.attribute, e.format));
    }
    // Element bytes per vertex: random, floats finite; vertex v's element k is at
    // index v of attribute k's array.
    std::vector<Bytes> arrays(c.elements.size());
    for (uint32_t v = 0; v < kVertices; ++v) {
      for (size_t k = 0; k < c.elements.size(); ++k) {
        const uint32_t size = AttributeElementBytes(c.elements[k].attribute, c.elements[k].format);
        // The type number alone cannot tell a float from a colour, as both lists use the same
        // field. The colour attributes are therefore ruled out by name.
        const bool floats = c.elements[k].format.type == T(ComponentType::F32) &&
                            c.elements[k].attribute != kAttrColor0 && c.elements[k].attribute != kAttrColor1;
        Bytes element;
        // A float fills four bytes at a time and anything else one, so `element` ends up exactly
        // `size` bytes long.
        for (uint32_t b = 0; b < size; b += floats ? 4 : 1) {
          // A linear congruential step; the unsigned product wraps modulo 2^32, which is well
          // defined.
          seed = seed * 1664525u + 1013904223u;
          if (floats) {
            // The shift leaves 24 bits, so the signed value is never negative. The remainder is 0
            // to 19999, and dividing by 64 gives finite values from 0 to about 312.5 that a float
            // holds exactly.
            AppendFloat(element, static_cast<float>(static_cast<int32_t>(seed >> 8) % 20000) / 64.0f);
          } else {
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            element.push_back(static_cast<uint8_t>(seed >> 24));
          }
        }
        // The same bytes go to both sides: interleaved vertex by vertex in `data`, and gathered by
        // attribute in `arrays`.
        data.insert(data.end(), element.begin(), element.end());
        arrays[k].insert(arrays[k].end(), element.begin(), element.end());
      }
      // Each attribute takes its own index byte, and all of them name the current vertex. With
      // four attributes and three vertices the indices are 0 0 0 0 1 1 1 1 2 2 2 2.
      for (size_t k = 0; k < c.elements.size(); ++k) indices.push_back(static_cast<uint8_t>(v));
    }
    for (size_t k = 0; k < c.elements.size(); ++k) {
      // These arrays are packed without gaps, so the stride is the element size.
      const uint32_t stride = AttributeElementBytes(c.elements[k].attribute, c.elements[k].format);
      ASSERT_TRUE(indexed.SetArray(c.elements[k].attribute, PlaceInConsoleMemory(arrays[k], arrayOffset), stride));
      // The largest array is three NBT float normals, 3 * 36 = 108 bytes, so steps of 0x1000 keep
      // the arrays from overlapping.
      arrayOffset += 0x1000;
    }
    HostVertex fromData[kVertices], fromArrays[kVertices];
    ASSERT_EQ(direct.LoadVertices(5, data.data(), data.size(), kVertices, fromData), data.size());
    ASSERT_EQ(indexed.LoadVertices(5, indices.data(), indices.size(), kVertices, fromArrays), indices.size());
    // Member by member (the record has padding).
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (uint32_t v = 0; v < kVertices; ++v) {
      const HostVertex& a = fromData[v];
      const HostVertex& b = fromArrays[v];
      // No case supplies a matrix index, so this checks that both ways of loading leave the same
      // defaults. The checks below do the same for absent colours and coordinates.
      EXPECT_TRUE(same(a.matrixIndexMask, b.matrixIndexMask) && same(a.positionMatrixIndex, b.positionMatrixIndex) &&
                  same(a.texMatrixIndex, b.texMatrixIndex))
          << "vertex " << v;
      EXPECT_TRUE(same(a.position, b.position) && same(a.normal, b.normal) && same(a.binormal, b.binormal) &&
                  same(a.tangent, b.tangent))
          << "vertex " << v;
      EXPECT_TRUE(same(a.colors, b.colors) && same(a.texCoords, b.texCoords)) << "vertex " << v;
    }
  }
}

// The game's mesh vertices: matrix index direct, position 16-bit indexed S16,
// normal 8-bit indexed S8, colour 0 16-bit indexed RGB565 (stride 2), texture
// coordinate 0 direct S16; data in the GPU's attribute order.
TEST(VertexLoader, MixedVertexFollowsAttributeOrderAndDescriptor) {
  // Index 257 is 0x0101, which does not fit in 8 bits, so the test fails if only one byte of the
  // index is used. The element starts at byte 6 * 257 = 1542 of 1800.
  Bytes positions(6 * 300, 0);
  const Bytes position257 = {0x01, 0x00, 0xFF, 0x00, 0x00, 0x80};  // 1, -1, 0.5 at frac 8
  std::memcpy(&positions[6 * 257], position257.data(), 6);
  Bytes normals = {0, 0, 0, 0x00, 0x40, 0x00};  // element 1: (0, 1, 0)
  Bytes colors = {0x00, 0x00, 0x07, 0xE0};      // element 1: pure green
  const uint32_t positionAt = PlaceInConsoleMemory(positions, kArrayOffset);
  const uint32_t normalAt = PlaceInConsoleMemory(normals, kArrayOffset + 0x1000);
  const uint32_t colorAt = PlaceInConsoleMemory(colors, kArrayOffset + 0x2000);

  VertexLoader loader;
  // A matrix index is one byte in the vertex itself; it takes neither an attribute format nor an
  // array.
  ASSERT_TRUE(loader.SetDescriptor(kAttrPosNrmMtxIdx, kAttrDirect));
  ASSERT_TRUE(loader.SetDescriptor(kAttrPosition, kAttrIndex16));
  ASSERT_TRUE(loader.SetDescriptor(kAttrNormal, kAttrIndex8));
  ASSERT_TRUE(loader.SetDescriptor(kAttrColor0, kAttrIndex16));
  ASSERT_TRUE(loader.SetDescriptor(kAttrTex0, kAttrDirect));
  ASSERT_TRUE(loader.SetAttributeFormat(0, kAttrPosition, {kPositionXYZ, T(ComponentType::S16), 8}));
  ASSERT_TRUE(loader.SetAttributeFormat(0, kAttrNormal, {kNormalXYZ, T(ComponentType::S8), 6}));
  ASSERT_TRUE(loader.SetAttributeFormat(0, kAttrColor0, {kColorRGBA, C(ColorType::RGB565), 0}));
  ASSERT_TRUE(loader.SetAttributeFormat(0, kAttrTex0, {kTexCoordST, T(ComponentType::S16), 10}));
  ASSERT_TRUE(loader.SetArray(kAttrPosition, positionAt, 6));
  ASSERT_TRUE(loader.SetArray(kAttrNormal, normalAt, 3));
  ASSERT_TRUE(loader.SetArray(kAttrColor0, colorAt, 2));
  // In order: the matrix index byte, a 16-bit position index, an 8-bit normal index, a 16-bit
  // colour index and two S16 texture coordinates, 10 bytes in all.
  ASSERT_EQ(loader.VertexBytes(0), 1u + 2 + 1 + 2 + 4);

  const Bytes data = {
      6,    0x01, 0x01, 1, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00,  // vertex 0
      0x43, 0x00, 0x00, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // vertex 1: index 67 -> row 3
  };
  HostVertex vertices[2];
  ASSERT_EQ(loader.LoadVertices(0, data.data(), data.size(), 2, vertices), data.size());
  // Bit 0 stands for the position and normal matrix index, the only matrix index this vertex
  // carries.
  EXPECT_EQ(vertices[0].matrixIndexMask, 1u);
  EXPECT_EQ(vertices[0].positionMatrixIndex, 6);
  EXPECT_EQ(Decoded(kAttrPosition, vertices[0]), (std::vector<float>{1.0f, -1.0f, 0.5f}));
  EXPECT_EQ(Decoded(kAttrNormal, vertices[0])[1], 1.0f);
  EXPECT_EQ(vertices[0].colors[0], (Color8{0, 255, 0, 255}));
  // The coordinates are stored as 0x0200 and 0x0100; with 10 fraction bits they are 512 / 1024 and
  // 256 / 1024.
  EXPECT_EQ(Decoded(kAttrTex0, vertices[0]), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(vertices[1].positionMatrixIndex, 3);  // only the low 6 bits name a row
  EXPECT_EQ(vertices[1].colors[1], (Color8{255, 255, 255, 255}));  // absent colour
}

TEST(VertexLoader, SettingsOutsideTheGpusListsAreRefused) {
  VertexLoader loader;
  // Matrix indices cannot be read through an array, so both indexed modes are refused for them,
  // one tried here and the other on the next line.
  EXPECT_FALSE(loader.SetDescriptor(kAttrPosNrmMtxIdx, kAttrIndex8));
  EXPECT_FALSE(loader.SetDescriptor(kAttrTex0MtxIdx + 3, kAttrIndex16));
  // kAttrCount is one past the last attribute, the smallest number that must be refused.
  EXPECT_FALSE(loader.SetDescriptor(kAttrCount, kAttrDirect));
  // The descriptor registers hold a mode in two bits, so 4 is the first value that does not fit.
  EXPECT_FALSE(loader.SetDescriptor(kAttrPosition, static_cast<AttributeMode>(4)));
  struct Case {
    uint32_t format, attribute;
    AttributeFormat value;
  };
  const Case refused[] = {
      {8, kAttrPosition, {kPositionXYZ, T(ComponentType::F32), 0}},   // no format 8
      {0, kAttrPosNrmMtxIdx, {0, T(ComponentType::U8), 0}},           // indices have no format
      {0, kAttrPosition, {2, T(ComponentType::F32), 0}},              // no such count
      {0, kAttrNormal, {2, T(ComponentType::S8), 6}},                 // separately indexed NBT
      {0, kAttrTex0, {kTexCoordST, 5, 0}},                            // no such type
      {0, kAttrColor0, {kColorRGBA, 6, 0}},                           // no such colour type
      {0, kAttrColor1, {2, C(ColorType::RGBA8), 0}},
      {0, kAttrPosition, {kPositionXYZ, T(ComponentType::S16), 32}},  // fraction bits
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " attribute " << c.attribute);
    // Format 8 has no slot to read back, so the remainder turns it into 0; the other cases keep
    // their number. The type is read before the refused call so that it can be compared
    // afterwards.
    const AttributeFormat before = loader.Format(c.format % 8, c.attribute);
    EXPECT_FALSE(loader.SetAttributeFormat(c.format, c.attribute, c.value));
    EXPECT_EQ(loader.Format(c.format % 8, c.attribute).type, before.type);
  }
  EXPECT_FALSE(loader.SetArray(kAttrTex0MtxIdx, 0x10000000, 4));  // indices have no array
}

TEST(VertexLoader, ShortDataDecodesNothingAndIsReported) {
  // The loader remembers which problems it has reported. Without this call an earlier test could
  // already have used up the report that this one expects.
  ForgetReportedVertexLoaderProblems();
  VertexLoader loader;
  // No attribute format is set, so format 6 keeps its initial position setting. That takes 12
  // bytes a vertex, hence the 24 bytes in the message for two vertices.
  ASSERT_TRUE(loader.SetDescriptor(kAttrPosition, kAttrDirect));
  const Bytes data = Floats({1, 2, 3, 4, 5});  // one vertex and two thirds
  HostVertex vertices[2];
  // A marker to show whether anything was written. The first vertex would fit in the 20 bytes, but
  // the whole draw must be refused before any of it is decoded.
  vertices[0].position[0] = 99.0f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(loader.LoadVertices(6, data.data(), data.size(), 2, vertices), 0u);
  // The identical draw is repeated on purpose: it must be refused again but not reported again.
  EXPECT_EQ(loader.LoadVertices(6, data.data(), data.size(), 2, vertices), 0u);
  // One vertex would fit in this data, so the refusal here is due to the format number, as there
  // are only eight formats.
  EXPECT_EQ(loader.LoadVertices(9, data.data(), data.size(), 1, vertices), 0u);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(vertices[0].position[0], 99.0f);
  EXPECT_NE(output.find("GX: draw of 2 vertices in format 6 needs 24 bytes, has 20"), std::string::npos);
  // The first and the last match are at the same place only if the word occurs once. The check
  // above has already shown that the message is there.
  EXPECT_EQ(output.find("needs"), output.rfind("needs")) << "reported once: " << output;
  EXPECT_NE(output.find("vertex format 9"), std::string::npos);
}

// An index whose element lies outside console memory leaves that attribute at its
// default, decodes the rest of the vertex, and is reported once per array.
TEST(VertexLoader, ArrayElementsOutsideConsoleMemoryAreRefusedAndReportedOnce) {
  // Cleared once for the whole test, not for each case, so the three cases must count as separate
  // problems and each give its own report.
  ForgetReportedVertexLoaderProblems();
  // The address one past the last byte of the second memory bank.
  const uint32_t bankEnd = static_cast<uint32_t>(kestrel::kMem2Base + kestrel::kMem2Size);
  struct Case {
    const char* name;
    uint32_t address;
    uint32_t stride;
    uint8_t index;
    const char* why;
  };
  // In the second case element 1 starts at bankEnd - 6 + 4 = bankEnd - 2, with only two bytes left
  // in the bank. In the first, index 1 puts the element at address 4, yet the report must still
  // speak of a null address, so it is the array's base that counts.
  const Case cases[] = {
      {"null array", 0, 4, 1, "null address"},
      {"last element runs past the bank", bankEnd - 6, 4, 1, "runs past the end of its memory bank"},
      // A fixed address above the arena: a host stack address cut to 32 bits can land
      // anywhere, inside the arena too.
      {"outside console memory", 0xF0000000u, 4, 0, "outside the console arena and the program image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VertexLoader loader;
    ASSERT_TRUE(loader.SetDescriptor(kAttrColor0, kAttrIndex8));
    ASSERT_TRUE(loader.SetDescriptor(kAttrTex0, kAttrDirect));
    // SetArray accepts these addresses; they are refused only when a vertex reads an element
    // through them.
    ASSERT_TRUE(loader.SetArray(kAttrColor0, c.address, c.stride));
    Bytes data = {c.index};
    const Bytes st = Floats({0.5f, 0.75f});
    data.insert(data.end(), st.begin(), st.end());
    // Two equal vertices meet the same bad element twice in one draw, which is what the check for
    // a single report needs.
    const Bytes twice = [&] {
      Bytes b = data;
      b.insert(b.end(), data.begin(), data.end());
      return b;
    }();
    HostVertex vertices[2];
    // A colour other than the default, so the test fails if the loader merely leaves the old value
    // in place instead of writing the default.
    vertices[0].colors[0] = {1, 2, 3, 4};
    testing::internal::CaptureStdout();
    // The full byte count is returned: a bad array element, unlike short data, does not stop the
    // draw.
    EXPECT_EQ(loader.LoadVertices(0, twice.data(), twice.size(), 2, vertices), twice.size());
    const std::string output = testing::internal::GetCapturedStdout();
    for (const HostVertex& v : vertices) {
      EXPECT_EQ(v.colors[0], (Color8{255, 255, 255, 255}));
      // The coordinate follows the colour index in the data, so a correct value shows that the
      // loader still stepped over that index.
      EXPECT_EQ(v.texCoords[0][1], 0.75f);
    }
    EXPECT_NE(output.find(c.why), std::string::npos) << output;
    // 11 is the number of kAttrColor0 in the report. Equal first and last matches mean it was
    // reported once for both vertices.
    EXPECT_EQ(output.find("GX: vertex attribute 11"), output.rfind("GX: vertex attribute 11")) << output;
  }
}

// The command processor's registers (descriptor, format 5, colour array) give the
// same vertex size as the register state counts and the same decoding.
TEST(VertexLoader, SettingsComeFromTheCommandProcessorRegisters) {
  const uint32_t colorAt = PlaceInConsoleMemory({0x00, 0x00, 0xF8, 0x00}, kArrayOffset);
  RegisterState state;
  state.Reset();
  // The descriptor register gives each attribute two bits, at twice the attribute's number.
  state.cp[kCPVcdLo] = kAttrDirect << (2 * kAttrPosNrmMtxIdx) | kAttrDirect << (2 * kAttrPosition) |
                       kAttrIndex8 << (2 * kAttrColor0) | kAttrDirect << (2 * kAttrTex0);
  // In these registers the component count starts at bit 0, the type at bit 4 and the fraction
  // bits at bit 8. Here that means S16 with 8 fraction bits.
  state.cp[CPVatRegister(5, kAttrPosition)] = kPositionXYZ | T(ComponentType::S16) << 4 | 8u << 8;
  state.cp[CPVatRegister(5, kAttrColor0)] = kColorRGBA | C(ColorType::RGB565) << 4;
  state.cp[CPVatRegister(5, kAttrTex0)] = kTexCoordST | T(ComponentType::F32) << 4;
  // The array registers are counted from the position attribute, so colour 0 is found at its
  // distance from it. The stride register below follows the same rule.
  state.cp[kCPArrayBase + (kAttrColor0 - kAttrPosition)] = colorAt;
  state.cp[kCPArrayStride + (kAttrColor0 - kAttrPosition)] = 2;

  VertexLoader loader;
  loader.LoadFromRegisters(state);
  // The register state works out the vertex size by itself, so this compares two separate counts.
  ASSERT_EQ(loader.VertexBytes(5), state.VertexSize(5));
  // Matrix index 9, then the position 0x0100, 0x0080, 0xFF00, which is 256, 128 and -256 over 256,
  // or 1, 0.5 and -1, then colour index 1. With the two floats added below, the vertex has 1 + 6 +
  // 1 + 8 = 16 bytes.
  Bytes data = {9, 0x01, 0x00, 0x00, 0x80, 0xFF, 0x00, 1};
  const Bytes st = Floats({0.5f, 2.0f});
  data.insert(data.end(), st.begin(), st.end());
  ASSERT_EQ(data.size(), loader.VertexBytes(5));
  HostVertex vertex;
  ASSERT_EQ(loader.LoadVertices(5, data.data(), data.size(), 1, &vertex), data.size());
  EXPECT_EQ(vertex.positionMatrixIndex, 9);
  EXPECT_EQ(Decoded(kAttrPosition, vertex), (std::vector<float>{1.0f, 0.5f, -1.0f}));
  // Index 1 with stride 2 reads F8 00, where only the five red bits are set.
  EXPECT_EQ(vertex.colors[0], (Color8{255, 0, 0, 255}));
  EXPECT_EQ(Decoded(kAttrTex0, vertex), (std::vector<float>{0.5f, 2.0f}));
}
