// The skinned character methods through their render entries: a two-bone strip of
// six vertices whose display list selects one of three skinning slots a vertex
// (bone 0, half and half, bone 1), lit per vertex on the CPU; its pictures, the
// skinning slots, the colour words, the guards on bad slot counts and indices, and
// the player skin's lights.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "MethodDrawFrame.h"
#include "gfxlib/rendermethods/Qor3_Skin_LitTextureObjectFog.h"
#include "gfxlib/rendermethods/SkinBlockSteps.h"

namespace {

using namespace ZQGLInternal;
using gfxtest::Field;
using gfxtest::StageCount;

// Field indices of both members where they differ.
struct SkinLayout {
  // An index of -1 marks a field the member does not have. Strip tests vtxColours to decide
  // whether it is building for the player method, and only then touches the other optional fields.
  ZQGL::RenderMethod* method;
  int parameters, palette, weights, mvMatrix, modelMatrix, irradBlock, characterAlpha, coordinates, uv,
      vtxColours, texture, state, normals, directNormals, mtxIndices, nrmMatrices, fogTexture, fogParams,
      computationIndex, stqAdjust, lightSources, viewMatrix, lights;
};
// The values are positional and follow the order of the struct. This member has no base colours or
// normals, so its texture is field 9 and its direct normals field 11, where the player has 10 and
// 13.
const SkinLayout kSkin = {&rm_Qor3_Skin_LitTextureObjectFog, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 10, -1, 11, 12, 13,
                          14, 15, 16, 17, -1, -1, -1};
const SkinLayout kPlayer = {&rm_Qor3_PlayerSkin_LitTextureObjectFog, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                            14, 15, 16, 17, 18, 19, 20, 21, 22};

// Six vertices make three columns of two, which as a strip is four triangles.
constexpr uint32_t kVertices = 6;

// The low eight bits of the float give way to a palette index: 1.0f is 0x3F800000, so bone 1 at
// full weight is 0x3F800001. Weights of 1 and 0.5 have those bits clear and lose nothing. The
// index must stay below 256 or it would alter the weight.
uint32_t WeightBits(float weight, uint32_t index) { return (std::bit_cast<uint32_t>(weight) & ~0xFFu) | index; }

// The defaults describe a strip that draws normally; each test changes just the options it is
// about.
struct SkinOptions {
  int16_t computationIndex = 0;
  uint32_t slots = 3;                // Weights entries
  // Two vertices a column: the first on bone 0, the middle one on slot 2, which is the
  // half-and-half blend, and the last on bone 1, so the strip bends gradually.
  uint8_t slotOfVertex[kVertices] = {0, 0, 2, 2, 1, 1};
  uint32_t litVertices = kVertices;  // Parameters word 1
  uint32_t directNormalCount = kVertices;
  uint32_t paletteIndexOfBone1 = 1;
  float characterAlpha = 1.0f;
  float irradiance[3] = {1.0f, 0.75f, 0.5f};  // constant row
  float lightColour = 0.0f;          // player block 1: light record red = green = blue
  float offsetX = 100.0f;
};

class Qor3SkinDrawTest : public gfxtest::MethodDrawFrame {
 protected:
  // Builds a complete primitive for either member. The display list and the fields are derived
  // from the same options, so the slot a vertex is drawn with matches the slot it is lit with.
  ZQGL::GeoPrim* Strip(const SkinLayout& l, const SkinOptions& o) {
    ZQGL::GeoPrim* p = NewPrimitive(*l.method);
    const bool player = l.vtxColours >= 0;
    // Own program: bind texture 0, the colour region, the display list.
    const uint32_t listSize = 128;
    // The longest list is the player's: 3 header bytes and 6 x 11 for the vertices, 69 in all. The
    // size stays at 128 because GX wants display lists in multiples of 32 bytes.
    uint8_t* list = Alloc(listSize);
    uint8_t* program = Alloc(32);
    const uint8_t head[] = {0x04, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x07};
    std::memcpy(program, head, sizeof head);
    // The program holds a 32-bit console address, so the host pointer has to be converted before
    // it is stored.
    kestrel::StoreBE32(program + 8, kestrel::ToConsole(list));
    kestrel::StoreBE32(program + 12, listSize);
    program[16] = 0x00;
    p->program = program;
    // Triangle strip: per vertex the matrix index (3 x slot), then 16-bit indices in
    // canonical order: position, normal, colour 0, colour 1, texture 0.
    uint32_t at = 0;
    // The low three bits of the opcode select the vertex format; left clear they mean format 0.
    // The vertex count follows in big-endian order.
    list[at++] = GX_TRIANGLESTRIP;
    kestrel::StoreBE16(list + at, kVertices), at += 2;
    for (uint32_t v = 0; v < kVertices; ++v) {
      // A position matrix takes three rows of matrix memory, so slot 2 starts at row 6.
      list[at++] = static_cast<uint8_t>(3 * o.slotOfVertex[v]);
      // The member without normals and base colours sends three indices a vertex. A count that did
      // not match the vertex description would throw the reading of every later byte out of step.
      const int indices = player ? 5 : 3;
      for (int a = 0; a < indices; ++a) kestrel::StoreBE16(list + at, static_cast<uint16_t>(v)), at += 2;
    }

    Set(p, l.parameters, Words({kVertices, o.litVertices, 0, 0}), 1);
    // Palette: bone 0 the identity, bone 1 moved down by 8 units (column-vector form).
    uint8_t* palette = Alloc(80 * 64);
    // All 80 matrices start as the identity. A step of 20 bytes is one row of 16 plus one column
    // of 4, which walks the diagonal.
    for (int j = 0; j < 80; ++j)
      for (int d = 0; d < 4; ++d) kestrel::StoreBEFloat(palette + 64 * j + 20 * d, 1.0f);
    // Row 1, column 3 is the y translation, 92 bytes into the palette. The model-view matrix below
    // keeps its translation in the last row instead.
    kestrel::StoreBEFloat(palette + 64 * 1 + 16 * 1 + 12, 8.0f);
    Set(p, l.palette, palette, 1);
    // Storage is for ten records whatever o.slots says, so a count of 12 claims more than there is
    // and relies on the clamp to ten.
    uint8_t* weights = Alloc(16 * 10);
    // One record per slot, three weight words each. Slot 1 is bone 1 alone and slot 2 is the
    // blend; unused words are zero and so add no weight.
    const uint32_t records[3][3] = {{WeightBits(1.0f, 0), 0, 0},
                                    {WeightBits(1.0f, o.paletteIndexOfBone1), 0, 0},
                                    {WeightBits(0.5f, 0), WeightBits(0.5f, o.paletteIndexOfBone1), 0}};
    // Slots 3 to 9 repeat slot 0, so they hold valid records as well.
    for (uint32_t s = 0; s < 10; ++s)
      for (int w = 0; w < 3; ++w) kestrel::StoreBE32(weights + 16 * s + 4 * w, records[s < 3 ? s : 0][w]);
    Set(p, l.weights, weights, o.slots);
    // Model-view: 4 pixels a unit, placed on the screen.
    Set(p, l.mvMatrix, Floats({4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, o.offsetX, 100, 0, 1}), 1);
    Set(p, l.modelMatrix, Matrix(), 1);
    uint8_t* irradiance = Alloc(160);
    for (int c = 0; c < 3; ++c) kestrel::StoreBEFloat(irradiance + 4 * c, o.irradiance[c]);
    kestrel::StoreBEFloat(irradiance + 16 * 9, 0.5f);  // red rises with the normal's z
    Set(p, l.irradBlock, irradiance, 1);
    Set(p, l.characterAlpha, Floats({0, 0, 0, o.characterAlpha}), 1);
    uint8_t* positions = Alloc(6 * kVertices);
    uint8_t* uv = Alloc(4 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
      // Vertex 5 lands at x = 16, y = 8. At 4 pixels a unit the unmoved strip covers 64 x 32
      // pixels.
      const int x = 8 * static_cast<int>(v / 2), y = 8 * static_cast<int>(v % 2);
      // Ten fraction bits: the largest x, 16 x 1024 = 16384, fits a signed 16-bit value, but 32
      // units would not.
      kestrel::StoreBE16(positions + 6 * v, static_cast<uint16_t>(x * 1024));
      kestrel::StoreBE16(positions + 6 * v + 2, static_cast<uint16_t>(y * 1024));
      // The divisors are the strip's width and height, so both coordinates run from 0 to 1024
      // across it.
      kestrel::StoreBE16(uv + 4 * v, static_cast<uint16_t>(x * 1024 / 16));
      kestrel::StoreBE16(uv + 4 * v + 2, static_cast<uint16_t>(y * 1024 / 8));
    }
    Set(p, l.coordinates, positions, kVertices);
    Set(p, l.uv, uv, kVertices);
    Set(p, l.texture, NewTexture(), 1);
    Set(p, l.state, NewState(ZQGL::PT_TRIANGLESTRIP), 1);
    uint8_t* normals = Alloc(3 * kVertices);
    // 64 is 1.0 in these signed bytes, giving a normal of z = 1.
    for (uint32_t v = 0; v < kVertices; ++v) normals[3 * v + 2] = 64;
    // The count may be set lower than the six normals stored, which is how the short-list case is
    // made.
    Set(p, l.directNormals, normals, o.directNormalCount);
    uint8_t* indices = Alloc(kVertices);
    // Here the slot numbers go in plain, not times three as in the display list. The lighting
    // looks up its normal matrix with them.
    std::memcpy(indices, o.slotOfVertex, kVertices);
    Set(p, l.mtxIndices, indices, kVertices);
    nrmMatrices = Alloc(10 * 64);
    for (int s = 0; s < 10; ++s)
      for (int d = 0; d < 4; ++d) kestrel::StoreBEFloat(nrmMatrices + 64 * s + 20 * d, 1.0f);
    Set(p, l.nrmMatrices, nrmMatrices, 1);
    Set(p, l.fogTexture, NewTexture(), 1);
    Set(p, l.fogParams, Floats({0, 0, 0, 0}), 1);
    Set(p, l.computationIndex, ComputationIndex(o.computationIndex), 1);
    Set(p, l.stqAdjust, Floats({0, 0, 0, 0}), 1);
    // These fields exist only in the player layout; for the other member their indices are -1 and
    // must not reach Set.
    if (player) {
      uint8_t* base = Alloc(2 * kVertices);
      for (uint32_t v = 0; v < kVertices; ++v) kestrel::StoreBE16(base + 2 * v, 0xFFFF);
      Set(p, l.vtxColours, base, kVertices);
      // The same array serves as direct normals, but here always with the full vertex count.
      Set(p, l.normals, normals, kVertices);
      Set(p, l.lightSources, Alloc(112), 1);
      Set(p, l.viewMatrix, Matrix(), 1);
      const float c = o.lightColour;
      // The second half of the light record follows offsetX, so a strip placed elsewhere keeps the
      // same relation to its light.
      Set(p, l.lights, Floats({c, c, c, 0, o.offsetX + 16, 116, -50, 100}), 1);
    }
    return p;
  }
  // The colour words of the last draw.
  std::vector<uint8_t> Colours(const SkinLayout& l, uint32_t count) {
    // The colour region belongs to the primitive type, not the primitive, so it holds the latest
    // draw of that member. The bytes are copied out, and a region not yet reserved gives an empty
    // vector.
    const uint8_t* region = l.method == &rm_Qor3_Skin_LitTextureObjectFog
                                ? GeoPrim_Qor3_Skin_LitTextureObjectFog::gNoUploadsVariableSize[0]
                                : GeoPrim_Qor3_PlayerSkin_LitTextureObjectFog::gNoUploadsVariableSize[0];
    return region != nullptr ? std::vector<uint8_t>(region, region + 4 * count) : std::vector<uint8_t>();
  }
  uint8_t* nrmMatrices = nullptr;
};

// Word 7 of a slot's 3 x 4 matrix is its y translation. Bone 1 gives 100 + 8 x 4 = 132, and the
// equal blend with the unmoved bone gives 116.
TEST_F(Qor3SkinDrawTest, SlotsAreSkinnedFromThePaletteAndEveryLitVertexGetsItsColour) {
  ZQGL::GeoPrim* strip = Strip(kSkin, SkinOptions());
  Frame([&] { RenderQor3_Skin_LitTextureObjectFog(strip); });
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 1u);
  // Slot s at transform-unit words 12 s: bone 1 moves y by 8 units (32 pixels), the
  // half-and-half slot by 4 units.
  EXPECT_FLOAT_EQ(drawn[0]->XFFloat(12 * 0 + 7), 100.0f);
  EXPECT_FLOAT_EQ(drawn[0]->XFFloat(12 * 1 + 7), 132.0f);
  EXPECT_FLOAT_EQ(drawn[0]->XFFloat(12 * 2 + 7), 116.0f);
  // Irradiance x 128: (1 + 0.5 z, 0.75, 0.5) with z = 1, alpha 256 x 1 saturated.
  const std::vector<uint8_t> colours = Colours(kSkin, kVertices);
  ASSERT_EQ(colours.size(), 4 * kVertices);
  // The bones only translate and all normal matrices are the identity, so every vertex has the
  // same normal and one expected colour serves for all three slots.
  for (uint32_t v = 0; v < kVertices; ++v) {
    EXPECT_EQ(colours[4 * v], 192);
    EXPECT_EQ(colours[4 * v + 1], 96);
    EXPECT_EQ(colours[4 * v + 2], 64);
    EXPECT_EQ(colours[4 * v + 3], 255);
  }
}

