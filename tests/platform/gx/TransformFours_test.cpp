// The transform unit's run of vertices (four at a time) gives, for every vertex, the
// bits TransformVertex gives it alone: positions through per-vertex and current
// matrices, both projections, every diffuse and attenuation function with register and
// vertex sources, alpha weighed by its own functions, every generator type and source
// with normalisation and post matrices, and runs of every length up to nine, so short
// last groups are covered.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/gx/TransformUnit.h"

using namespace kestrel::gx;

namespace {

// A deterministic source of test values: mostly moderate numbers, now and then a zero
// so that zero vectors and lights at a vertex take their own branches.
class Values {
 public:
  // mt19937 is specified bit for bit by the standard and the methods below use plain remainders
  // instead of library distributions, so a seed gives the same values with any standard library. A
  // failure can be repeated from the seed alone.
  explicit Values(uint32_t seed) : m_random(seed) {}
  // One draw decides on the zero and a second one gives the number, so a zero uses up one draw and
  // a number two. Adding, removing or reordering calls shifts the values that follow.
  float Next(float range) {
    if (m_random() % 16 == 0) return 0.0f;
    // The remainder runs from 0 to 20000, so the result lies from -range to range. The cast to a
    // signed type comes before the subtraction, which would otherwise wrap. With range 4, a
    // remainder of 15000 becomes 5000 and then 2.0.
    return static_cast<float>(static_cast<int32_t>(m_random() % 20001) - 10000) * range / 10000.0f;
  }
  // Gives 0 to n - 1; n must not be 0, as the remainder would then be undefined.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_random() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(m_random()); }

 private:
  std::mt19937 m_random;
};

// The test loads the two controls into both channels, so the channels differ by their registers
// and vertex colours, not by their functions. The name goes into the failure trace.
struct LightingCase {
  const char* name;
  ChannelControl color;
  ChannelControl alpha;
};

// Bit n of the mask switches on light n, so 0x0B means lights 0, 1 and 3. The defaults take the
// ambient colour from the register and the material from the vertex, so that neighbours in a run
// get different colours.
ChannelControl Lit(uint8_t mask, DiffuseFunction diffuse, AttenuationFunction attenuation,
                   ColorSource ambient = ColorSource::Register, ColorSource material = ColorSource::Vertex) {
  ChannelControl c;
  c.lighting = true;
  c.lightMask = mask;
  c.diffuse = diffuse;
  c.attenuation = attenuation;
  c.ambientSource = ambient;
  c.materialSource = material;
  return c;
}

// Sets just the material source; the other fields keep the defaults of ChannelControl.
ChannelControl Unlit(ColorSource material) {
  ChannelControl c;
  c.materialSource = material;
  return c;
}

// The pairs vary how far colour and alpha agree. In the fourth, both use sign and spot, the colour
// with lights 0 and 2 and the alpha with 0, 2 and 3, so two lights are common to both and light 3
// belongs to the alpha alone. In the third the functions differ, though light 1 is in both masks.
const LightingCase kLighting[] = {
    {"clamp, no attenuation, one light", Lit(1, DiffuseFunction::Clamp, AttenuationFunction::None),
     Lit(1, DiffuseFunction::Clamp, AttenuationFunction::None)},
    {"sign, spot, three lights; alpha unlit", Lit(0x0B, DiffuseFunction::Sign, AttenuationFunction::Spot),
     Unlit(ColorSource::Vertex)},
    {"specular; alpha by spot, own lights",
     Lit(0x06, DiffuseFunction::Clamp, AttenuationFunction::Specular, ColorSource::Vertex, ColorSource::Register),
     Lit(0x33, DiffuseFunction::None, AttenuationFunction::Spot, ColorSource::Vertex, ColorSource::Register)},
    {"spot; alpha by the same functions, more lights", Lit(0x05, DiffuseFunction::Sign, AttenuationFunction::Spot),
     Lit(0x0D, DiffuseFunction::Sign, AttenuationFunction::Spot)},
    {"no diffuse, every light", Lit(0xFF, DiffuseFunction::None, AttenuationFunction::Spot),
     Lit(0xFF, DiffuseFunction::None, AttenuationFunction::Spot, ColorSource::Vertex)},
    {"colour unlit, alpha lit", Unlit(ColorSource::Register),
     Lit(0x81, DiffuseFunction::Clamp, AttenuationFunction::Specular)},
};

// Entries of gens past count are left at their defaults and are not loaded, since the test's loop
// stops at count.
struct GeneratorCase {
  const char* name;
  uint32_t count;
  TexGen gens[kMaxTexCoords];
};

// The matrix is named by its first row in matrix memory, 0 to 63, and the post matrix by its first
// row from 64 to 127; SetTexGen refuses rows outside these ranges.
TexGen Gen(TexGenType type, TexGenSource source, uint8_t matrix, bool normalize, uint8_t post) {
  TexGen g;
  g.type = type;
  g.source = source;
  g.matrix = matrix;
  g.normalize = normalize;
  g.postMatrix = post;
  return g;
}

// Sources without a name here are cast from their number: 4 is Tex0, so 5 to 11 are texture
// coordinates 1 to 7. Rows 62 and 126 leave two rows before the end of their memories, so the
// third row of a matrix there falls past the end, and the run has to find the same row as the
// single vertex does.
const GeneratorCase kGenerators[] = {
    {"none", 0, {}},
    {"2x4 from tex0 through the identities",
     1,
     {Gen(TexGenType::Matrix2x4, TexGenSource::Tex0, kIdentityMatrix, false, kPostIdentityMatrix)}},
    {"3x4 from position normalised, post matrix; 2x4 from tex3; colour ST",
     3,
     {Gen(TexGenType::Matrix3x4, TexGenSource::Position, 12, true, 70),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(7) /* tex3 */, 30, false, 64),
      Gen(TexGenType::ColorST, TexGenSource::Color0, kIdentityMatrix, false, kPostIdentityMatrix)}},
    {"normal, binormal and tangent, wrapping rows",
     3,
     {Gen(TexGenType::Matrix3x4, TexGenSource::Normal, 62, false, 126),
      Gen(TexGenType::Matrix2x4, TexGenSource::Binormal, 3, true, 100),
      Gen(TexGenType::Matrix3x4, TexGenSource::Tangent, 0, true, 64)}},
    {"seven, one left over",
     7,
     {Gen(TexGenType::Matrix2x4, TexGenSource::Tex0, 0, false, 64),
      Gen(TexGenType::Matrix3x4, static_cast<TexGenSource>(5), 3, false, 67),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(6), 6, true, 70),
      Gen(TexGenType::Matrix3x4, TexGenSource::Position, 9, false, 73),
      Gen(TexGenType::ColorST, TexGenSource::Color1, 0, false, 64),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(11), 15, false, 76),
      Gen(TexGenType::Matrix3x4, TexGenSource::Normal, 18, true, 79)}},
    {"all eight",
     8,
     {Gen(TexGenType::Matrix2x4, TexGenSource::Tex0, 0, false, 64),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(5), 3, false, 67),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(6), 6, false, 70),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(7), 9, false, 73),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(8), 12, false, 76),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(9), 15, false, 79),
      Gen(TexGenType::Matrix2x4, static_cast<TexGenSource>(10), 18, false, 82),
      Gen(TexGenType::Matrix3x4, TexGenSource::Binormal, 21, true, 85)}},
};

