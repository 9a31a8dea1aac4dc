// The immediate batches: what End sends to the GPU (one primitive of the appended
// vertices, at most 200), the GPU set-up it leaves behind, and shaded and textured
// primitives drawn through the library compared with checked-in pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "gfxlib/DrawGouraudShared.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"

using ZQGL::DrawGouraudShared;
using ZQGL::DrawTexturedShared;

namespace {

// Passes everything on to the GPU pipeline and keeps a copy of every primitive sent
// in vertex format 1, the immediate batches' format.
class PrimitiveRecorder final : public kestrel::gx::CommandSink {
 public:
  // One recorded primitive. The vertices are raw big-endian bytes, vertexSize apart, so Count
  // divides the byte length by that stride.
  struct Sent {
    uint8_t primitive;
    uint32_t vertexSize;
    std::vector<uint8_t> vertices;
    uint32_t Count() const { return static_cast<uint32_t>(vertices.size() / vertexSize); }
    // Reads the 4-byte word at index word within a vertex: vertex 199, word 0 at 16 bytes a vertex
    // starts at byte 3184. There is no range check, so callers compare Count first.
    float Float(uint32_t vertex, uint32_t word) const {
      return kestrel::LoadBEFloat(vertices.data() + vertex * vertexSize + word * 4);
    }
  };
  // Keeps only a reference, so the next sink must outlive the recorder. In ScreenViewFrame it is
  // the pipeline, a base class member built earlier and destroyed later.
  explicit PrimitiveRecorder(kestrel::gx::CommandSink& next) : m_next(next) {}

  // The bytes are copied so that a record does not depend on the batch's own buffer. The lock
  // covers only m_sent and is released before the batch is passed on, so drawing never runs under
  // it.
  void Primitive(const kestrel::gx::PrimitiveBatch& batch, const kestrel::gx::RegisterState& state) override {
    if (batch.format == 1) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sent.push_back({batch.primitive, batch.vertexSize,
                        std::vector<uint8_t>(batch.vertices, batch.vertices + batch.vertexCount * batch.vertexSize)});
    }
    m_next.Primitive(batch, state);
  }
  void RegisterLoaded(uint16_t bpRegister, uint32_t value, const kestrel::gx::RegisterState& state) override {
    m_next.RegisterLoaded(bpRegister, value, state);
  }
  void VertexCacheInvalidated() override { m_next.VertexCacheInvalidated(); }

  // Returns a copy taken under the lock and clears nothing: records pile up over the whole test,
  // so callers that draw several times compare against an earlier count.
  std::vector<Sent> Recorded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }

 private:
  kestrel::gx::CommandSink& m_next;
  std::mutex m_mutex;
  std::vector<Sent> m_sent;
};

// Red is in the top byte and alpha in the lowest, so kRed is FF 00 00 FF.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0x00FF00FFu, kBlue = 0x0000FFFFu, kWhite = 0xFFFFFFFFu;

class ImmediateDrawTest : public gfxtest::ScreenViewFrame<PrimitiveRecorder> {};

}  // namespace

TEST_F(ImmediateDrawTest, VerticesPastTheTwoHundredthAreDroppedAndEndDrawsOnePrimitive) {
  struct Case {
    const char* what;
    std::function<void()> appendAndEnd;
    uint32_t vertexSize;
  };
  DrawGouraudShared gouraud;
  DrawTexturedShared textured;
  const Case cases[] = {
      {"gouraud",
       [&] {
         gouraud.SetPrimitiveType(GX_POINTS);
         // One vertex more than the batch holds. Each x equals its index, so finding 199 in the
         // last slot shows that the extra vertex, x = 200, was dropped and did not overwrite it.
         for (int i = 0; i < 201; ++i) gouraud.AddVertex(static_cast<float>(i), 10, 0, kWhite);
         gouraud.End();
       },
       16},
      {"textured",
       [&] {
         textured.SetPrimitiveType(GX_POINTS);
         for (int i = 0; i < 201; ++i) textured.AddVertex(static_cast<float>(i), 20, 0, 0.5f, 0.25f, kWhite);
         textured.End();
       },
       24},
  };
  for (const Case& c : cases) {
    // The recorder still holds the earlier case's primitive, so this case must add exactly one to
    // the count.
    const size_t before = recorder.Recorded().size();
    Frames(c.appendAndEnd, 1);
    const auto sent = recorder.Recorded();
    ASSERT_EQ(sent.size(), before + 1) << c.what;
    const auto& batch = sent.back();
    EXPECT_EQ(batch.primitive, GX_POINTS) << c.what;
    EXPECT_EQ(batch.vertexSize, c.vertexSize) << c.what;
    ASSERT_EQ(batch.Count(), 200u) << c.what;
    EXPECT_EQ(batch.Float(199, 0), 199.0f) << c.what;
    // Position fills words 0 to 2 and the packed colour word 3, which puts u at word 4 and v at
    // word 5.
    if (c.vertexSize == 24) {  // position, colour, then u and v
      EXPECT_EQ(batch.Float(0, 4), 0.5f);
      EXPECT_EQ(batch.Float(0, 5), 0.25f);
    }
  }
}

TEST_F(ImmediateDrawTest, EmptyEndAndUnendedBatchesSendNothing) {
  Frames(
      [] {
        DrawGouraudShared empty;
        empty.End();
        DrawTexturedShared abandoned;
        // Leaves a vertex pending, so the empty batch that follows would send it if the write
        // position carried over.
        abandoned.AddVertex(1, 2, 0, 0, 0, kWhite);  // destroyed without End
        DrawGouraudShared afterwards;
        afterwards.End();  // its own write pointer starts at the buffer's start
      },
      1);
  EXPECT_TRUE(recorder.Recorded().empty());
}

