// Transform unit: positions through matrix memory and the projection to clip space,
// lighting (diffuse functions, attenuation, material and ambient sources), and texture
// coordinate generation with and without normalisation and post-transform matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ColorPrinting.h"
#include "platform/gx/TransformUnit.h"

using namespace kestrel::gx;

namespace {

// An absolute tolerance. The largest value compared is the w of 100, where neighbouring floats are
// about 7.6e-6 apart, so it leaves room for one step of rounding there.
constexpr float kTolerance = 1e-5f;

// The other fields stay at their defaults, so the vertex names no matrix of its own until a test
// sets matrixIndexMask.
HostVertex VertexAt(float x, float y, float z) {
  HostVertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  return v;
}

// The position is compared before the division by w, so x, y and z are still scaled by it.
void ExpectClip(const ClipVertex& out, float x, float y, float z, float w) {
  EXPECT_NEAR(out.position[0], x, kTolerance);
  EXPECT_NEAR(out.position[1], y, kTolerance);
  EXPECT_NEAR(out.position[2], z, kTolerance);
  EXPECT_NEAR(out.position[3], w, kTolerance);
}

}  // namespace

// Scale x by 2 and move by (1, 2, -10); loaded as raw words at address 36 (the skin
// kernels' load for matrix 3, id 9) and with the library's load at id 3.
TEST(TransformUnit, PositionGoesThroughItsMatrixAndThePerspectiveProjection) {
  const float m[3][4] = {{2, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, -10}};
  uint32_t words[12];
  std::memcpy(words, m, sizeof words);
  TransformUnit unit;
  // A row is four words, so address 36 is row 9. The second load fills rows 3 to 5 and leaves rows
  // 9 to 11 alone, so the first two cases show that both loads store the same matrix.
  ASSERT_TRUE(unit.LoadWords(36, words, 12));
  ASSERT_TRUE(unit.LoadPositionMatrix(3, m));

  // 90 degrees high, square, near 1, far 100: depth -1 at the near plane, 0 at the far.
  const float n = 1.0f, f = 100.0f;
  const float projection[4][4] = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
  float parameters[6];
  // The projection registers hold six numbers instead of sixteen; the type tells which elements of
  // the matrix they are taken from.
  ProjectionParametersFromMatrix(projection, ProjectionType::Perspective, parameters);
  unit.SetProjection(ProjectionType::Perspective, parameters);

  struct Case {
    uint8_t matrix;  // row given by the vertex; 0xFF: none, current matrix 60
    float x, y, z;
    float clip[4];
  };
  // The point (1, 1, 0) becomes (2 + 1, 1 + 2, -10) in view space. Its w is -z = 10, and its depth
  // is 10/99 - 100/99 = -90/99. The point (0, 0, 9) lands at z = -1 and gets 1/99 - 100/99 = -1
  // with w = 1.
  const Case cases[] = {
      {9, 1, 1, 0, {3, 3, -90.0f / 99, 10}},
      {3, 1, 1, 0, {3, 3, -90.0f / 99, 10}},
      {3, 0, 0, 9, {1, 2, -1, 1}},        // at the near plane
      {0xFF, 0, 0, -100, {0, 0, 0, 100}},  // at the far plane, identity matrix
      {0xFF, 4, -2, -2, {4, -2, -98.0f / 99, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "matrix " << +c.matrix << " at " << c.x << "," << c.y << "," << c.z);
    // Nothing in this test loads row 60, so the last two cases rely on the identity that the unit
    // holds there from power-on.
    ASSERT_TRUE(unit.SetCurrentMatrix(kIdentityMatrix));
    HostVertex in = VertexAt(c.x, c.y, c.z);
    // Bit 0 of the mask makes the vertex's own row count instead of the current matrix; setting
    // the index without the bit would have no effect.
    if (c.matrix != 0xFF) {
      in.matrixIndexMask = 1;
      in.positionMatrixIndex = c.matrix;
    }
    ClipVertex out;
    unit.TransformVertex(in, out);
    ExpectClip(out, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
  }
}

TEST(TransformUnit, OrthographicProjectionMapsTheScreenRectangle) {
  // Top 0, bottom 480, left 0, right 640, near 0, far 1, in column form.
  const float projection[4][4] = {
      {2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
  float parameters[6];
  ProjectionParametersFromMatrix(projection, ProjectionType::Orthographic, parameters);
  TransformUnit unit;
  unit.SetProjection(ProjectionType::Orthographic, parameters);
  ASSERT_TRUE(unit.SetCurrentMatrix(kIdentityMatrix));
  ClipVertex out;
  // The middle of the screen: 2 * 320 / 640 - 1 = 0 and -2 * 240 / 480 + 1 = 0, with depth -0 - 1
  // = -1 at the near plane. The corner at z = -1 below gives x = 1, y = -1 and depth 1 - 1 = 0. w
  // stays 1 in both.
  unit.TransformVertex(VertexAt(320, 240, 0), out);
  ExpectClip(out, 0, 0, -1, 1);
  unit.TransformVertex(VertexAt(640, 480, -1), out);
  ExpectClip(out, 1, -1, 0, 1);
}

TEST(TransformUnit, LoadsOutsideTransformMemoryAreRefusedWhole) {
  TransformUnit unit;
  const uint32_t words[16] = {};
  struct Case {
    uint32_t address, count;
  };
  // Blocks that start outside a memory or run over its end. Matrix memory is 64 rows of four
  // words, 0x100 in all, so eight words from 0xFC begin inside it and end four words too far; such
  // a block must not be loaded in part.
  const Case refused[] = {{0xFC, 8}, {0x100, 1}, {0x45E, 3}, {0x5FF, 2}, {0x67F, 2}, {0x1000, 1}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address);
    // The word where the block starts has to be the same after the refusal. Word is also asked for
    // addresses such as 0x1000, where no load is accepted, so it must give an answer there too.
    const uint32_t before = unit.Word(c.address);
    EXPECT_FALSE(unit.LoadWords(c.address, words, c.count));
    EXPECT_EQ(unit.Word(c.address), before);
  }
  const float m[3][4] = {};
  const float n[3][3] = {};
  // The id is the first of three rows, so all of them have to fit: 62 + 3 passes the 64 rows of
  // matrix memory, 30 + 3 the 32 normal rows, and 126 + 3 the end of the post rows at 128. Post
  // row 63 lies below the first one, 64, and lights are numbered 0 to 7.
  EXPECT_FALSE(unit.LoadPositionMatrix(62, m));
  EXPECT_FALSE(unit.LoadNormalMatrix(30, n));
  EXPECT_FALSE(unit.LoadPostMatrix(63, m));
  EXPECT_FALSE(unit.LoadPostMatrix(126, m));
  EXPECT_FALSE(unit.LoadLight(8, Light{}));
  EXPECT_FALSE(unit.SetCurrentMatrix(64));
}

namespace {

// Channel 0 lit by light 3 only; the vertex at the origin of view space (matrix 0
// is the identity at power-on, its normal matrix too), normal +z.
TransformUnit LitUnit(const Light& light, DiffuseFunction diffuse, AttenuationFunction attenuation,
                      Color8 ambient) {
  TransformUnit unit;
  // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
  // unit.
  EXPECT_TRUE(unit.LoadLight(3, light));
  EXPECT_TRUE(unit.SetChannelCount(1));
  ChannelControl control;
  control.lighting = true;
  control.lightMask = 1u << 3;
  control.diffuse = diffuse;
  control.attenuation = attenuation;
  // Only the colour control is set. The alpha stays unlit and comes straight from the material
  // register, which is why the expected colours below end in 255 whatever the light and ambient
  // are.
  EXPECT_TRUE(unit.SetChannelControl(LightingChannel::Color0, control));
  unit.SetMaterialColor(0, {200, 200, 200, 255});
  unit.SetAmbientColor(0, ambient);
  return unit;
}

HostVertex LitVertex(float x, float y, float z, float nx, float ny, float nz) {
  HostVertex v = VertexAt(x, y, z);
  v.normal[0] = nx;
  v.normal[1] = ny;
  v.normal[2] = nz;
  return v;
}

}  // namespace

// Material 200, ambient 128, light colour (64, 0, 255); the light 5 units away with
// the cosine to the normal 0.8 (front) or -0.8 (back); no attenuation.
TEST(TransformUnit, DiffuseFunctionsWeightTheLightByTheNormal) {
  struct Case {
    const char* name;
    DiffuseFunction diffuse;
    float lightZ;
    Color8 expected;
  };
  // The light at (0, 3, 4) is 5 away, so the cosine is 4 / 5. In front, red is 128 + 0.8 * 64 =
  // 179.2, and times 200 / 255 that rounds to 141. Behind with the sign function it is 128 - 51.2
  // = 76.8, giving 60. Blue passes the ends: 128 + 204 is held at 255 and gives 200, and 128 - 204
  // is held at 0.
  const Case cases[] = {
      {"none, behind", DiffuseFunction::None, -4, {151, 100, 200, 255}},
      {"sign, in front", DiffuseFunction::Sign, 4, {141, 100, 200, 255}},
      {"sign, behind subtracts", DiffuseFunction::Sign, -4, {60, 100, 0, 255}},
      {"clamp, in front", DiffuseFunction::Clamp, 4, {141, 100, 200, 255}},
      {"clamp, behind adds nothing", DiffuseFunction::Clamp, -4, {100, 100, 100, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Light light;
    light.color = {64, 0, 255, 255};
    light.position[1] = 3;
    light.position[2] = c.lightZ;
    const TransformUnit unit = LitUnit(light, c.diffuse, AttenuationFunction::None, {128, 128, 128, 255});
    ClipVertex out;
    unit.TransformVertex(LitVertex(0, 0, 0, 0, 0, 1), out);
    EXPECT_EQ(out.colors[0], c.expected);
  }
}

// Material 200, no ambient, a white light; no diffuse term, so only attenuation acts.
TEST(TransformUnit, AttenuationByAngleAndDistance) {
  struct Case {
    const char* name;
    AttenuationFunction attenuation;
    // For the specular function these two change their meaning: position gives the direction
    // towards the light, and direction is the half vector that is weighed against the normal.
    float position[3], direction[3];
    // The factor is (a0 + a1 c + a2 c^2) / (k0 + k1 d + k2 d^2), with c the cosine and d the
    // distance; the specular function puts the cosine in place of d as well.
    float a[3], k[3];
    float vertex[3];
    float normalZ;
    uint8_t expected;
  };
  // From (0, 0, 10) to the vertex (0, 6, 2) is (0, 6, -8), length 10, so the cosine to the axis -z
  // is 0.8. Squared, that gives 0.64 * 200 = 128, and the divisor 1 + 0.1 * 10 = 2 makes it 64. In
  // the specular case with k (0.5, 0.5, 0), the divisor is 0.5 + 0.5 * 0.8 = 0.9, and 200 * 0.64 /
  // 0.9 rounds to 142.
  const Case cases[] = {
      {"spot on axis, distance halves", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, -1},
       {0, 0, 1}, {1, 0.1f, 0}, {0, 0, 0}, 1, 100},
      {"spot at cosine 0.8, squared", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, -1},
       {0, 0, 1}, {1, 0, 0}, {0, 6, 2}, 1, 128},
      {"spot at cosine 0.8 and distance 10", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, -1},
       {0, 0, 1}, {1, 0.1f, 0}, {0, 6, 2}, 1, 64},
      {"spot at cosine 0.8, linear", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, -1},
       {0, 1, 0}, {1, 0, 0}, {0, 6, 2}, 1, 160},
      {"spot pointing away is clamped to 0", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, 1},
       {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1, 0},
      {"distance polynomial at 0 gives nothing", AttenuationFunction::Spot, {0, 0, 10}, {0, 0, -1},
       {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0},
      {"specular: half vector at cosine 0.8", AttenuationFunction::Specular, {0, 0, 1000}, {0, 0.6f, 0.8f},
       {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 1, 128},
      {"specular: k takes the cosine", AttenuationFunction::Specular, {0, 0, 1000}, {0, 0.6f, 0.8f},
       {0, 0, 1}, {0.5f, 0.5f, 0}, {0, 0, 0}, 1, 142},
      {"specular: normal facing away from the light", AttenuationFunction::Specular, {0, 0, -1000},
       {0, 0.6f, 0.8f}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 1, 0},
      {"none: full light whatever the coefficients", AttenuationFunction::None, {0, 0, 10}, {0, 0, 1},
       {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Light light;
    light.color = {255, 255, 255, 255};
    for (int i = 0; i < 3; ++i) {
      light.position[i] = c.position[i];
      light.direction[i] = c.direction[i];
      light.angleAttenuation[i] = c.a[i];
      light.distanceAttenuation[i] = c.k[i];
    }
    // With a black ambient and no diffuse term, the result is 200 times the attenuation factor, so
    // an expected value can be read as that factor.
    const TransformUnit unit = LitUnit(light, DiffuseFunction::None, c.attenuation, {0, 0, 0, 0});
    ClipVertex out;
    unit.TransformVertex(LitVertex(c.vertex[0], c.vertex[1], c.vertex[2], 0, 0, c.normalZ), out);
    EXPECT_EQ(out.colors[0], (Color8{c.expected, c.expected, c.expected, 255}));
  }
}

// The alpha of a lit channel takes the colour's factor for a light both weigh by the
// same functions: for each pairing of the two controls' functions and masks, a
// channel's alpha must be what it is with the colour unlit (the alpha weighing every
// light alone), over vertices all round three lights.
TEST(TransformUnit, LitAlphaIsTheSameWhetherTheColourIsLitOrNot) {
  struct Case {
    const char* name;
    DiffuseFunction colorDiffuse, alphaDiffuse;
    AttenuationFunction colorAttenuation, alphaAttenuation;
    uint8_t colorMask, alphaMask;
  };
  // In the second case the masks 0x03 and 0x0A have just light 1 in common: light 0 belongs to the
  // colour and light 3 to the alpha. The last two cases differ in one function, so a factor worked
  // out for the colour would be wrong for the alpha.
  const Case cases[] = {
      {"same functions, same lights", DiffuseFunction::Clamp, DiffuseFunction::Clamp, AttenuationFunction::Spot,
       AttenuationFunction::Spot, 0x0B, 0x0B},
      {"same functions, lights in part", DiffuseFunction::Sign, DiffuseFunction::Sign, AttenuationFunction::None,
       AttenuationFunction::None, 0x03, 0x0A},
      {"other diffuse", DiffuseFunction::Clamp, DiffuseFunction::Sign, AttenuationFunction::Spot,
       AttenuationFunction::Spot, 0x0B, 0x0B},
      {"other attenuation", DiffuseFunction::Clamp, DiffuseFunction::Clamp, AttenuationFunction::Spot,
       AttenuationFunction::Specular, 0x0B, 0x0B},
  };
  Light lights[3];
  const float positions[3][3] = {{0, 3, 4}, {-5, 1, 2}, {2, -2, -6}};
  for (int i = 0; i < 3; ++i) {
    lights[i].color = {static_cast<uint8_t>(90 + 50 * i), 40, 200, static_cast<uint8_t>(70 + 60 * i)};
    for (int k = 0; k < 3; ++k) lights[i].position[k] = positions[i][k];
    // The axis has length 1, as 0.36 + 0.64 = 1, and the angle coefficients on the next line add
    // up to 1, so the angle term is 1 at the centre of the spot.
    lights[i].direction[0] = 0.0f, lights[i].direction[1] = 0.6f, lights[i].direction[2] = -0.8f;
    lights[i].angleAttenuation[0] = 0.2f, lights[i].angleAttenuation[1] = 0.5f, lights[i].angleAttenuation[2] = 0.3f;
    lights[i].distanceAttenuation[0] = 1.0f, lights[i].distanceAttenuation[1] = 0.05f;
  }
  // These are the lights that mask 0x0B switches on; a light in slot 2 would be left out by each
  // of the masks above.
  const uint32_t slots[3] = {0, 1, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first index tells whether the colour was lit, the second is the vertex.
    ClipVertex results[2][12];
    for (int colourLit = 0; colourLit < 2; ++colourLit) {
      TransformUnit unit;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(unit.LoadLight(slots[i], lights[i]));
      ASSERT_TRUE(unit.SetChannelCount(1));
      ChannelControl color, alpha;
      // This is the only setting that differs between the two passes, so a difference in alpha can
      // come only from the colour being lit.
      color.lighting = colourLit == 1;
      color.lightMask = c.colorMask, color.diffuse = c.colorDiffuse, color.attenuation = c.colorAttenuation;
      alpha.lighting = true;
      alpha.lightMask = c.alphaMask, alpha.diffuse = c.alphaDiffuse, alpha.attenuation = c.alphaAttenuation;
      ASSERT_TRUE(unit.SetChannelControl(LightingChannel::Color0, color));
      ASSERT_TRUE(unit.SetChannelControl(LightingChannel::Alpha0, alpha));
      unit.SetMaterialColor(0, {200, 180, 160, 230});
      unit.SetAmbientColor(0, {20, 30, 40, 25});
      for (int v = 0; v < 12; ++v) {
        // Twelve steps of 0.5 run from 0 to 5.5 radians, a little short of a full turn of 6.28.
        // Meanwhile the depth goes through 0, -0.3, -0.6 and -0.9.
        const float angle = 0.5f * static_cast<float>(v);
        unit.TransformVertex(LitVertex(std::cos(angle), std::sin(angle), -0.3f * static_cast<float>(v % 4),
                                       std::sin(angle), 0.6f, std::cos(angle)),
                             results[colourLit][v]);
      }
    }
    // Only alpha is compared, as the red, green and blue of the two passes are meant to differ.
    for (int v = 0; v < 12; ++v) EXPECT_EQ(results[1][v].colors[0].a, results[0][v].colors[0].a) << "vertex " << v;
  }
}

// Vertex colour (10, 20, 30, 40), material register (200, 100, 50, 128), ambient
// register (60, 60, 60, 60), no lights: a lit channel is material x ambient.
TEST(TransformUnit, MaterialAndAmbientComeFromRegistersOrTheVertex) {
  struct Case {
    const char* name;
    bool lit;
    ColorSource material, ambient;
    bool alphaLit;
    ColorSource alphaMaterial, alphaAmbient;
    Color8 expected;
  };
  const ColorSource R = ColorSource::Register, V = ColorSource::Vertex;
  // A lit channel is material * ambient / 255, rounded to the nearest: 200 * 60 / 255 = 47.06
  // gives 47 and 100 * 60 / 255 = 23.5 gives 24. In the fifth row the alpha is unlit, so it stays
  // the vertex's 40 instead of becoming 40 * 60 / 255 = 9.
  const Case cases[] = {
      {"unlit register", false, R, R, false, R, R, {200, 100, 50, 128}},
      {"unlit vertex", false, V, R, false, V, R, {10, 20, 30, 40}},
      {"lit, register x register", true, R, R, true, R, R, {47, 24, 12, 30}},
      {"lit, register x vertex", true, R, V, true, R, V, {8, 8, 6, 20}},
      {"lit, vertex x register", true, V, R, false, V, R, {2, 5, 7, 40}},
      {"lit, vertex x vertex", true, V, V, true, V, V, {0, 2, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t channel = 0; channel < 2; ++channel) {
      TransformUnit unit;
      ASSERT_TRUE(unit.SetChannelCount(2));
      // ChannelControl lists the ambient source before the material source, the other way round
      // from Case, so the two must be swapped here. Mask 0 leaves no lights, and the sum is the
      // ambient alone.
      ChannelControl color{c.lit, c.ambient, c.material, 0, DiffuseFunction::Clamp, AttenuationFunction::None};
      ChannelControl alpha{c.alphaLit, c.alphaAmbient, c.alphaMaterial, 0, DiffuseFunction::Clamp,
                           AttenuationFunction::None};
      ASSERT_TRUE(unit.SetChannelControl(static_cast<LightingChannel>(channel), color));
      ASSERT_TRUE(unit.SetChannelControl(static_cast<LightingChannel>(2 + channel), alpha));
      unit.SetMaterialColor(channel, {200, 100, 50, 128});
      unit.SetAmbientColor(channel, {60, 60, 60, 60});
      HostVertex in;
      // The other channel's vertex colour keeps its default, so a channel that read the wrong
      // vertex colour would miss the expected value.
      in.colors[channel] = {10, 20, 30, 40};
      ClipVertex out;
      unit.TransformVertex(in, out);
      EXPECT_EQ(out.colors[channel], c.expected) << "channel " << channel;
    }
  }
}

TEST(TransformUnit, ChannelsPastTheCountAreZero) {
  TransformUnit unit;
  ASSERT_TRUE(unit.SetChannelCount(1));
  ClipVertex out;
  unit.TransformVertex(HostVertex{}, out);
  EXPECT_EQ(out.colors[0], (Color8{255, 255, 255, 255}));  // power-on material
  EXPECT_EQ(out.colors[1], (Color8{0, 0, 0, 0}));
  EXPECT_FALSE(unit.SetChannelCount(3));
}

namespace {

constexpr uint8_t kScaleMatrix = 30;   // 2 rows: s' = 2s + 0.5, t' = 3t
constexpr uint8_t kPassMatrix = 33;    // 3 rows: the identity plus z into q
constexpr uint8_t kEnvironmentPost = 64;  // s, t from [-1, 1] to [0, 1]; q 1
constexpr uint8_t kShiftPost = 67;     // s + 0.25

TransformUnit TexGenUnit() {
  TransformUnit unit;
  // Two rows give s and t; with a matrix of this kind q stays 1.
  const float scale[2][4] = {{2, 0, 0, 0.5f}, {0, 3, 0, 0}};
  const float pass[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The last row is (0, 0, 0, 1), so q becomes 1 whatever comes in. A normal x of -1 maps to 0 and
  // of 1 to 1.
  const float environment[3][4] = {{0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0.5f}, {0, 0, 0, 1}};
  const float shift[3][4] = {{1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The number names the first row and the last argument the count of rows, so this matrix fills
  // rows 30 and 31 and the next one 33 to 35. The post matrices take 64 to 66 and 67 to 69; a
  // changed number must keep them apart.
  EXPECT_TRUE(unit.LoadTextureMatrix(kScaleMatrix, &scale[0][0], 2));
  EXPECT_TRUE(unit.LoadTextureMatrix(kPassMatrix, &pass[0][0], 3));
  EXPECT_TRUE(unit.LoadPostMatrix(kEnvironmentPost, environment));
  EXPECT_TRUE(unit.LoadPostMatrix(kShiftPost, shift));
  return unit;
}

}  // namespace

TEST(TransformUnit, TexGenFromPositionNormalAndTexCoords) {
  struct Case {
    const char* name;
    TexGen gen;
    bool vertexMatrix;  // the vertex names kScaleMatrix for coordinate 2
    float expected[3];
  };
  const TexGenType M2 = TexGenType::Matrix2x4, M3 = TexGenType::Matrix3x4;
  // Texture coordinate 1 is (0.25, 0.5), scaled to 2 * 0.25 + 0.5 = 1 and 3 * 0.5 = 1.5. The
  // position (2, 4, 4) has length 6. The normal (1.2, 0, 1.6) has length 2: without normalisation
  // the post matrix gives 0.5 * 1.2 + 0.5 = 1.1, and with it 0.5 * 0.6 + 0.5 = 0.8, which shows
  // that the normalisation comes before the post matrix.
  const Case cases[] = {
      {"texcoord 1, identity", {M2, TexGenSource::Tex0, kIdentityMatrix, false, kPostIdentityMatrix},
       false, {0.25f, 0.75f, 1}},
      {"texcoord 1 scaled", {M2, static_cast<TexGenSource>(5), kScaleMatrix, false, kPostIdentityMatrix},
       false, {1.0f, 1.5f, 1}},
      {"vertex matrix index wins", {M2, TexGenSource::Tex0, kIdentityMatrix, false, kPostIdentityMatrix},
       true, {1.0f, 2.25f, 1}},
      {"texcoord, post-transform", {M2, TexGenSource::Tex0, kIdentityMatrix, false, kShiftPost},
       false, {0.5f, 0.75f, 1}},
      {"position 3x4 keeps q", {M3, TexGenSource::Position, kPassMatrix, false, kPostIdentityMatrix},
       false, {2, 4, 4}},
      {"position 3x4 normalised", {M3, TexGenSource::Position, kPassMatrix, true, kPostIdentityMatrix},
       false, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
      {"texcoord normalised", {M2, TexGenSource::Tex0, kIdentityMatrix, true, kPostIdentityMatrix},
       false, {0.19611614f, 0.58834841f, 1}},  // (0.25, 0.75, 1) / sqrt(1.625); q 1 for 2x4
      {"normal, post-transform", {M3, TexGenSource::Normal, kIdentityMatrix, false, kEnvironmentPost},
       false, {1.1f, 0.5f, 1}},
      {"normal, normalised then post-transform", {M3, TexGenSource::Normal, kIdentityMatrix, true,
       kEnvironmentPost}, false, {0.8f, 0.5f, 1}},
      {"colour 0 as s and t", {TexGenType::ColorST, TexGenSource::Color0, kIdentityMatrix, false,
       kPostIdentityMatrix}, false, {1.0f, 0.2f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformUnit unit = TexGenUnit();
    ASSERT_TRUE(unit.SetChannelCount(1));
    // Unlit with the vertex as material source, channel 0 passes the vertex colour on unchanged.
    // The colour generator then makes s = 255 / 255 = 1 and t = 51 / 255 = 0.2 from its red and
    // green.
    ASSERT_TRUE(unit.SetChannelControl(LightingChannel::Color0, {false, ColorSource::Register,
                                                                 ColorSource::Vertex, 0,
                                                                 DiffuseFunction::None,
                                                                 AttenuationFunction::None}));
    // Three generators are needed to reach number 2, the one under test; 0 and 1 keep their
    // power-on settings. Number 3 is then the first one past the count.
    ASSERT_TRUE(unit.SetTexGenCount(3));
    ASSERT_TRUE(unit.SetTexGen(2, c.gen));
    HostVertex in = VertexAt(2, 4, 4);
    in.normal[0] = 1.2f;
    in.normal[2] = 1.6f;
    in.texCoords[0][0] = 0.25f;
    in.texCoords[0][1] = 0.75f;
    in.texCoords[1][0] = 0.25f;
    in.texCoords[1][1] = 0.5f;
    in.colors[0] = {255, 51, 0, 255};
    if (c.vertexMatrix) {
      in.matrixIndexMask = 1u << 3;  // texture matrix index 2
      in.texMatrixIndex[2] = kScaleMatrix;
    }
    ClipVertex out;
    unit.TransformVertex(in, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.texCoords[2][i], c.expected[i], kTolerance) << i;
    EXPECT_EQ(out.texCoords[3][2], 1.0f);  // past the count: (0, 0, 1)
    EXPECT_EQ(out.texCoords[3][0], 0.0f);
  }
}

TEST(TransformUnit, TexGensOutsideTheBuiltSetAreRefused) {
  TransformUnit unit;
  // Each entry breaks one rule: a matrix type cannot take a colour, the colour type cannot take a
  // texture coordinate, type 2 and source 12 do not exist, matrix rows end at 63, and post rows
  // run from 64 to 127.
  const TexGen refused[] = {
      {TexGenType::Matrix2x4, TexGenSource::Color0, kIdentityMatrix, false, kPostIdentityMatrix},
      {TexGenType::ColorST, TexGenSource::Tex0, kIdentityMatrix, false, kPostIdentityMatrix},
      {static_cast<TexGenType>(2), TexGenSource::Tex0, kIdentityMatrix, false, kPostIdentityMatrix},
      {TexGenType::Matrix2x4, static_cast<TexGenSource>(12), kIdentityMatrix, false, kPostIdentityMatrix},
      {TexGenType::Matrix2x4, TexGenSource::Tex0, 64, false, kPostIdentityMatrix},
      {TexGenType::Matrix2x4, TexGenSource::Tex0, kIdentityMatrix, false, 63},
      {TexGenType::Matrix2x4, TexGenSource::Tex0, kIdentityMatrix, false, 128},
  };
  for (const TexGen& gen : refused) EXPECT_FALSE(unit.SetTexGen(0, gen));
  // Here the slot is what is refused, as generators are numbered 0 to 7; a count of 8 would still
  // be accepted, so the first refused count is 9.
  EXPECT_FALSE(unit.SetTexGen(8, TexGen{}));
  EXPECT_FALSE(unit.SetTexGenCount(9));
  ChannelControl control;
  control.diffuse = static_cast<DiffuseFunction>(3);
  EXPECT_FALSE(unit.SetChannelControl(LightingChannel::Color0, control));
}

// Matrix memory, current matrix, projection, a spot-lit channel and a texture
// generator as the register state holds them (attenuation field 2 = spot).
TEST(TransformUnit, SettingsComeFromTheTransformRegisters) {
  RegisterState state;
  state.Reset();
  const float move[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10}};
  // Four words to a row put this matrix at row 6, the row that the matrix index register names on
  // the next line.
  std::memcpy(&state.xf[kXFMatrixMemory + 4 * 6], move, sizeof move);
  state.cp[kCPMatIndexA] = 6;
  const float projection[6] = {2, 0, 3, 0, 1, 0};
  std::memcpy(&state.xf[kXFProjection], projection, sizeof projection);
  // The word after the six parameters holds the projection type.
  state.xf[kXFProjection + 6] = 1;  // orthographic
  state.xf[kXFNumChans] = 1;
  state.xf[kXFColor0Ctrl] = 1u | 1u << 3 | 0u << 11 | 2u << 13;  // lit by light 0, spot
  // Red is in the highest byte and alpha in the lowest, so 0xC8C8C8FF is (200, 200, 200, 255).
  state.xf[kXFMatColor0] = 0xC8C8C8FF;                            // 200
  state.xf[kXFAmbColor0] = 0x000000FF;
  // After the colour word come the angle coefficients (0, 0, 1), the distance coefficients (1, 0,
  // 0), the position and the direction, three words each.
  const float light[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, -1};  // a: cos^2; at the origin, down -z
  std::memcpy(&state.xf[kXFLightMemory], light, sizeof light);
  // This comes after the copy, which writes the light's sixteen words and would put the colour
  // back to 0.
  state.xf[kXFLightMemory + kLightColor] = 0xFFFFFFFF;
  state.xf[kXFNumTexGens] = 1;
  state.xf[kXFTexGen0] = 0u | 0u << 4 | 60u << 9 | 1u << 16 | 125u << 17;  // 3x4 position, normalised

  TransformUnit unit;
  unit.LoadFromRegisters(state);
  HostVertex in = VertexAt(6, 0, 2);  // view (6, 0, -8): cosine 0.8 from the light's axis
  in.normal[2] = 1;
  ClipVertex out;
  unit.TransformVertex(in, out);
  ExpectClip(out, 12, 0, -8, 1);
  // The light is at the view origin, and the vertex at (6, 0, -8) is 10 away, so the cosine to -z
  // is 0.8. Squared, and with a divisor of 1, it gives 0.64 * 200 = 128.
  EXPECT_EQ(out.colors[0], (Color8{128, 128, 128, 255}));
  // The generator starts from the vertex's own position (6, 0, 2), not the one moved to view
  // space, so the length is the square root of 36 + 4.
  EXPECT_NEAR(out.texCoords[0][0], 6 / std::sqrt(40.0f), kTolerance);
  EXPECT_NEAR(out.texCoords[0][2], 2 / std::sqrt(40.0f), kTolerance);
}