// Every word of matrix, normal, post and light memory from `values`. Lights are dim
// and fall off slowly, so that sums land between 0 and 1 where rounding shows a
// difference.
void FillMemories(TransformUnit& unit, Values& values) {
  // LoadWords takes raw words, so the floats are carried over by bit_cast; a plain conversion
  // would store 2.5 as the integer 2. The function returns void because ASSERT_TRUE leaves the
  // function it stands in with a bare return.
  std::vector<uint32_t> words(kMatrixMemoryWords);
  for (uint32_t& w : words) w = std::bit_cast<uint32_t>(values.Next(4.0f));
  ASSERT_TRUE(unit.LoadWords(kXFMatrixMemory, words.data(), kMatrixMemoryWords));
  words.assign(kNormalMemoryWords, 0);
  for (uint32_t& w : words) w = std::bit_cast<uint32_t>(values.Next(2.0f));
  ASSERT_TRUE(unit.LoadWords(kXFNormalMemory, words.data(), kNormalMemoryWords));
  words.assign(kPostMatrixMemoryWords, 0);
  for (uint32_t& w : words) w = std::bit_cast<uint32_t>(values.Next(2.0f));
  ASSERT_TRUE(unit.LoadWords(kXFPostMatrixMemory, words.data(), kPostMatrixMemoryWords));
  for (uint32_t n = 0; n < kMaxLights; ++n) {
    Light light;
    // A quarter of a byte is at most 63, so three lights at full weight add up to no more than 189
    // of 255. Braced initialisers are evaluated from left to right, which fixes the order of the
    // four draws.
    light.color = {static_cast<uint8_t>(values.Byte() / 4), static_cast<uint8_t>(values.Byte() / 4),
                   static_cast<uint8_t>(values.Byte() / 4), static_cast<uint8_t>(values.Byte() / 4)};
    for (int i = 0; i < 3; ++i) {
      light.position[i] = values.Next(20.0f);
      light.direction[i] = values.Next(1.0f);
      light.angleAttenuation[i] = values.Next(1.5f);
      // The light is divided by k0 + k1 d + k2 d^2. With k0 at 1 and the others from 0 to 0.01,
      // the divisor cannot fall below 1 for a distance d; at d = 10 it is at most 1 + 0.1 + 1 =
      // 2.1.
      light.distanceAttenuation[i] = i == 0 ? 1.0f : std::fabs(values.Next(0.01f));
    }
    ASSERT_TRUE(unit.LoadLight(n, light));
  }
}

