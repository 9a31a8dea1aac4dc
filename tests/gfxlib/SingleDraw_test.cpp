// The single-draw render methods drawn through draw arrays and the immediate drawers:
// how many vertices each primitive command carries (chunks through the lent
// sequential-index list, strips advancing by two less, the rest as an immediate
// stream), index widths, and a shaded strip and textured quads compared with
// checked-in pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "gfxlib/DrawArray.h"
#include "gfxlib/DrawGouraud.h"
#include "gfxlib/DrawTextured.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/Packets.h"

namespace {

// Passes everything on to the GPU pipeline and keeps what each indexed primitive
// (vertex format 0) carried and where the position array stood.
class IndexedRecorder final : public kestrel::gx::CommandSink {
 public:
  struct Sent {
    uint8_t primitive;
    uint32_t count;
    uint32_t vertexSize;  // index bytes per vertex
    std::vector<uint8_t> indices;
    uint32_t positionBase;
  };
  explicit IndexedRecorder(kestrel::gx::CommandSink& next) : m_next(next) {}

  // Format 0 batches with at least one vertex are kept, and every batch is forwarded. The lock is
  // released before the next sink runs, so work downstream cannot hold up Take.
  void Primitive(const kestrel::gx::PrimitiveBatch& batch, const kestrel::gx::RegisterState& state) override {
    if (batch.format == 0 && batch.vertexCount > 0) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sent.push_back({batch.primitive, batch.vertexCount, batch.vertexSize,
                        std::vector<uint8_t>(batch.vertices, batch.vertices + batch.vertexCount * batch.vertexSize),
                        state.cp[kestrel::gx::kCPArrayBase]});
    }
    m_next.Primitive(batch, state);
  }
  void RegisterLoaded(uint16_t bpRegister, uint32_t value, const kestrel::gx::RegisterState& state) override {
    m_next.RegisterLoaded(bpRegister, value, state);
  }
  void VertexCacheInvalidated() override { m_next.VertexCacheInvalidated(); }

  // Swapping with an empty vector hands over the records and clears the list under one lock, so
  // the next case starts from nothing.
  std::vector<Sent> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Sent> sent;
    sent.swap(m_sent);
    return sent;
  }

 private:
  kestrel::gx::CommandSink& m_next;
  std::mutex m_mutex;
  std::vector<Sent> m_sent;
};

class SingleDrawTest : public gfxtest::ScreenViewFrame<IndexedRecorder> {};

// A primitive of one of the single-draw methods over `count` vertices of console
// buffers, drawn through a draw array.
struct ArrayDraw {
  // Lays the attributes out one after another in a single block of 24 bytes a vertex: 12 for the
  // position, 4 for the colour, 8 for the texture coordinate. With 250 vertices the colours start
  // at byte 3000, the texture coordinates at 4000 and the block ends at 6000. ready becomes true
  // only when each binding was accepted, so check it before drawing.
  ArrayDraw(const char* methodName, int32_t type, uint32_t vertexCount) : count(vertexCount) {
    ZQGL::RenderMethod* method = ZQGLInternal::FindRenderMethod(methodName);
    // Kept as a member because the destructor must free the primitive with the size it was
    // allocated with; an unknown method counts as zero fields.
    fieldCount = method != nullptr ? method->FieldCount() : 0;
    primitive = static_cast<ZQGL::GeoPrim*>(ZQGLInternal::ZQGLMalloc(ZQGL::GeoPrim::SizeFor(fieldCount), nullptr));
    vertices = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(count * 24, nullptr));
    state = new ZQGL::GeoPrimState;
    array = new ZQGL::DrawArray;
    if (method == nullptr || primitive == nullptr || vertices == nullptr || state == nullptr || array == nullptr) return;
    primitive->renderMethod.set(method);
    state->SetPrimitiveType(static_cast<ZQGL::PrimitiveType>(type));
    bool found = false;
    void* projection = ZQGL::DynamicLoader::GetRegisteredVar("ZQGL::ViewPort::gpModelViewProjectionMatrix", found);
    ready = array->SetGeoPrim(primitive) && array->SetPrimitiveType(type) && array->SetParamName("Parameters") &&
            array->SetVar("MVMatrix", projection, 0, 1) && array->SetVar("Coordinates", vertices, 12, -1) &&
            array->SetVar("Colours", vertices + count * 12, 4, -1) && array->SetVar("State", state, 0, 1);
    if (method->FindField("UV") >= 0) ready = ready && array->SetVar("UV", vertices + count * 16, 8, -1);
  }
  // The array goes first, since it was given pointers to the state, the vertices and the primitive
  // that are released after it.
  ~ArrayDraw() {
    delete array;
    delete state;
    ZQGLInternal::ZQGLFree(vertices, count * 24);
    ZQGLInternal::ZQGLFree(primitive, ZQGL::GeoPrim::SizeFor(fieldCount));
  }
  uint32_t count;
  int fieldCount = 0;
  ZQGL::GeoPrim* primitive = nullptr;
  uint8_t* vertices = nullptr;
  ZQGL::GeoPrimState* state = nullptr;
  ZQGL::DrawArray* array = nullptr;
  bool ready = false;
};

