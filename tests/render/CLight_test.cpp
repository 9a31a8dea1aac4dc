// The light data render methods read by name: published big-endian with the sizes
// and values they expect, and the irradiance block and character alpha that
// SetLightBlock builds for each lit draw.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/CVector3.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/rendermethods/IrradianceVertexLighting.h"
#include "render/AnimObjIrradDataPatchMgr.h"
#include "render/CLight.h"

namespace {

// Checks light data from the reader's side: blocks are looked up by their registered names and
// decoded from big-endian bytes, not read through CLight's own types. InitClass has to run first,
// since it registers the names and sets the initial contents; SetLightBlock then refills the
// irradiance block and the character alpha. The last test closes the loop by passing the published
// block to the vertex lighting code and comparing the resulting colours.
const uint8_t* Published(const char* name) {
  bool found = false;
  const void* address = ZQGL::DynamicLoader::GetRegisteredVar(name, found);
  EXPECT_TRUE(found) << name;
  return static_cast<const uint8_t*>(address);
}

// Float i of a published block, read big-endian byte by byte.
float FloatAt(const uint8_t* block, int i) {
  // The index counts floats, not bytes. Building the word by shifts gives the same result on any
  // host byte order: 3F 80 00 00 reads as 1.0.
  const uint8_t* p = block + 4 * i;
  const uint32_t bits = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void ExpectFloats(const char* name, const float* expected, int count) {
  const uint8_t* block = Published(name);
  // A fatal failure leaves only this helper, so the calling test goes on to its next check.
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < count; ++i) EXPECT_EQ(FloatAt(block, i), expected[i]) << name << " float " << i;
}

struct PublishedBlock {
  const char* name;
  const void* object;
  int bytes;
};

TEST(CLight, InitClassPublishesEachBlockAtItsObjectWithLoadTimeValues) {
  VOP_startmemory();
  CLight::InitClass();
  // Dirties the blocks between the two InitClass calls, so the zeros expected below prove that the
  // second call resets them.
  CLight::SetLightBlock(nullptr, CVector3{0, 0, 0}, 1.0f, nullptr, 0.5f, CLight::kUseDynamicLights);
  CLight::InitClass();
  EXPECT_TRUE(g_bLightReady);
  const PublishedBlock blocks[] = {
      {"g_pQORLightBlock", &g_QORLightBlock, 112},
      {"g_pQORIrradLightBlock", &g_QORIrradLightBlock, 160},
      {"g_pQORCharacterAlpha", &g_QORCharacterAlpha, 16},
  };
  // Forty floats cover the largest block, 160 / 4; the others use the first 28 and 4.
  const float zeros[40] = {};
  for (const PublishedBlock& block : blocks) {
    EXPECT_EQ(Published(block.name), block.object) << block.name;
    ExpectFloats(block.name, zeros, block.bytes / 4);
  }
}

TEST(CLight, InitClassPublishesTenIdentityNormalMatricesOnce) {
  VOP_startmemory();
  CLight::InitClass();
  const AnimObjIrradDataPatchMgr* manager = AnimObjIrradDataPatchMgr::s_pDataPatchMgr;
  ASSERT_NE(manager, nullptr);
  // The second call must keep the existing manager, as the pointer comparison shows.
  CLight::InitClass();
  EXPECT_EQ(AnimObjIrradDataPatchMgr::s_pDataPatchMgr, manager);
  EXPECT_EQ(Published("pNrmMatrices"), static_cast<const void*>(AnimObjIrradDataPatchMgr::s_pNrmMatrices));
  float identities[10 * 16] = {};
  for (int m = 0; m < 10; ++m) {
    // Diagonal elements of a 4 by 4 matrix lie 5 floats apart: matrix 1, element 2 is float 16 +
    // 10 = 26.
    for (int d = 0; d < 4; ++d) identities[16 * m + 5 * d] = 1.0f;
  }
  ExpectFloats("pNrmMatrices", identities, 10 * 16);
}

// Rows as render methods read them: ten rows of red, green, blue, fourth.
struct LightBlockCase {
  const char* what;
  const float* harmonics;
  float alpha;
  float rows[10][4];
};

// 27 distinct values: triple k is (3k + 1, 3k + 2, 3k + 3).
constexpr float kCounting[27] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// Nine triples become ten rows: the second triple is written twice, as it is and negated, which
// moves the later ones down by one row. The fourth column stays 0. Without harmonics only the
// first row is set, to 1, and the rows left out of the initialiser are zero.
const LightBlockCase kLightBlockCases[] = {
    {"given harmonics",
     kCounting,
     1.0f,
     {{1, 2, 3, 0},
      {4, 5, 6, 0},
      {-4, -5, -6, 0},
      {7, 8, 9, 0},
      {10, 11, 12, 0},
      {13, 14, 15, 0},
      {16, 17, 18, 0},
      {19, 20, 21, 0},
      {22, 23, 24, 0},
      {25, 26, 27, 0}}},
    {"no harmonics: the neutral node", nullptr, 0.25f, {{1, 1, 1, 0}}},
};

TEST(CLight, SetLightBlockPublishesConvertedHarmonicsAndAlpha) {
  VOP_startmemory();
  CLight::InitClass();
  for (const LightBlockCase& c : kLightBlockCases) {
    SCOPED_TRACE(c.what);
    CLight::SetLightBlock(c.harmonics, CVector3{10, 20, 30}, 2.0f, nullptr, c.alpha, CLight::kUseDynamicLights);
    // The rows lie one after another in memory, so the table can be compared as 40 floats in one
    // run.
    ExpectFloats("g_pQORIrradLightBlock", &c.rows[0][0], 40);
    // The single alpha is repeated in all four floats of its block.
    const float alpha[4] = {c.alpha, c.alpha, c.alpha, c.alpha};
    ExpectFloats("g_pQORCharacterAlpha", alpha, 4);
  }
}

// What a lit mesh method makes of the published block, for a few normals.
struct VertexColourCase {
  const char* what;
  const float* harmonics;
  int8_t normal[3];  // 64 = 1.0
  uint8_t rgb[3];
};

// Only the x^2 - y^2 triple set, to (0.5, 0.25, 0.125).
constexpr float kXXMinusYY[27] = {0, 0, 0, 0.5f, 0.25f, 0.125f};

// The neutral block has only its constant row, so every direction gives full white. For x^2 - y^2
// a unit normal along x gives 1, and 255 x 0.5 = 127.5 becomes 127; along y it gives -1, and the
// negative result is clamped to 0.
const VertexColourCase kVertexColourCases[] = {
    {"neutral, up", nullptr, {0, 0, 64}, {255, 255, 255}},
    {"neutral, down", nullptr, {0, 0, -64}, {255, 255, 255}},
    {"neutral, sideways", nullptr, {0, -64, 0}, {255, 255, 255}},
    // 255 x 0.5, 0.25, 0.125 without the fraction.
    {"x^2 - y^2 along x", kXXMinusYY, {64, 0, 0}, {127, 63, 31}},
    {"x^2 - y^2 along y is negative", kXXMinusYY, {0, 64, 0}, {0, 0, 0}},
};

TEST(CLight, LitMeshMethodsReadThePublishedBlockAsTheGivenIrradiance) {
  VOP_startmemory();
  CLight::InitClass();
  // Leaves the normals unrotated, so the expected colours depend on the harmonics alone.
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (const VertexColourCase& c : kVertexColourCases) {
    SCOPED_TRACE(c.what);
    CLight::SetLightBlock(c.harmonics, CVector3{0, 0, 0}, 1.0f, nullptr, 1.0f, CLight::kNoDynamicLights);
    const ZQGLInternal::IrradianceCoefficients irradiance =
        ZQGLInternal::LoadIrradianceBlock(Published("g_pQORIrradLightBlock"));
    uint8_t normal[3];
    // Copies the signed bytes bit for bit, since the colour function takes unsigned ones: -64
    // travels as 192.
    std::memcpy(normal, c.normal, 3);
    uint8_t rgba[4] = {};
    ZQGLInternal::IrradianceVertexColour(irradiance, identity, normal, rgba);
    EXPECT_EQ(rgba[0], c.rgb[0]);
    EXPECT_EQ(rgba[1], c.rgb[1]);
    EXPECT_EQ(rgba[2], c.rgb[2]);
  }
}

}  // namespace