// Each case breaks one input and still expects a defined result. With three slots, vertex slot 7
// is past the count, and index 200 is past the 80 palette matrices. Red must stay 192, which needs
// a normal of z = 1, so a fallback to a wrong matrix would show.
TEST_F(Qor3SkinDrawTest, BadSlotCountsIndicesAndShortNormalListsAreGuarded) {
  struct Case {
    const char* what;
    SkinOptions options;
    size_t drawn;
    uint32_t coloured;  // colour words written (the rest keep the reservation's bytes)
  } cases[] = {
      {"no slots draws nothing", [] { SkinOptions o; o.slots = 0; return o; }(), 0, 0},
      {"twelve slots clamp to ten", [] { SkinOptions o; o.slots = 12; return o; }(), 1, kVertices},
      {"a vertex slot past the count lights by slot 0",
       [] { SkinOptions o; o.slotOfVertex[5] = 7; return o; }(), 1, kVertices},
      {"a palette index past the palette is the identity",
       [] { SkinOptions o; o.paletteIndexOfBone1 = 200; return o; }(), 1, kVertices},
      {"fewer normals than lit vertices", [] { SkinOptions o; o.directNormalCount = 4; return o; }(), 1, 4},
  };
  for (const Case& c : cases) {
    ZQGL::GeoPrim* strip = Strip(kSkin, c.options);
    Frame([&] { RenderQor3_Skin_LitTextureObjectFog(strip); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), c.drawn) << c.what;
    // Nothing was drawn, so the region has no colours from this case to compare.
    if (c.drawn == 0) continue;
    const std::vector<uint8_t> colours = Colours(kSkin, c.coloured);
    for (uint32_t v = 0; v < c.coloured; ++v) EXPECT_EQ(colours[4 * v], 192) << c.what << " " << v;
  }
  // The identity stands in for palette index 200: slot 1 is not moved.
  ZQGL::GeoPrim* strip = Strip(kSkin, [] { SkinOptions o; o.paletteIndexOfBone1 = 200; return o; }());
  Frame([&] { RenderQor3_Skin_LitTextureObjectFog(strip); });
  const auto drawn = recorder.Take();
  ASSERT_EQ(drawn.size(), 1u);
  // Had bone 1's matrix been used, this would be 132.
  EXPECT_FLOAT_EQ(drawn[0]->XFFloat(12 * 1 + 7), 100.0f);
}