TEST_F(SingleDrawTest, DrawsGoThroughTheLentListInChunksAndTheRestAsAnImmediateStream) {
  struct Command {
    uint32_t count;
    uint32_t advanced;  // vertices the position array moved on since the first command
  };
  struct Case {
    const char* method;
    int32_t type;
    uint32_t vertices;
    bool lend;
    uint32_t indexWidth;
    std::vector<Command> commands;
  };
  // A lent triangle list moves on by its full 120 vertices, a multiple of three, so no triangle is
  // split: 120 + 120 + 10 = 250. A strip repeats the last two vertices of a chunk in the next one
  // to keep the triangles joined: chunks start at 0, 82 and 164, and 164 + 36 = 200. The step of
  // 82 is even, which keeps the winding order. Without lending the whole draw is one command with
  // two-byte indices.
  const Case cases[] = {
      {"SingleDrawGouraud", GX_TRIANGLES, 250, true, 1, {{120, 0}, {120, 120}, {10, 240}}},
      {"SingleDrawTexture", GX_TRIANGLESTRIP, 200, true, 1, {{84, 0}, {84, 82}, {36, 164}}},
      {"SingleDrawGouraud", GX_TRIANGLES, 250, false, 2, {{250, 0}}},
      {"SingleDrawTexture", GX_TRIANGLESTRIP, 200, false, 2, {{200, 0}}},
  };
  for (const Case& c : cases) {
    ArrayDraw draw(c.method, c.type, c.vertices);
    ASSERT_TRUE(draw.ready) << c.method;
    draw.array->SetDisplayListLending(c.lend);
    Frames([&] { EXPECT_TRUE(draw.array->Draw(c.vertices)); }, 1);
    const auto sent = recorder.Take();
    ASSERT_EQ(sent.size(), c.commands.size()) << c.method << " lend " << c.lend;
    // Position and colour make two indexed attributes; the method with texture coordinates has a
    // third. A lent Gouraud vertex is thus 2 bytes, an unlent textured one 6.
    const uint32_t attributes = draw.fieldCount == 5 ? 2 : 3;
    for (size_t i = 0; i < sent.size(); ++i) {
      const auto& command = sent[i];
      EXPECT_EQ(command.primitive, static_cast<uint8_t>(c.type));
      EXPECT_EQ(command.count, c.commands[i].count) << c.method << " command " << i;
      EXPECT_EQ(command.vertexSize, attributes * c.indexWidth) << c.method;
      // The base is a byte address and a position takes 12 bytes, so the second strip chunk must
      // stand 82 x 12 = 984 bytes past the first.
      EXPECT_EQ(command.positionBase - sent[0].positionBase, c.commands[i].advanced * 12) << c.method << " " << i;
      // Every attribute of vertex v takes index v.
      const uint32_t last = command.count - 1;
      // The last index is count - 1 even in later commands, since the array base moves and the
      // numbering starts again at 0. The second strip chunk ends at index 83, which is vertex 82 +
      // 83 = 165 of the draw.
      const uint8_t* index = command.indices.data() + last * command.vertexSize;
      for (uint32_t a = 0; a < attributes; ++a) {
        const uint32_t value = c.indexWidth == 1 ? index[a] : kestrel::LoadBE16(index + 2 * a);
        EXPECT_EQ(value, last) << c.method << " command " << i << " attribute " << a;
      }
    }
  }
}

