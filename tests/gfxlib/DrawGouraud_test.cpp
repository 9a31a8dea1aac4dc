// The single-draw drawers: how their 192-vertex fills reach the render method (counts,
// where each fill starts so strips continue, the bound fields), with a recording
// method standing in for the real one.

#include <gtest/gtest.h>

#include <vector>

#include "GraphicsFrameFixture.h"
#include "RecordingRenderMethod.h"
#include "core/BigEndian.h"
#include "gfxlib/DrawGouraud.h"
#include "gfxlib/DrawTextured.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"

using gfxtest::RecordingRenderMethod;

namespace {

// The order fixes the indices used below: Coordinates is field 2, Colours 3 and State 4. The
// textured layout keeps 2 and 3 but has State at 6, which is why RecordFills takes that index as a
// parameter.
const char* const kGouraudFields[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "State", nullptr};
const int32_t kGouraudSizes[] = {16, 64, 12, 4, 60};
const char* const kTexturedFields[] = {"Parameters", "MVMatrix", "Coordinates", "Colours",
                                       "UV",         "Texture",  "State",       nullptr};
const int32_t kTexturedSizes[] = {16, 64, 12, 4, 8, 88, 60};

// What one draw of a drawer's primitive held.
struct Fill {
  uint32_t count;
  float firstX;        // x of the fill's first vertex
  uint8_t firstRed;    // its colour's first byte
  int32_t stateType;   // the State field's primitive type
  // Whether a display list was on loan while the draw ran.
  bool lent;
};

// Reads each fill while it is being drawn, since the drawer goes on to refill or change what the
// primitive points to. The recorder's own list of draws is used for addresses and counts.
class DrawGouraudTest : public gfxtest::GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
  }
  // Records fills through `method`, whose field layout puts State at `stateField`.
  static void RecordFills(RecordingRenderMethod& method, int stateField, std::vector<Fill>& fills) {
    // The vector is captured by reference and has to outlive every draw made through the method.
    method.onDraw = [stateField, &fills](ZQGL::GeoPrim* primitive) {
      const uint8_t* coordinates = primitive->fields[2].data.get();
      const auto* state = reinterpret_cast<const ZQGL::GeoPrimState*>(primitive->fields[stateField].data.get());
      fills.push_back({primitive->fields[2].count, kestrel::LoadBEFloat(coordinates), primitive->fields[3].data.get()[0],
                       state->mPrimitiveType, ZQGLInternal::gpDisplayList != nullptr});
    };
  }
  // The address that MVMatrix is expected to be bound to, looked up by the registered name.
  static uint32_t PublishedProjection() {
    bool found = false;
    return kestrel::ToConsole(
        ZQGL::DynamicLoader::GetRegisteredVar("ZQGL::ViewPort::gpModelViewProjectionMatrix", found));
  }
};

// For 400 vertices a triangle strip repeats two, so its fills cover 0 to 191, 190 to 381 and 380
// to 399, the last holding 20. A line strip repeats one and ends with 382 to 399, which is 18.
// Separate triangles repeat none, as 192 is a multiple of 3, and leave 16.
TEST_F(DrawGouraudTest, LongPrimitivesGoOutIn192VertexFillsAndStripsRepeatTheirLastVertices) {
  struct Case {
    int32_t type;
    std::vector<uint32_t> counts;
    std::vector<float> firstVertices;
    bool lent;
  };
  const Case cases[] = {
      {GX_TRIANGLESTRIP, {192, 192, 20}, {0, 190, 380}, true},
      {GX_LINESTRIP, {192, 192, 18}, {0, 191, 382}, false},
      {GX_TRIANGLES, {192, 192, 16}, {0, 192, 384}, true},
      {GX_TRIANGLEFAN, {192, 192, 16}, {0, 192, 384}, false},
  };
  for (const Case& c : cases) {
    // The name is the one the drawer looks for, so the method is constructed before the drawer is
    // used.
    RecordingRenderMethod method("SingleDrawGouraud", kGouraudFields, kGouraudSizes);
    std::vector<Fill> fills;
    RecordFills(method, 4, fills);
    ZQGL::DrawGouraud drawer;
    drawer.Begin(c.type);
    // Each vertex carries its own index in x, so a fill's first x tells where it starts. Red holds
    // the index modulo 256: vertex 380 has red 124.
    for (int i = 0; i < 400; ++i) drawer.AddVertex(COORD3{static_cast<float>(i), 0, 0}, ZQGL::Colour{uint8_t(i), 2, 3, 4});
    drawer.End();
    ASSERT_EQ(fills.size(), c.counts.size()) << c.type;
    for (size_t i = 0; i < fills.size(); ++i) {
      EXPECT_EQ(fills[i].count, c.counts[i]) << c.type << " fill " << i;
      EXPECT_EQ(fills[i].firstX, c.firstVertices[i]) << c.type << " fill " << i;
      EXPECT_EQ(fills[i].firstRed, static_cast<uint8_t>(c.firstVertices[i])) << c.type << " fill " << i;
      EXPECT_EQ(fills[i].stateType, c.type);
      EXPECT_EQ(fills[i].lent, c.lent) << c.type;
    }
    ASSERT_FALSE(method.draws.empty());
    const gfxtest::RecordedDraw& last = method.draws.back();
    EXPECT_EQ(last.firstWord, c.counts.back());  // Parameters: the fill's vertex count
    EXPECT_EQ(last.fields[1].address, PublishedProjection());
    EXPECT_EQ(last.fields[3].count, c.counts.back());
  }
}