TEST_F(Qor3SkinDrawTest, CharacterAlphaIsTwoHundredFiftySixTimesAndSaturates) {
  const struct {
    float alpha;
    uint8_t byte;
  } cases[] = {{0.99609375f, 255}, {1.5f, 255}, {0.5f, 128}, {-0.25f, 0}};
  for (const auto& c : cases) EXPECT_EQ(CharacterAlphaByte(c.alpha), c.byte) << c.alpha;
}

// The skin member handles block 0 only and the player blocks 0 and 1; the next index up must draw
// nothing. The call goes through the method's render entry because the choice of block is what is
// tested.
TEST_F(Qor3SkinDrawTest, DispatchDrawsOnlyTheMembersBlocks) {
  const struct {
    const SkinLayout* layout;
    int16_t index;
    size_t drawn;
  } cases[] = {{&kSkin, 0, 1}, {&kSkin, 1, 0}, {&kPlayer, 0, 1}, {&kPlayer, 1, 1}, {&kPlayer, 2, 0}};
  for (const auto& c : cases) {
    SkinOptions o;
    o.computationIndex = c.index;
    ZQGL::GeoPrim* strip = Strip(*c.layout, o);
    Frame([&] { c.layout->method->render(strip); });
    EXPECT_EQ(recorder.Take().size(), c.drawn) << c.layout->method->name << " " << c.index;
  }
}

