// Whole scenes that involve more than one pass through the FIFO: display lists,
// copies drawn again as textures, breakpoints and tokens between draws (with one
// thread and with pixel workers), and the power-on register state the stages start
// from.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GpuSceneSupport.h"
#include "platform/gx/Packets.h"
#include "platform/gx/TransformUnit.h"
#include "platform/os/OSInterrupt.h"

using namespace gxscene;
using namespace kestrel::gx;

namespace {


// The frame buffer the token callback looks at, and what it found at the centres of
// the two marker quads, per token.
EmbeddedFrameBuffer* g_watched = nullptr;
std::vector<std::pair<Color8, Color8>> g_atTokens;
void RecordTokenAndMarkers(uint16_t token) {
  gxtest::RecordToken(token);
  g_atTokens.emplace_back(g_watched->ReadColor(8, 8), g_watched->ReadColor(40, 8));
}

}  // namespace

TEST_F(GXScene, DisplayListDrawsOnlyWhenCalledWithTheMatrixThen) {
  SetUpScene(false);
  GXBeginDisplayList(ListMemory(), 4096);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  Vertex(0, 0, -0.5f, Rgba(0, 200, 255));
  Vertex(64, 0, -0.5f, Rgba(0, 200, 255));
  Vertex(0, 64, -0.5f, Rgba(0, 200, 255));
  const uint32_t size = GXEndDisplayList();
  ASSERT_GT(size, 0u);
  EXPECT_EQ(size % 32, 0u);
  Finish();
  EXPECT_EQ(Covered(640, 200), 0u);  // building a list draws nothing

  GXCallDisplayList(ListMemory(), size);
  const Mtx moved = {{1, 0, 0, 100}, {0, 1, 0, 100}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(moved, GX_PNMTX0);
  GXCallDisplayList(ListMemory(), size);
  Finish();
  EXPECT_EQ(Covered(70, 70), 63u * 64u / 2u);
  EXPECT_EQ(Pixel(10, 10), Rgb(0, 200, 255));
  EXPECT_EQ(Pixel(110, 110), Rgb(0, 200, 255));
  EXPECT_EQ(Covered(200, 200), 2 * 63u * 64u / 2u);
}

TEST_F(GXScene, TextureCopyOfTheFrameBufferDrawsBackAsATexture) {
  // Four 8x8 quadrants, copied as a 16x16 RGBA8 texture (clearing the source), then
  // drawn 4x larger elsewhere. No GXSetCopyFilter: the power-on filter copies lines
  // as they are.
  SetUpScene(false);
  Quad(0, 0, 8, 8, -0.5f, Rgba(255, 0, 0));
  Quad(8, 0, 16, 8, -0.5f, Rgba(0, 255, 0));
  Quad(0, 8, 8, 16, -0.5f, Rgba(0, 0, 255));
  Quad(8, 8, 16, 16, -0.5f, Rgba(255, 255, 255));
  GXSetTexCopySrc(0, 0, 16, 16);
  GXSetTexCopyDst(16, 16, GX_TF_RGBA8, false);
  GXCopyTex(CopyMemory(), true);

  SetUpScene(true);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  GXTexObj copy;
  GXInitTexObj(&copy, CopyMemory(), 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
  GXInitTexObjLOD(&copy, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
  GXLoadTexObj(&copy, GX_TEXMAP0);
  Quad(100, 100, 164, 164, -0.5f, Rgba(255, 255, 255));
  Finish();

  EXPECT_EQ(Covered(16, 16), 0u);  // the copy cleared its source
  struct Probe {
    uint32_t x, y;
    Color8 expected;
  };
  const Probe probes[] = {{100, 100, Rgb(255, 0, 0)}, {131, 131, Rgb(255, 0, 0)},
                          {132, 100, Rgb(0, 255, 0)}, {163, 131, Rgb(0, 255, 0)},
                          {100, 132, Rgb(0, 0, 255)}, {131, 163, Rgb(0, 0, 255)},
                          {132, 132, Rgb(255, 255, 255)}, {163, 163, Rgb(255, 255, 255)}};
  for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
  EXPECT_EQ(Covered(200, 200), 64u * 64u);
}

// With one thread, and with four pixel workers busy on many quads drawn first, tokens
// and a breakpoint come in FIFO order and each sees exactly the draws before it.
TEST_F(GXScene, BreakpointStopsDrawingBetweenTokensInFifoOrder) {
  for (const uint32_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    StartFifo(kFifoSize);
    gxtest::Events().clear();
    g_atTokens.clear();
    EmbeddedFrameBuffer frame;
    GpuPipeline drawing(frame, threads);
    SetCommandSink(&drawing);
    g_watched = &frame;
    GXSetDrawSyncCallback(RecordTokenAndMarkers);
    GXSetBreakPtCallback(gxtest::RecordBreakpoint);
    SetUpScene(false);
    for (uint32_t i = 0; i < 300; ++i) {
      const float x = static_cast<float>(i * 37 % 600), y = static_cast<float>(i * 53 % 500);
      Quad(x, y, x + 40, y + 30, -0.5f, Rgba(static_cast<uint8_t>(i), 100, 200));
    }
    Quad(0, 0, 16, 16, -0.5f, Rgba(255, 0, 0));
    GXSetDrawSync(1);
    void* write = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
    GXEnableBreakPt(write);
    Quad(32, 0, 48, 16, -0.5f, Rgba(0, 255, 0));
    GXSetDrawSync(2);
    EXPECT_FALSE(CommandProcessorWaitIdle());  // stopped at the breakpoint
    {
      const bool enabled = OSDisableInterrupts();
      EXPECT_EQ(gxtest::Events(), (std::vector<std::string>{"token 1", "breakpoint"}));
      OSRestoreInterrupts(enabled);
    }
    EXPECT_EQ(frame.ReadColor(8, 8), Rgb(255, 0, 0));  // drawn before the breakpoint
    EXPECT_NE(frame.ReadColor(40, 8), Rgb(0, 255, 0));  // after the breakpoint: not drawn while stopped
    GXDisableBreakPt();
    Finish();
    EXPECT_EQ(gxtest::Events(), (std::vector<std::string>{"token 1", "breakpoint", "token 2"}));
    EXPECT_EQ(frame.ReadColor(40, 8), Rgb(0, 255, 0));
    ASSERT_EQ(g_atTokens.size(), 2u);
    EXPECT_EQ(g_atTokens[0].first, Rgb(255, 0, 0));
    EXPECT_NE(g_atTokens[0].second, Rgb(0, 255, 0));
    EXPECT_EQ(g_atTokens[1].second, Rgb(0, 255, 0));
    GXSetDrawSyncCallback(nullptr);
    GXSetBreakPtCallback(nullptr);
    SetCommandSink(&pipeline);
    g_watched = nullptr;
  }
}

// After a reset the transform unit takes every generator from the registers again:
// the power-on value must be one it accepts (2x4 from the generator's own texture
// coordinate), or a generator a previous run changed would stay as it was.
TEST(GpuRegisterState, PowerOnTexGensAreTheTransformUnitsPowerOnGenerators) {
  auto state = std::make_unique<RegisterState>();
  state->Reset();
  for (uint32_t i = 0; i < kMaxTexCoords; ++i) {
    const TexGen gen = TexGenFromRegister(state->xf[kXFTexGen0 + i]);
    EXPECT_EQ(gen.type, TexGenType::Matrix2x4) << i;
    EXPECT_EQ(static_cast<uint32_t>(gen.source), static_cast<uint32_t>(TexGenSource::Tex0) + i) << i;
    EXPECT_EQ(gen.matrix, kIdentityMatrix) << i;
    EXPECT_EQ(gen.postMatrix, kPostIdentityMatrix) << i;
  }

  TransformUnit unit;
  TexGen fromPosition;
  fromPosition.type = TexGenType::Matrix3x4;
  fromPosition.source = TexGenSource::Position;
  ASSERT_TRUE(unit.SetTexGen(1, fromPosition));
  state->xf[kXFNumTexGens] = 2;
  unit.LoadFromRegisters(*state);
  HostVertex vertex;
  vertex.position[0] = 5;
  vertex.texCoords[1][0] = 0.25f;
  vertex.texCoords[1][1] = 0.75f;
  ClipVertex out;
  unit.TransformVertex(vertex, out);
  EXPECT_EQ(out.texCoords[1][0], 0.25f);
  EXPECT_EQ(out.texCoords[1][1], 0.75f);
  EXPECT_EQ(out.texCoords[1][2], 1.0f);
}