// The second Begin has to send the three waiting vertices before it takes over the new type, or
// they would go out as points. The repeated End must not add a third fill.
TEST_F(DrawGouraudTest, BeginDrawsAnOpenBatchWithItsOwnTypeFirst) {
  RecordingRenderMethod method("SingleDrawGouraud", kGouraudFields, kGouraudSizes);
  std::vector<Fill> fills;
  RecordFills(method, 4, fills);
  ZQGL::DrawGouraud drawer;
  drawer.Begin(GX_TRIANGLES);
  for (int i = 0; i < 3; ++i) drawer.AddVertex(COORD3{1, 2, 3}, ZQGL::Colour{9, 9, 9, 9});
  drawer.Begin(GX_POINTS);
  drawer.AddVertex(COORD3{5, 0, 0}, ZQGL::Colour{7, 0, 0, 0});
  drawer.End();
  drawer.End();  // nothing left
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].count, 3u);
  EXPECT_EQ(fills[0].stateType, GX_TRIANGLES);
  EXPECT_EQ(fills[1].count, 1u);
  EXPECT_EQ(fills[1].stateType, GX_POINTS);
  EXPECT_EQ(fills[1].firstX, 5.0f);
}

// The first round sets no texture and expects address 0, the second expects the texture given to
// SetTexture. Both go through the same drawer, so the binding has to be renewed for each batch.
TEST_F(DrawGouraudTest, TexturedDrawerBindsUVsAndTheTextureSetBeforeTheDraw) {
  RecordingRenderMethod method("SingleDrawTexture", kTexturedFields, kTexturedSizes);
  std::vector<Fill> fills;
  RecordFills(method, 6, fills);
  ZQGL::TAR* texture = new ZQGL::TAR;
  ASSERT_NE(texture, nullptr);
  ZQGL::DrawTextured drawer;
  const uint32_t textures[] = {0, kestrel::ToConsole(texture)};
  for (uint32_t expected : textures) {
    if (expected != 0) drawer.SetTexture(texture);
    drawer.Begin(GX_QUADS);
    for (int i = 0; i < 4; ++i) {
      drawer.AddVertex(COORD3{float(i), 0, 0}, ZQGL::Colour{1, 2, 3, 4}, COORD2{0.5f, float(i)});
    }
    drawer.End();
    ASSERT_FALSE(method.draws.empty());
    const gfxtest::RecordedDraw& draw = method.draws.back();
    EXPECT_EQ(draw.fields[5].address, expected);
    EXPECT_EQ(draw.fields[4].count, 4u);
    const uint8_t* uv = kestrel::ToHost<uint8_t>(draw.fields[4].address);
    EXPECT_EQ(kestrel::LoadBEFloat(uv), 0.5f);
    // A UV pair is two big-endian floats in 8 bytes, so the second value of vertex 3 lies at byte
    // 28.
    EXPECT_EQ(kestrel::LoadBEFloat(uv + 3 * 8 + 4), 3.0f);
  }
  EXPECT_EQ(fills.size(), 2u);
  delete texture;
}

// Vertices must still be accepted when there is no method to draw them with, both when a fill runs
// full and at End.
TEST_F(DrawGouraudTest, WithoutItsRenderMethodInitFailsWithAMessageAndNothingIsDrawn) {
  ZQGL::RenderMethod* const methods = ZQGLInternal::gpRenderMethodList;
  // The list is shared by the whole process, so the saved head is put back before the test ends.
  ZQGLInternal::gpRenderMethodList = nullptr;  // no method linked in
  ZQGL::DrawGouraud drawer;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(drawer.Init());
  const std::string printed = testing::internal::GetCapturedStdout();
  drawer.Begin(GX_TRIANGLES);
  // 200 vertices go past one fill of 192, so the drawer reaches a full buffer as well as the final
  // End.
  for (int i = 0; i < 200; ++i) drawer.AddVertex(COORD3{1, 2, 3}, ZQGL::Colour{});
  drawer.End();
  ZQGLInternal::gpRenderMethodList = methods;
  EXPECT_EQ(printed, "SingleDrawGouraud: the render method is not linked in; nothing will be drawn\n");
}

}  // namespace