constexpr ZQGL::Colour kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

TEST_F(SingleDrawTest, AShadedStripLongerThanOneFillReachesTheFrameWithoutAGap) {
  ZQGL::DrawGouraud strip;
  ASSERT_TRUE(strip.Init());
  Frames([&] {
    // A ribbon of 100 steps from left to right, 200 vertices: two fills of the
    // drawer's buffers.
    strip.Begin(GX_TRIANGLESTRIP);
    for (int step = 0; step < 100; ++step) {
      const float x = 40 + step * 5.6f;
      // Runs from 0 at the first step to 255 at the last; step 50 gives 12750 / 99 = 128 in whole
      // numbers. The first edge fades from blue to red and the second from black to green.
      const auto shade = static_cast<uint8_t>(step * 255 / 99);
      // A triangle wave with a period of 20 steps: 0 to 54 over steps 0 to 9, 60 at step 10, then
      // down to 6 at step 19.
      const float wave = (step % 20 < 10 ? step % 10 : 10 - step % 10) * 6.0f;
      strip.AddVertex(COORD3{x, 120 + wave, 0}, ZQGL::Colour{shade, 0, uint8_t(255 - shade), 255});
      strip.AddVertex(COORD3{x, 220 + wave, 0}, ZQGL::Colour{0, shade, 0, 255});
    }
    strip.End();
    strip.Begin(GX_TRIANGLES);
    strip.AddVertex(COORD3{260, 280, 0}, kRed);
    strip.AddVertex(COORD3{380, 300, 0}, kGreen);
    strip.AddVertex(COORD3{300, 420, 0}, kBlue);
    strip.End();
  });
  ExpectPicture("single_draw_gouraud");
}

TEST_F(SingleDrawTest, TexturedQuadsModulateTheTextureByTheVertexColourAndNoTextureGivesTheColour) {
  void* shape = gfxtest::QuadrantTexture();
  ASSERT_NE(shape, nullptr);
  ZQGL::TAR* texture = new ZQGL::TAR(shape);
  ASSERT_NE(texture, nullptr);
  texture->SetFilterMode(ZQGL::FM_POINT);
  ZQGL::DrawTextured quads;
  quads.SetTexture(texture);
  ZQGL::DrawTextured untextured;  // no texture set
  Frames([&] {
    quads.Begin(GX_QUADS);
    const float left[2] = {80, 340};
    const ZQGL::Colour colour[2] = {kWhite, ZQGL::Colour{128, 128, 128, 255}};  // the second at half brightness
    for (int i = 0; i < 2; ++i) {
      quads.AddVertex(COORD3{left[i], 100, 0}, colour[i], COORD2{0, 0});
      quads.AddVertex(COORD3{left[i] + 220, 100, 0}, colour[i], COORD2{1, 0});
      quads.AddVertex(COORD3{left[i] + 220, 320, 0}, colour[i], COORD2{1, 1});
      quads.AddVertex(COORD3{left[i], 320, 0}, colour[i], COORD2{0, 1});
    }
    quads.End();
    // Texture coordinates are still passed for this bar, but with no texture set the vertex colour
    // alone decides the result.
    const ZQGL::Colour orange{255, 128, 0, 255};
    untextured.Begin(GX_QUADS);
    untextured.AddVertex(COORD3{80, 350, 0}, orange, COORD2{0, 0});
    untextured.AddVertex(COORD3{560, 350, 0}, orange, COORD2{1, 0});
    untextured.AddVertex(COORD3{560, 380, 0}, orange, COORD2{1, 1});
    untextured.AddVertex(COORD3{80, 380, 0}, orange, COORD2{0, 1});
    untextured.End();
  });
  // The same picture as the shared textured batch draws from the same vertices.
  ExpectPicture("immediate_textured");
  // The texture object was built from the shape, so it is deleted before the shape is freed.
  delete texture;
  SHAPE_memfree(shape);
}

}  // namespace