// Without ownMatrices the index mask keeps its default, and the position goes by the unit's
// current matrix and the generators by the matrix each of them names.
HostVertex RandomVertex(Values& values, bool ownMatrices) {
  HostVertex v;
  for (int i = 0; i < 3; ++i) {
    v.position[i] = values.Next(30.0f);
    v.normal[i] = values.Next(1.0f);
    v.binormal[i] = values.Next(1.0f);
    v.tangent[i] = values.Next(1.0f);
  }
  for (Color8& c : v.colors) c = {values.Byte(), values.Byte(), values.Byte(), values.Byte()};
  for (auto& st : v.texCoords) {
    st[0] = values.Next(8.0f);
    st[1] = values.Next(8.0f);
  }
  if (ownMatrices) {
    // Position and generators 0 and 2 by the vertex's own rows, some of them shared.
    v.matrixIndexMask = 1u | (2u << 0) | (2u << 2);
    // About half of the vertices take row 6 and the others a random row, so a group of four can
    // hold equal and different matrices together. Below(64) can also give 62 and 63, where three
    // rows no longer fit.
    v.positionMatrixIndex = static_cast<uint8_t>(values.Below(2) == 0 ? 6 : values.Below(64));
    // The indices are all filled although the mask, 1 + 2 + 8 = 11, switches on just those of
    // generators 0 and 2; using one of the others by mistake would change the result.
    for (uint8_t& row : v.texMatrixIndex) row = static_cast<uint8_t>(values.Below(64));
  }
  return v;
}

testing::AssertionResult SameBits(const ClipVertex& alone, const ClipVertex& inRun) {
  // Bytes are compared because == would call a NaN different from itself and would take -0 for 0.
  // The single vertex comes first in the arguments and stands left of the slash in the message.
  if (std::memcmp(&alone, &inRun, sizeof alone) == 0) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  for (int i = 0; i < 4; ++i) failure << " position[" << i << "] " << alone.position[i] << "/" << inRun.position[i];
  for (uint32_t c = 0; c < kRasterColors; ++c) {
    failure << " colour" << c << " " << +alone.colors[c].r << "," << +alone.colors[c].g << ","
            << +alone.colors[c].b << "," << +alone.colors[c].a << "/" << +inRun.colors[c].r << ","
            << +inRun.colors[c].g << "," << +inRun.colors[c].b << "," << +inRun.colors[c].a;
  }
  // Only the coordinates that differ are listed, and again by their bits, so that two equal NaNs
  // are not reported.
  for (uint32_t n = 0; n < kRasterTexCoords; ++n)
    for (int i = 0; i < 3; ++i)
      if (std::bit_cast<uint32_t>(alone.texCoords[n][i]) != std::bit_cast<uint32_t>(inRun.texCoords[n][i]))
        failure << " tex" << n << "[" << i << "] " << alone.texCoords[n][i] << "/" << inRun.texCoords[n][i];
  return failure;
}

}  // namespace