// A colour of 200 shifted right by two leaves 50, so the light counts and the draw has a third
// stage. The stage count is the only sign of the light checked here.
TEST_F(Qor3SkinDrawTest, PlayerBlockOneLoadsFourQuarterLightsOrNone) {
  const struct {
    float colour;
    uint32_t stages;
  } cases[] = {{200.0f, 3}, {3.0f, 2}};  // 3 >> 2 is 0: no light, no lit stage
  for (const auto& c : cases) {
    SkinOptions o;
    o.computationIndex = 1;
    o.lightColour = c.colour;
    ZQGL::GeoPrim* strip = Strip(kPlayer, o);
    Frame([&] { RenderQor3_PlayerSkin_LitTextureObjectFog(strip); });
    const auto drawn = recorder.Take();
    ASSERT_EQ(drawn.size(), 1u) << c.colour;
    EXPECT_EQ(StageCount(*drawn[0]), c.stages) << c.colour;
  }
}

// The strips start at x = 100, 200 and 300 and are 64 pixels wide, so they stay apart. The third
// takes the player's block 1 with a light, next to the same member's block 0 without one.
TEST_F(Qor3SkinDrawTest, SkinnedStripsDrawAsPictured) {
  SkinOptions skin;
  SkinOptions player;
  player.offsetX = 200;
  SkinOptions lit;
  lit.computationIndex = 1;
  lit.lightColour = 255.0f;
  lit.offsetX = 300;
  ZQGL::GeoPrim* strips[] = {Strip(kSkin, skin), Strip(kPlayer, player), Strip(kPlayer, lit)};
  for (int frame = 0; frame < 2; ++frame) {
    Frame([&] {
      for (ZQGL::GeoPrim* strip : strips) strip->renderMethod->render(strip);
    });
  }
  recorder.Take();
  ExpectPicture("qor3_skin");
}

}  // namespace