TEST_F(ImmediateDrawTest, EndLeavesMatricesAndRenderStateForTheNextModelDraw) {
  // Translation is in the fourth row, so points are row vectors and the model matrix is applied
  // before the view.
  MATRIX4 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 0, 1}}};
  MATRIX4 model{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 50, 0, 1}}};
  screen->SetViewMatrix(view);
  DrawGouraudShared batch;
  batch.SetModelMatrix(model);
  batch.GetState().SetAlphaBlendMode(ZQGL::ABM_BLEND);
  Frames(
      [&] {
        // Sets a non-zero current vertex format first; otherwise the zeros checked below could be
        // there without End having reset anything.
        ZQGL::GeoPrimStateExtension::SetCurrentVertex(1u << 9, GX_INDEX16);
        batch.SetPrimitiveType(GX_POINTS);
        batch.AddVertex(1, 1, 0, kWhite);
        batch.End();
      },
      1);
  uint32_t format = 1;
  int32_t type = 1;
  ZQGL::GeoPrimStateExtension::GetCurrentVertex(format, type);
  EXPECT_EQ(format, 0u);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(ZQGL::GeoPrimStateExtension::gCurrentState.mAlphaBlendMode, ZQGL::ABM_BLEND);
  // model x view: scale 2, then up 50 and right 100.
  const MATRIX4& mvp = ZQGLInternal::gGlobalModelViewProjectionMatrix;
  EXPECT_EQ(mvp.m[0][0], 2.0f);
  // This value pins the order of the product: view x model would scale the translation too and
  // give 200 here instead of 100.
  EXPECT_EQ(mvp.m[3][0], 100.0f);
  EXPECT_EQ(mvp.m[3][1], 50.0f);
  // Compares the two global matrices byte for byte, so in this screen-space view the combined
  // matrix must equal the plain model-view one.
  EXPECT_EQ(0, std::memcmp(&mvp, &ZQGLInternal::gGlobalModelViewMatrix, sizeof mvp));
}

TEST_F(ImmediateDrawTest, ShadedTriangleAndMovedQuadReachTheFrame) {
  DrawGouraudShared triangle;
  DrawGouraudShared quad;
  // Set once and kept for both frames, while the vertices are appended again in each. The local
  // corners 0 to 100 land at x 360 to 460 and y 120 to 220.
  quad.SetModelMatrix(MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {360, 120, 0, 1}}});
  Frames([&] {
    triangle.SetPrimitiveType(GX_TRIANGLES);
    triangle.AddVertex(60, 60, 0, kRed);
    triangle.AddVertex(180, 80, 0, kGreen);
    triangle.AddVertex(90, 200, 0, kBlue);
    triangle.End();
    quad.SetPrimitiveType(GX_QUADS);  // a 100 x 100 square at (360, 120)
    quad.AddVertex(0, 0, 0, kWhite);
    quad.AddVertex(100, 0, 0, kRed);
    quad.AddVertex(100, 100, 0, kBlue);
    quad.AddVertex(0, 100, 0, kGreen);
    quad.End();
  });
  ExpectPicture("immediate_gouraud");
}

TEST_F(ImmediateDrawTest, TexturedQuadsModulateTheTextureByTheVertexColourAndNoTextureGivesTheColour) {
  void* shape = gfxtest::QuadrantTexture();
  ASSERT_NE(shape, nullptr);
  ZQGL::TAR* texture = new ZQGL::TAR(shape);
  ASSERT_NE(texture, nullptr);
  // Point filtering keeps the edges between texels hard: four texels across 220 pixels make each
  // 55 wide, and each coloured square 110.
  texture->SetFilterMode(ZQGL::FM_POINT);
  DrawTexturedShared batch;
  batch.SetTexture(texture);
  DrawTexturedShared untextured;  // no texture set
  Frames([&] {
    batch.SetPrimitiveType(GX_QUADS);
    // The quads span x 80 to 300 and 340 to 560. Both go into the same batch, so a single End
    // sends all eight vertices.
    const float left[2] = {80, 340};
    const uint32_t colour[2] = {kWhite, 0x808080FFu};  // the second at half brightness
    for (int i = 0; i < 2; ++i) {
      batch.AddVertex(left[i], 100, 0, 0, 0, colour[i]);
      batch.AddVertex(left[i] + 220, 100, 0, 1, 0, colour[i]);
      batch.AddVertex(left[i] + 220, 320, 0, 1, 1, colour[i]);
      batch.AddVertex(left[i], 320, 0, 0, 1, colour[i]);
    }
    batch.End();
    untextured.SetPrimitiveType(GX_QUADS);  // an orange bar below: vertex colour only
    untextured.AddVertex(80, 350, 0, 0, 0, 0xFF8000FFu);
    untextured.AddVertex(560, 350, 0, 1, 0, 0xFF8000FFu);
    untextured.AddVertex(560, 380, 0, 1, 1, 0xFF8000FFu);
    untextured.AddVertex(80, 380, 0, 0, 1, 0xFF8000FFu);
    untextured.End();
  });
  ExpectPicture("immediate_textured");
  // Frames has already waited for the frames to end, so the draws no longer need the texture. It
  // goes before the shape it was built on, which the test frees itself.
  delete texture;
  SHAPE_memfree(shape);
}