// Two projections, six lighting cases, six generator cases, two ways to choose matrices and nine
// lengths make 1296 combinations, each with a seed of its own.
TEST(TransformUnit, RunsOfVerticesGiveTheBitsOfEachVertexAlone) {
  uint32_t seed = 1;
  for (const ProjectionType projection : {ProjectionType::Perspective, ProjectionType::Orthographic}) {
    for (const LightingCase& lighting : kLighting) {
      for (const GeneratorCase& generators : kGenerators) {
        for (const bool ownMatrices : {false, true}) {
          // Length 4 fills one group, 5 to 7 leave one to three vertices over, and 9 is two groups
          // and one vertex.
          for (uint32_t count = 1; count <= 9; ++count) {
            SCOPED_TRACE(testing::Message() << lighting.name << "; generators " << generators.name
                                            << (ownMatrices ? "; own matrices" : "; current matrix")
                                            << (projection == ProjectionType::Perspective ? "; perspective"
                                                                                          : "; orthographic")
                                            << "; " << count << " vertices; seed " << seed);
            // The seed is raised here, after the trace was built, so the trace shows the seed in
            // use. A new source and a new unit for each combination keep it independent of those
            // before it.
            Values values(seed++);
            TransformUnit unit;
            FillMemories(unit, values);
            // None of the six is 0, so no term of either projection drops out of the comparison.
            const float parameters[6] = {1.2f, 0.1f, 0.9f, -0.2f, -1.01f, -2.5f};
            unit.SetProjection(projection, parameters);
            ASSERT_TRUE(unit.SetCurrentMatrix(9));
            ASSERT_TRUE(unit.SetChannelCount(2));
            for (uint32_t channel = 0; channel < 2; ++channel) {
              ASSERT_TRUE(unit.SetChannelControl(static_cast<LightingChannel>(channel), lighting.color));
              // The alpha channels follow the two colour channels in LightingChannel, so 2 +
              // channel is the alpha that belongs to this colour.
              ASSERT_TRUE(unit.SetChannelControl(static_cast<LightingChannel>(2 + channel), lighting.alpha));
              unit.SetAmbientColor(channel, {static_cast<uint8_t>(values.Byte() / 4), static_cast<uint8_t>(values.Byte() / 4),
                                             static_cast<uint8_t>(values.Byte() / 4), static_cast<uint8_t>(values.Byte() / 4)});
              unit.SetMaterialColor(channel, {values.Byte(), values.Byte(), values.Byte(), values.Byte()});
            }
            ASSERT_TRUE(unit.SetTexGenCount(generators.count));
            for (uint32_t n = 0; n < generators.count; ++n) ASSERT_TRUE(unit.SetTexGen(n, generators.gens[n]));

            std::vector<HostVertex> vertices;
            for (uint32_t i = 0; i < count; ++i) vertices.push_back(RandomVertex(values, ownMatrices));
            std::vector<ClipVertex> inRun(count);
            // The unit is not changed between the run and the single transforms below; both must
            // see the same memories and registers.
            unit.TransformVertices(vertices.data(), count, inRun.data());
            for (uint32_t i = 0; i < count; ++i) {
              ClipVertex alone;
              unit.TransformVertex(vertices[i], alone);
              // EXPECT instead of ASSERT lets the loop go on, so the trace shows which vertices of
              // the run differ and not just the first.
              EXPECT_TRUE(SameBits(alone, inRun[i])) << "vertex " << i;
            }
          }
        }
      }
    }
  }
}

// One channel lit, the other past the channel count: the run leaves it (0, 0, 0, 0)
// as the one-vertex form does, and vertices with a NaN or infinite position or normal
// keep the same bits too, through lighting and normalised generators.
TEST(TransformUnit, RunsKeepUnusedChannelsAndNonFiniteValuesAsEachVertexAlone) {
  Values values(99);
  TransformUnit unit;
  FillMemories(unit, values);
  ASSERT_TRUE(unit.SetChannelCount(1));
  ASSERT_TRUE(unit.SetChannelControl(LightingChannel::Color0, Lit(0x3, DiffuseFunction::Sign, AttenuationFunction::Spot)));
  ASSERT_TRUE(unit.SetTexGenCount(2));
  ASSERT_TRUE(unit.SetTexGen(0, Gen(TexGenType::Matrix3x4, TexGenSource::Position, 0, true, 64)));
  ASSERT_TRUE(unit.SetTexGen(1, Gen(TexGenType::Matrix3x4, TexGenSource::Normal, 3, true, 67)));
  std::vector<HostVertex> vertices;
  // Six vertices make one full group and a last group of two. The NaN at 1 and the infinity at 2
  // share the first group with the ordinary vertices 0 and 3, which must not be affected by them;
  // vertex 4 puts an infinite normal into the short group.
  for (uint32_t i = 0; i < 6; ++i) vertices.push_back(RandomVertex(values, false));
  vertices[1].position[0] = std::numeric_limits<float>::quiet_NaN();
  vertices[2].position[2] = std::numeric_limits<float>::infinity();
  vertices[4].normal[1] = -std::numeric_limits<float>::infinity();
  std::vector<ClipVertex> inRun(vertices.size());
  unit.TransformVertices(vertices.data(), static_cast<uint32_t>(vertices.size()), inRun.data());
  for (size_t i = 0; i < vertices.size(); ++i) {
    ClipVertex alone;
    unit.TransformVertex(vertices[i], alone);
    EXPECT_TRUE(SameBits(alone, inRun[i])) << "vertex " << i;
  }
}
